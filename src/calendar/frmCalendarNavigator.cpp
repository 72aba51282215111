/*
 * Shows a month grid of the current user's dated items from several record kinds and, below it,
 * every item of the chosen day; a second tab edits and saves the filter lists. LoadCalendar
 * rebuilds the grid for the month of CalendarDate: it records in days_ the date of each of the 42
 * day cells, writes the day numbers, makes the header the current cell, sizes the rows and appends
 * each day's item lines. A change of the grid's current cell reaches setSelectedDate, which
 * reloads the day list only when the shown date text changes. Saves and deletes of the shown
 * kinds, and any event editor closing, call redraw, which rebuilds the month and moves back to the
 * day that was chosen.
 */
#include "calendar/frmCalendarNavigator.h"

#include "calendar/DayCells.h"
#include "calendar/frmPrintCalendar.h"
#include "core/Changes.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A day with at least one item.
const QColor kBusyDay(192, 255, 255);

// The order must match the Col* values itemCell switches on, one header per column of the day
// list.
const char* const kItemHeaders[frmCalendarNavigator::ItemColumnCount] = {"Customer", "Contract", "ItemID", "Type",
                                                                         "Description"};

// Which editor opens an item of each kind, under which permission.
struct ItemRoute {
    // Unused entries of the five are null, which routeOf skips.
    const char* types[5];
    perm::Name permission;
    data::RecordKind kind;
};
// An item is matched by its itemDesc text; a type listed in no entry opens nothing.
const ItemRoute kRoutes[] = {
    {{"Client Contact"}, perm::ClientContactEntryEdit, data::RecordKind::Contact},
    {{"Passport Expire", "COV Expire", "MVR Expire", "MC Expire", "DL Expire"}, perm::DriverEntryEdit,
     data::RecordKind::Driver},
    {{"Issue Due"}, perm::IssueEntryEdit, data::RecordKind::Issue},
    {{"Reg. Doc. Expire"}, perm::RegistrationDocumentEntryEdit, data::RecordKind::RegDoc},
    {{"Vehicle PAI Due", "Vehicle Tag Expire"}, perm::VehicleEntryEdit, data::RecordKind::Vehicle},
    {{"Event"}, perm::CalendarEventEntryEdit, data::RecordKind::CalendarEvent},
};

// Returns the first route whose list holds the type, or nullptr when none does.
const ItemRoute* routeOf(const QString& type)
{
    for (const ItemRoute& r : kRoutes)
        for (const char* t : r.types)
            if (t && type == QLatin1String(t))
                return &r;
    return nullptr;
}

// Sets every row of the list to the given selection state, one item at a time.
void selectAll(QListWidget* list, bool selected)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(selected);
}

// The kinds of record the calendar lists items of.
constexpr data::RecordKind kShownKinds[] = {data::RecordKind::CalendarEvent, data::RecordKind::Contact,
                                            data::RecordKind::Driver,        data::RecordKind::Issue,
                                            data::RecordKind::RegDoc,        data::RecordKind::Vehicle};

// The text of a cell of the details list.
QString itemCell(const data::calendar::Item& i, int col)
{
    // Columns outside the enum give an empty cell.
    switch (col) {
    case frmCalendarNavigator::ColCustomer:
        return i.customerName;
    case frmCalendarNavigator::ColContract:
        return QString::number(i.contractID);
    case frmCalendarNavigator::ColItemID:
        return QString::number(i.itemID);
    case frmCalendarNavigator::ColType:
        return i.itemDesc;
    case frmCalendarNavigator::ColDescription:
        return i.longDesc;
    default:
        return QString();
    }
}

} // namespace

