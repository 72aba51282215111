/*
 * Lists time rows for a date range, narrowed by employee, time type and contract, with the hours
 * and travel totals below. The constructor builds the controls, then Form_Load fills the lists,
 * sets today to today and does the first fill. Every fill, whether from Refresh, Clear, opening or
 * a save or delete announcement, runs RefreshGrid: SetupTimeGrid, FillTimeGrid, then
 * FormatTimeGrid. FillTimeGrid keeps two things from each fill. lastFill_ holds the query and
 * filter texts that Print hands to the report, and shown_ holds the rows that a double-click looks
 * up to open an entry or contact.
 */
#include "staff/frmEmployeeTimeNavigator.h"

#include "core/Changes.h"
#include "core/FormHelpers.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "data/EmployeeTime.h"
#include "data/TimeNavigator.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"
#include "reports/modReports.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using ferrow::FlexGrid;

namespace {

// One caption per column, in the order of the data::TimeCol indices; FormatTimeGrid hides the
// first two and sizes from TimeColDate on, so that order must hold.
const char* const kHeaders[data::TimeColCount] = {"TranType", "TranID", "Date",        "Employee", "Hours",
                                                   "Travel",   "Type/Contract", "Description", "Entered", "Edited"};

QString total(double v) { return ferrow::formatNumber(QString::number(v, 'f', 6), "#,##0.00"); }

// A list showing no text gives 0; otherwise the ID behind the chosen item. For the employee list,
// 0 is the every-employee choice described in FillTimeGrid.
qint64 chosenID(const QComboBox* c) { return c->currentText().isEmpty() ? 0 : modMain::LookupID(c); }

} // namespace

// buildUi must run first, since Form_Load fills and reads the controls it creates.
frmEmployeeTimeNavigator::frmEmployeeTimeNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmEmployeeTimeNavigator");
    setWindowTitle("Employee Time Navigator");
    buildUi();
    Form_Load();
    // Only time entries and client contacts can change the list; any other record kind is ignored.
    // A refresh reads the filter controls as they are now, not the last fill's.
    auto changed = [this](data::RecordKind kind) {
        if (kind == data::RecordKind::TimeEntry || kind == data::RecordKind::Contact)
            RefreshGrid();
    };
    connect(&core::changes(), &core::ChangeNotifier::saved, this, changed);
    connect(&core::changes(), &core::ChangeNotifier::deleted, this, changed);
}

void frmEmployeeTimeNavigator::buildUi()
{
    dtStart = ui::datePicker("dtStart");
    dtEnd = ui::datePicker("dtEnd");
    cmbEmployee = ui::dropDown("cmbEmployee");
    cmbType = ui::dropDown("cmbType");
    cmbContract = ui::dropDown("cmbContract");
    // All three lists share one minimum width, so the filter row keeps its shape whatever the item
    // texts are.
    for (QComboBox* c : {cmbEmployee, cmbType, cmbContract})
        c->setMinimumWidth(ui::twips(2600));
    vsfgTime = ui::named(new FlexGrid, "vsfgTime");
    Frame1 = ui::named(new QGroupBox, "Frame1");
    lblHours = ui::plainLabel("lblHours");
    lblTravel = ui::plainLabel("lblTravel");
    lblTotal = ui::plainLabel("lblTotal");
    btnRefresh = ui::button("btnRefresh", "Refresh");
    bntClear = ui::button("bntClear", "Clear");
    btnPrint = ui::button("btnPrint", "Print");
    btnExit = ui::button("btnExit", "Exit");

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel("Date Range:"));
    filters->addWidget(dtStart);
    filters->addWidget(new QLabel("to"));
    filters->addWidget(dtEnd);
    filters->addSpacing(ui::twips(240));
    filters->addWidget(new QLabel("Employee:"));
    filters->addWidget(cmbEmployee);
    filters->addWidget(new QLabel("Type:"));
    filters->addWidget(cmbType);
    filters->addWidget(new QLabel("Contract:"));
    filters->addWidget(cmbContract);
    filters->addStretch(1);

    auto* totals = new QHBoxLayout(Frame1);
    // Pairs each caption with its total label; the minimum width stops the row from shifting as
    // the totals grow.
    for (auto [caption, label] : {std::pair{"Hours:", lblHours}, {"Travel:", lblTravel}, {"Total:", lblTotal}}) {
        totals->addWidget(new QLabel(caption));
        label->setMinimumWidth(ui::twips(1000));
        totals->addWidget(label);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame1);
    bottom->addStretch(1);
    for (QPushButton* b : {btnRefresh, bntClear, btnPrint, btnExit})
        bottom->addWidget(b);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(filters);
    outer->addWidget(vsfgTime, 1);
    outer->addLayout(bottom);

    connect(btnRefresh, &QPushButton::clicked, this, &frmEmployeeTimeNavigator::btnRefresh_Click);
    connect(bntClear, &QPushButton::clicked, this, &frmEmployeeTimeNavigator::bntClear_Click);
    connect(btnPrint, &QPushButton::clicked, this, &frmEmployeeTimeNavigator::btnPrint_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmEmployeeTimeNavigator::btnExit_Click);
    connect(vsfgTime, &FlexGrid::DblClick, this, &frmEmployeeTimeNavigator::vsfgTime_DblClick);
    resize(sizeHint());
}

