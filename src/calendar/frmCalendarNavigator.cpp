#include "calendar/frmCalendarNavigator.h"

#include "calendar/Controls.h"
#include "calendar/DayCells.h"
#include "calendar/frmPrintCalendar.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"

#include <QCloseEvent>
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

const char* const kItemHeaders[frmCalendarNavigator::ItemColumnCount] = {"Customer", "Contract", "ItemID", "Type",
                                                                         "Description"};

// Which editor opens an item of each kind, under which permission.
struct ItemRoute {
    const char* types[5];
    perm::Name permission;
    const char* window;
};
const ItemRoute kRoutes[] = {
    {{"Client Contact"}, perm::ClientContactEntryEdit, "frmCustomerContactEntry"},
    {{"Passport Expire", "COV Expire", "MVR Expire", "MC Expire", "DL Expire"}, perm::DriverEntryEdit, "frmDriverEntry"},
    {{"Issue Due"}, perm::IssueEntryEdit, "frmIssueEntry"},
    {{"Reg. Doc. Expire"}, perm::RegistrationDocumentEntryEdit, "frmRegDocEntry"},
    {{"Vehicle PAI Due", "Vehicle Tag Expire"}, perm::VehicleEntryEdit, "frmVehicleEntry"},
    {{"Event"}, perm::CalendarEventEntryEdit, "frmCalendarEvent"},
};
const char* const kEventWindow = "frmCalendarEvent";

const ItemRoute* routeOf(const QString& type)
{
    for (const ItemRoute& r : kRoutes)
        for (const char* t : r.types)
            if (t && type == QLatin1String(t))
                return &r;
    return nullptr;
}

QListWidget* filterList(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    return l;
}

void selectAll(QListWidget* list, bool selected)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(selected);
}

void selectIDs(QListWidget* list, const QList<qint64>& ids)
{
    for (int i = 0; i < list->count(); ++i)
        if (ids.contains(list->item(i)->data(Qt::UserRole).toLongLong()))
            list->item(i)->setSelected(true);
}

} // namespace

using calendar::button;
using calendar::label;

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
    btnBack = button(frmTitle, "btnBack", "<<");
    btnForward = button(frmTitle, "btnForward", ">>");
    lblMonth = label(frmTitle, "lblMonth", QString());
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
    vsfgCalendar->setSortOnHeaderClick(false);
    vsfgCalendar->setSelectionBehavior(QAbstractItemView::SelectItems);
    vsfgCalendar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vsfgCalendar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vsfgCalendar->setTextElideMode(Qt::ElideRight);
    vsfgCalendar->setItemDelegate(new calendar::DayCellDelegate(vsfgCalendar));
    vsfgCalendar->viewport()->installEventFilter(this);

    frameDetails = new QGroupBox("Details", calendarTab);
    frameDetails->setObjectName("frameDetails");
    lblSelectedDate = label(frameDetails, "lblSelectedDate", QString());
    QFont dateFont = lblSelectedDate->font();
    dateFont.setBold(true);
    lblSelectedDate->setFont(dateFont);
    vsfgItems = new ferrow::FlexGrid(frameDetails);
    vsfgItems->setObjectName("vsfgItems");
    btnOpenContract = button(frameDetails, "btnOpenContract", "Open Contract");
    btnOpenItem = button(frameDetails, "btnOpenItem", "Open Item");
    btnPrintMonth = button(frameDetails, "btnPrintMonth", "Print");
    btnExit = button(frameDetails, "btnExit", "Exit");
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
    frameDetails->setFixedHeight(200);

    auto* calendarLayout = new QVBoxLayout(calendarTab);
    calendarLayout->addWidget(frmTitle, 0, Qt::AlignHCenter);
    calendarLayout->addWidget(vsfgCalendar, 1);
    calendarLayout->addWidget(frameDetails);
    SSTab1->addTab(calendarTab, "Calendar");

    // --- Filters tab ---
    auto* filtersTab = new QWidget;
    filtersTab->setObjectName("Filters");
    lstContract = filterList(filtersTab, "lstContract");
    lstItem = filterList(filtersTab, "lstItem");
    lstEmployee = filterList(filtersTab, "lstEmployee");
    auto* lists = new QHBoxLayout;
    auto addList = [&](const char* labelName, const char* caption, QListWidget* list, const char* all,
                       const char* none, int stretch) {
        auto* column = new QVBoxLayout;
        column->addWidget(label(filtersTab, labelName, QString::fromLatin1(caption)));
        column->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(button(filtersTab, all, "Select All"));
        buttons->addWidget(button(filtersTab, none, "Select None"));
        buttons->addStretch(1);
        column->addLayout(buttons);
        lists->addLayout(column, stretch);
    };
    addList("lblContracts", "Contracts", lstContract, "btnSAContracts", "btnSNContracts", 3);
    addList("lblItems", "Items", lstItem, "btnSAItems", "btnSNItems", 2);
    addList("lblEmployees", "Contract Manager", lstEmployee, "btnSAEmployees", "btnSNEmployees", 2);
    btnSaveFilter = button(filtersTab, "btnSaveFilter", "Save Filter");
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
    LoadFilterLists();
    modMain::CalendarNavigatorOpen = true;
}