frmCalendarNavigator::frmCalendarNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmCalendarNavigator");
    setWindowTitle("Calendar Navigator");

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");

    // --- Calendar tab ---
    auto* calendarTab = new QWidget;
    calendarTab->setObjectName("Calendar");
    frmTitle = new QFrame(calendarTab);
    frmTitle->setObjectName("frmTitle");
    btnBack = ui::button("btnBack", "<<", frmTitle);
    btnForward = ui::button("btnForward", ">>", frmTitle);
    lblMonth = ui::plainLabel("lblMonth", frmTitle);
    lblMonth->setAlignment(Qt::AlignCenter);
    lblMonth->setMinimumWidth(220);
    QFont titleFont = lblMonth->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblMonth->setFont(titleFont);
    auto* titleLayout = new QHBoxLayout(frmTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(btnBack);
    titleLayout->addWidget(lblMonth);
    titleLayout->addWidget(btnForward);

    vsfgCalendar = new ferrow::FlexGrid(calendarTab);
    vsfgCalendar->setObjectName("vsfgCalendar");
    // Header clicks must not sort: the layout of the day cells is fixed by date.
    vsfgCalendar->setSortOnHeaderClick(false);
    vsfgCalendar->setSelectionBehavior(QAbstractItemView::SelectItems);
    // With both scroll bars off, SizeCalendarCells fits every week into the visible area instead.
    vsfgCalendar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vsfgCalendar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vsfgCalendar->setTextElideMode(Qt::ElideRight);
    // The delegate draws the day number and as many item lines as each cell can hold, with "+N
    // more" when some are left out.
    vsfgCalendar->setItemDelegate(new calendar::DayCellDelegate(vsfgCalendar));
    // The viewport's resize events reach eventFilter, which sizes the cells again.
    vsfgCalendar->viewport()->installEventFilter(this);

    frameDetails = new QGroupBox("Details", calendarTab);
    frameDetails->setObjectName("frameDetails");
    lblSelectedDate = ui::plainLabel("lblSelectedDate", frameDetails);
    QFont dateFont = lblSelectedDate->font();
    dateFont.setBold(true);
    lblSelectedDate->setFont(dateFont);
    vsfgItems = new ferrow::FlexGrid(frameDetails);
    vsfgItems->setObjectName("vsfgItems");
    // dayItems_ keeps the items behind the rows of vsfgItems, which selectedItem uses to turn a
    // row back into an item.
    dayItems_.setGrid(vsfgItems);
    btnOpenContract = ui::button("btnOpenContract", "Open Contract", frameDetails);
    btnOpenItem = ui::button("btnOpenItem", "Open Item", frameDetails);
    btnPrintMonth = ui::button("btnPrintMonth", "Print", frameDetails);
    btnExit = ui::button("btnExit", "Exit", frameDetails);
    auto* detailsList = new QVBoxLayout;
    detailsList->addWidget(lblSelectedDate);
    detailsList->addWidget(vsfgItems, 1);
    auto* detailsButtons = new QVBoxLayout;
    for (QPushButton* b : {btnOpenContract, btnOpenItem, btnPrintMonth})
        detailsButtons->addWidget(b);
    detailsButtons->addStretch(1);
    detailsButtons->addWidget(btnExit);
    auto* detailsLayout = new QHBoxLayout(frameDetails);
    detailsLayout->addLayout(detailsList, 1);
    detailsLayout->addLayout(detailsButtons);
    // The details box keeps a fixed height, so a resize of the window goes to the month grid.
    frameDetails->setFixedHeight(200);

    auto* calendarLayout = new QVBoxLayout(calendarTab);
    calendarLayout->addWidget(frmTitle, 0, Qt::AlignHCenter);
    calendarLayout->addWidget(vsfgCalendar, 1);
    calendarLayout->addWidget(frameDetails);
    SSTab1->addTab(calendarTab, "Calendar");

    // --- Filters tab ---
    auto* filtersTab = new QWidget;
    filtersTab->setObjectName("Filters");
    lstContract = ui::named(new QListWidget(filtersTab), "lstContract");
    lstItem = ui::named(new QListWidget(filtersTab), "lstItem");
    lstEmployee = ui::named(new QListWidget(filtersTab), "lstEmployee");
    // Several entries of each list can be chosen at once; the Select All and None buttons act on
    // all of them.
    for (QListWidget* l : {lstContract, lstItem, lstEmployee})
        l->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* lists = new QHBoxLayout;
    auto addList = [&](const char* labelName, const char* caption, QListWidget* list, const char* all,
                       const char* none, int stretch) {
        auto* column = new QVBoxLayout;
        column->addWidget(ui::label(labelName, QString::fromLatin1(caption), filtersTab));
        column->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(ui::button(all, "Select All", filtersTab));
        buttons->addWidget(ui::button(none, "Select None", filtersTab));
        buttons->addStretch(1);
        column->addLayout(buttons);
        lists->addLayout(column, stretch);
    };
    addList("lblContracts", "Contracts", lstContract, "btnSAContracts", "btnSNContracts", 3);
    addList("lblItems", "Items", lstItem, "btnSAItems", "btnSNItems", 2);
    addList("lblEmployees", "Contract Manager", lstEmployee, "btnSAEmployees", "btnSNEmployees", 2);
    btnSaveFilter = ui::button("btnSaveFilter", "Save Filter", filtersTab);
    auto* filtersLayout = new QVBoxLayout(filtersTab);
    filtersLayout->addLayout(lists, 1);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(btnSaveFilter);
    filtersLayout->addLayout(saveRow);
    SSTab1->addTab(filtersTab, "Filters");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);

    connect(btnBack, &QPushButton::clicked, this, &frmCalendarNavigator::btnBack_Click);
    connect(btnForward, &QPushButton::clicked, this, &frmCalendarNavigator::btnForward_Click);
    connect(vsfgCalendar, &ferrow::FlexGrid::RowColChange, this, &frmCalendarNavigator::vsfgCalendar_RowColChange);
    connect(btnOpenContract, &QPushButton::clicked, this, &frmCalendarNavigator::btnOpenContract_Click);
    connect(btnOpenItem, &QPushButton::clicked, this, &frmCalendarNavigator::btnOpenItem_Click);
    connect(btnPrintMonth, &QPushButton::clicked, this, &frmCalendarNavigator::btnPrintMonth_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCalendarNavigator::btnExit_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmCalendarNavigator::SSTab1_Click);
    // The buttons are found by the object names addList gave them, so those names must match the
    // ones below.
    auto connectButton = [this](const char* name, void (frmCalendarNavigator::*slot)()) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this, slot);
    };
    connectButton("btnSAContracts", &frmCalendarNavigator::btnSAContracts_Click);
    connectButton("btnSNContracts", &frmCalendarNavigator::btnSNContracts_Click);
    connectButton("btnSAItems", &frmCalendarNavigator::btnSAItems_Click);
    connectButton("btnSNItems", &frmCalendarNavigator::btnSNItems_Click);
    connectButton("btnSAEmployees", &frmCalendarNavigator::btnSAEmployees_Click);
    connectButton("btnSNEmployees", &frmCalendarNavigator::btnSNEmployees_Click);
    connect(btnSaveFilter, &QPushButton::clicked, this, &frmCalendarNavigator::btnSaveFilter_Click);

    // Form_Load
    resize(936, 703);
    SSTab1->setCurrentIndex(TabCalendar);
    CalendarDate = ferrow::clock().today();
    LoadCalendar(CalendarDate);
    // The filter lists are filled after the first month is drawn.
    LoadFilterLists();

    connect(&core::changes(), &core::ChangeNotifier::saved, this,
            [this](data::RecordKind kind) { recordsChanged(kind); });
    connect(&core::changes(), &core::ChangeNotifier::deleted, this,
            [this](data::RecordKind kind) { recordsChanged(kind); });
    // The event editor, however it closes and whoever opened it, leaves the month as it now is.
    connect(&forms::events(), &forms::Events::closed, this, [this](QWidget* form) {
        // Any window implementing the event editor interface counts, whether it was saved or not.
        if (dynamic_cast<core::CalendarEventEditor*>(form))
            redraw();
    });
}