QSize frmEmployeeTimeNavigator::sizeHint() const { return {ui::twips(15600), ui::twips(8400)}; }

void frmEmployeeTimeNavigator::Form_Load()
{
    // The wait cursor stays for the whole load, including the first fill at the end.
    ferrow::WaitCursor wait;
    modMain::FillLookup(cmbType, data::timeTypes());

    // Asked once here; FillTimeGrid and Clear use this stored answer, so a later change of
    // permission takes effect only when the window opens again.
    manager_ = modMain::HasPermission(perm::EmployeeTimeManager);
    QList<data::EmployeeChoice> employees;
    if (manager_) {
        employees = data::activeEmployeeChoices();
    } else if (const auto me = data::employeeChoice(modMain::UserID)) {
        employees << *me;
    }
    {
        // Signals from the employee list are held back while it is emptied and refilled.
        const QSignalBlocker block(cmbEmployee);
        cmbEmployee->clear();
        for (const data::EmployeeChoice& c : employees)
            cmbEmployee->addItem(c.name, c.id);
    }
    // The user's index in this list, or -1 when he is not in it; chooseUser and Clear return to
    // it.
    userEntry_ = data::choiceOfUser(employees, modMain::UserName);
    chooseUser();

    modMain::FillLookup(cmbContract, data::timeNavigatorContracts());
    const QDate today = ferrow::clock().today();
    dtStart->setDate(today);
    dtEnd->setDate(today);
    // The first fill uses today to today and whatever employee chooseUser picked.
    RefreshGrid();
}

// An index of -1 leaves the employee list with no choice.
void frmEmployeeTimeNavigator::chooseUser() { cmbEmployee->setCurrentIndex(userEntry_); }

// The order matters: rows must be emptied and the header written before the fill appends, and the
// format comes last so autoSize measures the filled rows.
void frmEmployeeTimeNavigator::RefreshGrid()
{
    SetupTimeGrid();
    FillTimeGrid();
    FormatTimeGrid();
}

void frmEmployeeTimeNavigator::SetupTimeGrid()
{
    // Zero rows drops the old header too; with one fixed row, the header added next is the fixed
    // one.
    vsfgTime->setRows(0);
    vsfgTime->setCols(data::TimeColCount);
    vsfgTime->setFixedRows(1);
    QStringList header;
    for (const char* h : kHeaders)
        header << QString::fromLatin1(h);
    vsfgTime->addItem(header.join('\t'));
}

void frmEmployeeTimeNavigator::FillTimeGrid()
{
    data::TimeFilter f;
    f.firstDay = dtStart->date();
    f.lastDay = dtEnd->date();
    // An empty employee choice means every employee -- only to a time manager. Anyone else
    // sees his own time, whatever the list shows.
    f.employeeId = manager_ ? chosenID(cmbEmployee) : (modMain::UserID > 0 ? modMain::UserID : -1);
    f.typeId = chosenID(cmbType);
    f.contractId = chosenID(cmbContract);

    // The printout is built from the same filter as the query, so the report's headings match the
    // rows.
    Printout fill;
    fill.query = data::timeRowsQuery(f, data::TimeOrder::ByDate, db::current().dialect());
    fill.startDate = db::formatDate(f.firstDay);
    fill.endDate = db::formatDate(f.lastDay);
    fill.employee = cmbEmployee->currentText();
    fill.timeType = cmbType->currentText();
    fill.contract = cmbContract->currentText();

    // The cell and ID callbacks each hold a reference to this list, so it outlives this function
    // for as long as they exist, even once a later fill replaces shown_.
    auto grid = std::make_shared<const data::TimeGrid>(data::readTimeGrid(fill.query));
    lastFill_ = fill;
    shown_ = grid;
    // A row index is used both in rows and in records, so the two lists must run in step, one
    // record per row.
    vsfgTime->appendRows(
        int(grid->rows.size()), [grid](int row, int col) { return grid->rows.at(row).value(col); },
        [grid](int row) { return grid->records.at(row).id; });
    lblHours->setText(total(grid->hours));
    lblTravel->setText(total(grid->travel));
    // The grand total is hours plus travel: 7.5 hours and 1.25 travel read "8.75".
    lblTotal->setText(total(grid->hours + grid->travel));
}