db::Sql frmCalendarNavigator::GetSQL(const QDate& start, const QDate& end)
{
    return data::calendar::itemsQuery(db::current().dialect(), modMain::UserID, start, end);
}

QString frmCalendarNavigator::itemLine(const data::calendar::Item& item)
{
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
    if (row < 1 || row > 6 || col < 0 || col > 6)
        return QDate();
    return days_[size_t((row - 1) * 7 + col)];
}

// --- the month ------------------------------------------------------------------------------

void frmCalendarNavigator::LoadCalendar() { LoadCalendar(GetTheDate()); }

void frmCalendarNavigator::LoadCalendar(const QDate& date)
{
    first_ = QDate(date.year(), date.month(), 1);
    const int days = first_.daysInMonth();
    const int startCol = first_.dayOfWeek() % 7;   // Sunday is 0

    vsfgCalendar->setRows(0);
    vsfgCalendar->setFormatString("^SUN|^MON|^TUE|^WED|^THU|^FRI|^SAT");
    vsfgCalendar->setRows(7);
    days_.fill(QDate());
    for (int day = 1; day <= days; ++day) {
        const int cell = startCol + day - 1;
        days_[size_t(cell)] = first_.addDays(day - 1);
        vsfgCalendar->setTextMatrix(cell / 7 + 1, cell % 7, " " + QString::number(day));
    }
    FiveWeekMonth = (startCol + days - 1) / 7 + 1 <= 5;
    lblMonth->setText(first_.toString("MMMM yyyy"));
    for (int c = 0; c < 7; ++c)
        vsfgCalendar->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);

    // The header as the current cell: no day is selected after a rebuild.
    vsfgCalendar->setCol(0);
    vsfgCalendar->setRow(0);
    vsfgCalendar_RowColChange();
    SizeCalendarCells();
    FillCalendarItems();
}

void frmCalendarNavigator::SizeCalendarCells()
{
    const int weeks = FiveWeekMonth ? 5 : 6;
    const QSize area = vsfgCalendar->viewport()->size();
    const int colWidth = area.width() / 7;
    for (int c = 0; c < 7; ++c)
        vsfgCalendar->setColumnWidth(c, c < 6 ? colWidth : area.width() - 6 * colWidth);
    const int rowHeight = std::max(1, area.height() / weeks);
    for (int r = 1; r <= 6; ++r) {
        vsfgCalendar->setRowHidden(r, r > weeks);
        vsfgCalendar->setRowHeight(r - 1, rowHeight);
    }
}