db::Sql frmCalendarNavigator::GetSQL(const QDate& start, const QDate& end)
{
    // Items for the current user between the two dates, built for the current database's SQL
    // dialect.
    return data::calendar::itemsQuery(db::current().dialect(), modMain::UserID, start, end);
}

QString frmCalendarNavigator::itemLine(const data::calendar::Item& item)
{
    // Event items show their own description, other items their type; a customer adds " - "
    // customer " - " contract number.
    QString line = item.itemDesc == QLatin1String("Event") ? item.longDesc : item.itemDesc;
    if (!item.customerName.isEmpty())
        line += " - " + item.customerName + " - " + QString::number(item.contractID);
    // One item, one line of the cell, whatever breaks an event's text holds.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

QDate frmCalendarNavigator::cellDate(int row, int col) const
{
    // Row 0 is the day-name header and rows 1 to 6 are the weeks, so the header and anything
    // outside the grid give an invalid date.
    if (row < 1 || row > 6 || col < 0 || col > 6)
        return QDate();
    // Example: row 2, column 3 is index (2 - 1) * 7 + 3 = 10.
    return days_[size_t((row - 1) * 7 + col)];
}

// --- the month ------------------------------------------------------------------------------

void frmCalendarNavigator::recordsChanged(data::RecordKind kind)
{
    // Changes to kinds the calendar does not list leave the month as it is.
    if (std::find(std::begin(kShownKinds), std::end(kShownKinds), kind) == std::end(kShownKinds))
        return;
    redraw();
}

void frmCalendarNavigator::redraw()
{
    // The month as the items now are, on the day the user had chosen.
    const QDate day = selected_;
    LoadCalendar(CalendarDate);
    // An invalid date skips the search, leaving the header current; a day not in the rebuilt month
    // is not found and nothing is chosen.
    for (int cell = 0; cell < 42 && day.isValid(); ++cell) {
        if (days_[size_t(cell)] == day) {
            vsfgCalendar->setCol(cell % 7);
            vsfgCalendar->setRow(cell / 7 + 1);
            break;
        }
    }
}

void frmCalendarNavigator::LoadCalendar(const QDate& date)
{
    // Only the year and month of `date` count; the grid always starts from the first.
    first_ = QDate(date.year(), date.month(), 1);
    const int days = first_.daysInMonth();
    // QDate numbers Monday 1 to Sunday 7, so the remainder puts Sunday in column 0; a month
    // starting on a Wednesday gets 3.
    const int startCol = first_.dayOfWeek() % 7;   // Sunday is 0

    // Emptying the grid before the format string resets every cell; the 7 rows are the header plus
    // six weeks.
    vsfgCalendar->setRows(0);
    vsfgCalendar->setFormatString("^SUN|^MON|^TUE|^WED|^THU|^FRI|^SAT");
    vsfgCalendar->setRows(7);
    days_.fill(QDate());
    for (int day = 1; day <= days; ++day) {
        // Example: startCol 3, day 1 is cell 3 (row 1, column 3) and day 31 is cell 33 (row 5,
        // column 5).
        const int cell = startCol + day - 1;
        days_[size_t(cell)] = first_.addDays(day - 1);
        vsfgCalendar->setTextMatrix(cell / 7 + 1, cell % 7, " " + QString::number(day));
    }
    // The week of the last day decides: startCol 6 and 31 days put it in cell 36, the sixth week,
    // so the month needs six rows; startCol 0 and 28 days fit in four, which still counts as five.
    FiveWeekMonth = (startCol + days - 1) / 7 + 1 <= 5;
    lblMonth->setText(first_.toString("MMMM yyyy"));
    for (int c = 0; c < 7; ++c)
        vsfgCalendar->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);

    // The header as the current cell: no day is selected after a rebuild.
    vsfgCalendar->setCol(0);
    // vsfgCalendar_RowColChange is called directly as well, so the day label and list are emptied
    // after each rebuild.
    vsfgCalendar->setRow(0);
    vsfgCalendar_RowColChange();
    // Sizing runs before filling, so the row heights are set before the item lines go in.
    SizeCalendarCells();
    FillCalendarItems();
}