void frmEmployeeTimeNavigator::FormatTimeGrid()
{
    for (int c = 0; c < data::TimeColCount; ++c) {
        vsfgTime->setColAlignment(c, Qt::AlignCenter);
        vsfgTime->setFixedAlignment(c, Qt::AlignCenter);
    }
    // Fixed rows are set again after the fill, so the header row stays fixed whatever appendRows
    // did to the count.
    vsfgTime->setFixedRows(1);
    vsfgTime->setColHidden(data::TimeColTranType, true);
    vsfgTime->setColHidden(data::TimeColTranID, true);
    // The Date column is typed as a date and shown as month/day/year.
    vsfgTime->setColDataType(data::TimeColDate, FlexGrid::TypeDate);
    vsfgTime->setColFormat(data::TimeColDate, "mm/dd/yyyy");
    vsfgTime->setColFormat(data::TimeColHours, "#,##0.00");
    vsfgTime->setColFormat(data::TimeColTravel, "#,##0.00");
    // The two hidden columns need no width.
    vsfgTime->autoSize(data::TimeColDate, data::TimeColCount - 1);
    // Repaints the grid at once with its new alignment, formats and widths.
    vsfgTime->viewport()->update();
}

// --- commands ----------------------------------------------------------------------------------

void frmEmployeeTimeNavigator::btnRefresh_Click()
{
    ferrow::WaitCursor wait;
    RefreshGrid();
}

// Clear resets the range to today and empties the type and contract lists, then lists again.
void frmEmployeeTimeNavigator::bntClear_Click()
{
    const QDate today = ferrow::clock().today();
    dtStart->setDate(today);
    dtEnd->setDate(today);
    // A time manager clears to every employee; anyone else can only be himself.
    if (manager_)
        cmbEmployee->setCurrentIndex(-1);
    else
        chooseUser();
    cmbType->setCurrentIndex(-1);
    cmbContract->setCurrentIndex(-1);
    RefreshGrid();
}

void frmEmployeeTimeNavigator::btnPrint_Click()
{
    // The report right is checked at every print, unlike the manager right, which is read once.
    if (!modMain::HasPermission(perm::ReportEmployeeTime)) {
        modMain::ShowNoViewPermission();
        return;
    }
    // Prints what the list last showed; filter changes made since the last fill do not reach the
    // report.
    modReports::PrintEmployeeTimeNavigatorReport(lastFill_.query, lastFill_.startDate, lastFill_.endDate,
                                                 lastFill_.employee, lastFill_.timeType, lastFill_.contract, true);
}

void frmEmployeeTimeNavigator::btnExit_Click() { close(); }

void frmEmployeeTimeNavigator::vsfgTime_DblClick()
{
    // The grid row clicked; row 0 is the header.
    const int r = vsfgTime->row();
    // Maps the grid row to its index in shown_, which may differ from the grid row.
    const int source = vsfgTime->sourceRow(r);
    // Ignores the header, rows past the end, a double-click before any fill, and a row that maps
    // outside the list.
    if (r < 1 || r >= vsfgTime->rows() || !shown_ || source < 0 || source >= shown_->records.size())
        return;
    const data::TimeRecord& record = shown_->records.at(source);
    const qint64 id = record.id;
    // Each record that is not a time entry is opened as a client contact.
    if (record.kind == data::TimeRecord::TimeEntry) {
        ferrow::WaitCursor wait;
        // A null editor means none could be opened, and nothing more is done.
        if (auto* editor = core::open<core::TimeEntryEditor>())
            editor->LoadTime(id);
    } else {
        // Whoever opens a client contact needs the right to it, from here as from the workspace.
        if (!modMain::HasPermission(perm::ClientContactEntryEdit)) {
            modMain::ShowNoViewPermission();
            return;
        }
        ferrow::WaitCursor wait;
        // As with the time editor, a null contact editor means nothing is loaded.
        if (auto* editor = core::openRecordEditor(data::RecordKind::Contact))
            editor->LoadRecord(id);
    }
}