void frmCalendarNavigator::FillCalendarItems()
{
    ferrow::WaitCursor wait;
    const QDate last = first_.addMonths(1).addDays(-1);
    const QList<data::calendar::Item> items = data::calendar::readItems(db::current(), GetSQL(first_, last));
    // Each busy cell's text is built whole and written once.
    std::array<QString, 42> lines;
    const int startCol = first_.dayOfWeek() % 7;
    for (const data::calendar::Item& item : items) {
        if (item.itemDate < first_ || item.itemDate > last)
            continue;
        QString& cell = lines[size_t(startCol + item.itemDate.day() - 1)];
        cell += '\n';
        cell += itemLine(item);
    }
    for (int cell = 0; cell < 42; ++cell) {
        if (lines[size_t(cell)].isEmpty())
            continue;
        const int row = cell / 7 + 1, col = cell % 7;
        vsfgCalendar->setTextMatrix(row, col, vsfgCalendar->textMatrix(row, col) + lines[size_t(cell)]);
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
    const QString text = date.isValid() ? db::formatDate(date) : QString();
    if (text == lblSelectedDate->text())
        return;
    selected_ = date;
    lblSelectedDate->setText(text);
    lblSelectedDate_Change();
}

void frmCalendarNavigator::lblSelectedDate_Change()
{
    if (!selected_.isValid()) {
        vsfgItems->setRows(0);
        vsfgItems->setCols(0);
        return;
    }
    ferrow::WaitCursor wait;
    const QList<data::calendar::Item> items = data::calendar::readItems(db::current(), GetSQL(selected_, selected_));
    vsfgItems->setRows(0);
    vsfgItems->setCols(ItemColumnCount);
    QStringList header;
    for (const char* h : kItemHeaders)
        header << QString::fromLatin1(h);
    vsfgItems->addItem(header.join('\t'));
    QList<QStringList> rows;
    rows.reserve(items.size());
    for (const data::calendar::Item& i : items)
        rows << QStringList{i.customerName, QString::number(i.contractID), QString::number(i.itemID), i.itemDesc,
                            i.longDesc};
    vsfgItems->appendRows(rows);
    vsfgItems->setFixedRows(1);
    vsfgItems->setColAlignment(ColCustomer, Qt::AlignLeft | Qt::AlignVCenter);
    vsfgItems->setFixedAlignment(ColCustomer, Qt::AlignCenter);
    for (int c : {ColContract, ColItemID, ColType}) {
        vsfgItems->setColAlignment(c, Qt::AlignCenter);
        vsfgItems->setFixedAlignment(c, Qt::AlignCenter);
    }
    vsfgItems->setColAlignment(ColDescription, Qt::AlignLeft | Qt::AlignVCenter);
    vsfgItems->setFixedAlignment(ColDescription, Qt::AlignLeft | Qt::AlignVCenter);
    vsfgItems->setColHidden(ColItemID, true);
    vsfgItems->autoSize(0, ItemColumnCount - 1);
}

void frmCalendarNavigator::btnBack_Click()
{
    CalendarDate = CalendarDate.addMonths(-1);
    LoadCalendar(CalendarDate);
}

void frmCalendarNavigator::btnForward_Click()
{
    CalendarDate = CalendarDate.addMonths(1);
    LoadCalendar(CalendarDate);
}

// --- opening items --------------------------------------------------------------------------

int frmCalendarNavigator::selectedItemRow() const
{
    const int row = vsfgItems->row();
    return row >= 1 && row < vsfgItems->rows() ? row : -1;
}

void frmCalendarNavigator::btnOpenContract_Click()
{
    const int row = selectedItemRow();
    if (row < 0)
        return;
    const qint64 contractID = vsfgItems->textMatrix(row, ColContract).toLongLong();
    if (contractID == 0)
        return;
    if (!modMain::HasPermission(perm::ServiceContractView) && !modMain::HasPermission(perm::ServiceContractEntryEdit)) {
        modMain::ShowNoViewPermission();
        return;
    }
    ferrow::WaitCursor wait;
    if (auto* workspace = core::open<core::ContractWorkspace>("frmContractEntry"))
        workspace->LoadContractByID(contractID);
}

void frmCalendarNavigator::btnOpenItem_Click()
{
    const int row = selectedItemRow();
    if (row < 0)
        return;
    const ItemRoute* route = routeOf(vsfgItems->textMatrix(row, ColType));
    if (!route)
        return;
    if (!modMain::HasPermission(route->permission)) {
        modMain::ShowNoViewPermission();
        return;
    }
    const qint64 id = vsfgItems->textMatrix(row, ColItemID).toLongLong();
    const QString window = QString::fromLatin1(route->window);
    ferrow::WaitCursor wait;
    if (window == QLatin1String(kEventWindow)) {
        if (auto* editor = core::open<core::CalendarEventEditor>(window))
            editor->LoadEvent(id);
    } else if (auto* editor = core::open<core::RecordEditor>(window)) {
        editor->LoadRecord(id);
    }
}

void frmCalendarNavigator::btnPrintMonth_Click()
{
    const QDate end = first_.addMonths(1).addDays(-1);
    setEnabled(false);
    forms::load<frmPrintCalendar>()->SetDate(first_, end);
}

void frmCalendarNavigator::btnExit_Click() { close(); }

// --- filters --------------------------------------------------------------------------------

void frmCalendarNavigator::LoadFilterLists()
{
    const data::calendar::FilterLists lists = data::calendar::filterLists(db::current());
    const data::calendar::SavedFilter saved = data::calendar::savedFilter(db::current(), modMain::UserID);
    modMain::FillLookup(lstContract, lists.contracts);
    selectIDs(lstContract, saved.contracts);
    modMain::FillLookup(lstItem, lists.items);
    selectIDs(lstItem, saved.items);
    modMain::FillLookup(lstEmployee, lists.managers);
    selectIDs(lstEmployee, saved.managers);
}

void frmCalendarNavigator::btnSAContracts_Click() { selectAll(lstContract, true); }
void frmCalendarNavigator::btnSNContracts_Click() { selectAll(lstContract, false); }
void frmCalendarNavigator::btnSAItems_Click() { selectAll(lstItem, true); }
void frmCalendarNavigator::btnSNItems_Click() { selectAll(lstItem, false); }
void frmCalendarNavigator::btnSAEmployees_Click() { selectAll(lstEmployee, true); }
void frmCalendarNavigator::btnSNEmployees_Click() { selectAll(lstEmployee, false); }

void frmCalendarNavigator::btnSaveFilter_Click()
{
    data::calendar::saveFilter(db::current(), modMain::UserID,
                               {modMain::SelectedLookupIDs(lstContract), modMain::SelectedLookupIDs(lstItem),
                                modMain::SelectedLookupIDs(lstEmployee)});
    LoadCalendar(CalendarDate);
    SSTab1->setCurrentIndex(TabCalendar);
}

void frmCalendarNavigator::SSTab1_Click()
{
    frmTitle->setVisible(SSTab1->currentIndex() == TabCalendar);
}

// --- the window -----------------------------------------------------------------------------

bool frmCalendarNavigator::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == vsfgCalendar->viewport() && e->type() == QEvent::Resize)
        SizeCalendarCells();
    return QWidget::eventFilter(watched, e);
}

void frmCalendarNavigator::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (placed_)
        return;
    placed_ = true;
    forms::placeAt(this, QPoint(0, 0));
}

void frmCalendarNavigator::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmCalendarNavigator::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    modMain::CalendarNavigatorOpen = false;
}