void frmCalendarNavigator::SizeCalendarCells()
{
    const int weeks = FiveWeekMonth ? 5 : 6;
    const QSize area = vsfgCalendar->viewport()->size();
    // The last column takes the remainder: a 703-pixel viewport gives six columns of 100 and one
    // of 103.
    const int colWidth = area.width() / 7;
    for (int c = 0; c < 7; ++c)
        vsfgCalendar->setColumnWidth(c, c < 6 ? colWidth : area.width() - 6 * colWidth);
    // At least one pixel, so a viewport of no height still gives rows a height.
    const int rowHeight = std::max(1, area.height() / weeks);
    for (int r = 1; r <= 6; ++r) {
        // In a five-week month the sixth week's row is hidden, so the five shown rows share the
        // whole height.
        vsfgCalendar->setRowHidden(r, r > weeks);
        vsfgCalendar->setRowHeight(r - 1, rowHeight);
    }
}

void frmCalendarNavigator::FillCalendarItems()
{
    ferrow::WaitCursor wait;
    // The month's last day, which bounds both the query and the loop below.
    const QDate last = first_.addMonths(1).addDays(-1);
    const QList<data::calendar::Item> items = data::calendar::readItems(db::current(), GetSQL(first_, last));
    // Each busy cell's text is built whole and written once.
    std::array<QString, 42> lines;
    const int startCol = first_.dayOfWeek() % 7;
    for (const data::calendar::Item& item : items) {
        // Items the query returns outside the month are dropped, so the cell index below stays
        // within the month's cells.
        if (item.itemDate < first_ || item.itemDate > last)
            continue;
        // The same cell formula as LoadCalendar, so each item lands under its day's number.
        QString& cell = lines[size_t(startCol + item.itemDate.day() - 1)];
        // Each line starts with a line break, so the day number written by LoadCalendar stays the
        // first line of the cell.
        cell += '\n';
        cell += itemLine(item);
    }
    for (int cell = 0; cell < 42; ++cell) {
        if (lines[size_t(cell)].isEmpty())
            continue;
        const int row = cell / 7 + 1, col = cell % 7;
        // Appended to the day number already in the cell, so cells without items keep just their
        // number.
        vsfgCalendar->setTextMatrix(row, col, vsfgCalendar->textMatrix(row, col) + lines[size_t(cell)]);
        // Busy days are tinted; cells without items keep the grid's own background.
        vsfgCalendar->setCellBackColor(row, col, kBusyDay);
    }
}

// --- the day --------------------------------------------------------------------------------

void frmCalendarNavigator::vsfgCalendar_RowColChange()
{
    setSelectedDate(cellDate(vsfgCalendar->row(), vsfgCalendar->col()));
}

void frmCalendarNavigator::setSelectedDate(const QDate& date)
{
    // An invalid date gives empty text, which matches the empty label, so moving between header
    // and empty cells reloads nothing.
    const QString text = date.isValid() ? db::formatDate(date) : QString();
    // Choosing the day already shown again skips the database read.
    if (text == lblSelectedDate->text())
        return;
    selected_ = date;
    lblSelectedDate->setText(text);
    lblSelectedDate_Change();
}

void frmCalendarNavigator::lblSelectedDate_Change()
{
    if (!selected_.isValid()) {
        // With no day chosen the list loses all rows and columns and dayItems_ holds nothing.
        vsfgItems->setRows(0);
        vsfgItems->setCols(0);
        dayItems_.clear();
        return;
    }
    ferrow::WaitCursor wait;
    // The month's query narrowed to one day, so the list shows every item of that day, not only
    // the lines the cell had room for.
    QList<data::calendar::Item> items = data::calendar::readItems(db::current(), GetSQL(selected_, selected_));
    vsfgItems->setRows(0);
    vsfgItems->setCols(ItemColumnCount);
    vsfgItems->setFixedRows(1);
    QStringList header;
    for (const char* h : kItemHeaders)
        header << QString::fromLatin1(h);
    // The header is added as one tab-separated row, taken as the fixed first row.
    vsfgItems->addItem(header.join('\t'));
    // The item ID function lets dayItems_ keep each row tied to its item.
    dayItems_.show(std::move(items), &itemCell, [](const data::calendar::Item& i) { return i.itemID; });
    vsfgItems->setColAlignment(ColCustomer, Qt::AlignLeft | Qt::AlignVCenter);
    vsfgItems->setFixedAlignment(ColCustomer, Qt::AlignCenter);
    for (int c : {ColContract, ColItemID, ColType}) {
        vsfgItems->setColAlignment(c, Qt::AlignCenter);
        vsfgItems->setFixedAlignment(c, Qt::AlignCenter);
    }
    vsfgItems->setColAlignment(ColDescription, Qt::AlignLeft | Qt::AlignVCenter);
    vsfgItems->setFixedAlignment(ColDescription, Qt::AlignLeft | Qt::AlignVCenter);
    // The item ID stays in the row for opening but is not shown.
    vsfgItems->setColHidden(ColItemID, true);
    vsfgItems->autoSize(0, ItemColumnCount - 1);
}

void frmCalendarNavigator::btnBack_Click()
{
    // addMonths keeps a valid day: 31 March goes back to the last day of February; only the month
    // matters to LoadCalendar.
    CalendarDate = CalendarDate.addMonths(-1);
    LoadCalendar(CalendarDate);
}

void frmCalendarNavigator::btnForward_Click()
{
    CalendarDate = CalendarDate.addMonths(1);
    LoadCalendar(CalendarDate);
}

// --- opening items --------------------------------------------------------------------------

const data::calendar::Item* frmCalendarNavigator::selectedItem() const
{
    // Callers treat a null result as no item chosen, which covers the header row.
    return dayItems_.at(vsfgItems->row());
}

void frmCalendarNavigator::btnOpenContract_Click()
{
    const data::calendar::Item* item = selectedItem();
    if (!item)
        return;
    core::openContract(item->contractID);
}

void frmCalendarNavigator::btnOpenItem_Click()
{
    const data::calendar::Item* item = selectedItem();
    if (!item)
        return;
    // An item type with no route does nothing, without a message.
    const ItemRoute* route = routeOf(item->itemDesc);
    if (!route)
        return;
    // The right is checked before any editor opens; without it the user is told and nothing opens.
    if (!modMain::HasPermission(route->permission)) {
        modMain::ShowNoViewPermission();
        return;
    }
    const qint64 id = item->itemID;
    ferrow::WaitCursor wait;
    if (route->kind == data::RecordKind::CalendarEvent) {
        // Events go to the event editor's LoadEvent, which asks about its unsaved changes first.
        if (auto* editor = core::open<core::CalendarEventEditor>())
            editor->LoadEvent(id);
    } else if (auto* editor = core::openRecordEditor(route->kind)) {
        editor->LoadRecord(id);
    }
}

void frmCalendarNavigator::btnPrintMonth_Click()
{
    // The dialog gets the whole month shown: its first and last day.
    const QDate end = first_.addMonths(1).addDays(-1);
    frmPrintCalendar* dialog = forms::load<frmPrintCalendar>();
    // The navigator waits until the dialog is gone, however it goes.
    if (dialog != printDialog_) {
        printDialog_ = dialog;
        connect(dialog, &QObject::destroyed, this, [this] { setEnabled(true); });
    }
    // The navigator stays disabled until the dialog object is destroyed.
    setEnabled(false);
    dialog->SetDate(first_, end);
}

void frmCalendarNavigator::btnExit_Click() { close(); }

// --- filters --------------------------------------------------------------------------------

void frmCalendarNavigator::LoadFilterLists()
{
    // Each list is filled with every choice, then the user's saved choices are selected in it.
    const data::calendar::FilterLists lists = data::calendar::filterLists(db::current());
    const data::calendar::SavedFilter saved = data::calendar::savedFilter(db::current(), modMain::UserID);
    modMain::FillLookup(lstContract, lists.contracts);
    modMain::SelectLookupIDs(lstContract, saved.contracts);
    modMain::FillLookup(lstItem, lists.items);
    modMain::SelectLookupIDs(lstItem, saved.items);
    modMain::FillLookup(lstEmployee, lists.managers);
    modMain::SelectLookupIDs(lstEmployee, saved.managers);
}

void frmCalendarNavigator::btnSAContracts_Click() { selectAll(lstContract, true); }
void frmCalendarNavigator::btnSNContracts_Click() { selectAll(lstContract, false); }
void frmCalendarNavigator::btnSAItems_Click() { selectAll(lstItem, true); }
void frmCalendarNavigator::btnSNItems_Click() { selectAll(lstItem, false); }
void frmCalendarNavigator::btnSAEmployees_Click() { selectAll(lstEmployee, true); }
void frmCalendarNavigator::btnSNEmployees_Click() { selectAll(lstEmployee, false); }

void frmCalendarNavigator::btnSaveFilter_Click()
{
    // The selected IDs of all three lists are saved together for the current user.
    data::calendar::saveFilter(db::current(), modMain::UserID,
                               {modMain::SelectedLookupIDs(lstContract), modMain::SelectedLookupIDs(lstItem),
                                modMain::SelectedLookupIDs(lstEmployee)});
    // The month is rebuilt after saving and the calendar tab shown again.
    LoadCalendar(CalendarDate);
    SSTab1->setCurrentIndex(TabCalendar);
}

void frmCalendarNavigator::SSTab1_Click()
{
    // The month title and arrows show only on the calendar tab.
    frmTitle->setVisible(SSTab1->currentIndex() == TabCalendar);
}

// --- the window -----------------------------------------------------------------------------

bool frmCalendarNavigator::eventFilter(QObject* watched, QEvent* e)
{
    // Each resize of the grid's viewport fits the columns and weeks to its new size.
    if (watched == vsfgCalendar->viewport() && e->type() == QEvent::Resize)
        SizeCalendarCells();
    return QWidget::eventFilter(watched, e);
}

void frmCalendarNavigator::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window is placed only on its first show.
    if (placed_)
        return;
    placed_ = true;
    forms::placeAt(this, QPoint(0, 0));
}


