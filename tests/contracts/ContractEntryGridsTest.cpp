// The twelve record grids: columns, order, formats, the red issue rows, NULLs, the filters,
// and "New" emptying the grids.
#include "ContractEntryTest.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>

namespace contract_entry_test {
namespace {

using T = frmContractEntry;

// One contract holds a few records for every grid, plus a vehicle on a second contract that must
// never be listed. keys maps short names to inserted IDs, so ids and rowOf can state the expected
// rows by name.
class ContractEntryGrids : public ContractEntryTest {
protected:
    // One contract with a few records of every kind, made so that the order, the joins and
    // the NULL rules show; keys name the records ("v1", "i2", ...).
    void SetUp() override
    {
        ContractEntryTest::SetUp();
        manager = employee("Mann", "Mia", true, false);
        contractID = contract(customer("Acme"), manager);
        const qint64 other = contract(customer("Other"), manager);
        // Used as v1's EnteredDate. It appears in the Entered column as "ann - 1/2/2010 8:00:00
        // AM".
        const QDateTime entered(QDate(2010, 1, 2), QTime(8, 0));
        // Inserts with ContractID put first and stores the new ID under key. Reusing a key would
        // overwrite the earlier ID.
        auto rec = [&](const char* key, const QString& table, db::Fields f) {
            f.prepend({"ContractID", contractID});
            keys[key] = insert(table, f);
        };
        auto d = [](int y, int m, int day) { return QDate(y, m, day); };

        // Only i1 has exactly Status "Open" and Priority "High". i3 has lower-case "high" and i2
        // is Closed, which is what the red-row test relies on. i3 has no IssueDate, so the date
        // filters leave it out.
        rec("i1", "Issues", {{"Category", "Vehicle"}, {"ItemID", 5}, {"ItemDesc", "T-2"}, {"IssueDate", d(2010, 12, 1)},
                             {"DueDate", d(2010, 12, 15)}, {"Status", "Open"}, {"Priority", "High"},
                             {"Description", "brakes"}});
        rec("i2", "Issues", {{"Category", "accident"}, {"IssueDate", d(2010, 11, 1)}, {"Status", "Closed"},
                             {"Priority", "High"}});
        rec("i3", "Issues", {{"Category", "Vehicle"}, {"DueDate", d(2010, 12, 15)}, {"Status", "Open"},
                             {"Priority", "high"}});

        // v1 points at this type. v2's TypeID 999 matches no VehicleType row, so its Type cell is
        // empty.
        const qint64 tractor = insert("VehicleType", {{"Name", "Tractor"}});
        rec("v1", "Vehicle", {{"Unit", "T-2"}, {"TypeID", tractor}, {"NotInService", 1},
                              {"NotInServiceDate", d(2010, 5, 1)}, {"PAIDue", d(2011, 1, 31)}, {"Notes", "n"},
                              {"EnteredBy", "ann"}, {"EnteredDate", entered}});
        // v2 has a NotInServiceDate but NotInService 0, so the date column shows nothing. v1, with
        // NotInService 1, shows "5/1/2010".
        rec("v2", "Vehicle", {{"Unit", "t-10"}, {"TypeID", 999}, {"NotInService", 0},
                              {"NotInServiceDate", d(2010, 5, 1)}});
        // A NULL unit shows as an empty cell. The expected order v3, v2, v1 puts this NULL first
        // and "t-10" before "T-2".
        rec("v3", "Vehicle", {{"Unit", QVariant()}});
        // Belongs to the other contract. The Vehicles grid must not list it.
        insert("Vehicle", {{"ContractID", other}, {"Unit", "elsewhere"}});

        // d1 and d3 are active. d2 is terminated and d4's Terminated is NULL, so the default
        // active-only filter shows just d3 and d1. d1 and d4 have CDL. The full list d2, d3, d4,
        // d1 puts "adams" before "Baker", so case does not decide the order.
        rec("d1", "Driver", {{"LastName", "Smith"}, {"FirstName", "John"}, {"Phone1", "555"}, {"Address1", "1 Main"},
                             {"City", "Tulsa"}, {"State", "OK"}, {"Zip", "74101"}, {"CDL", 1}, {"Terminated", 0},
                             {"TermDate", d(2010, 1, 1)}});
        rec("d2", "Driver", {{"LastName", "adams"}, {"FirstName", "Al"}, {"Terminated", 1},
                             {"TermDate", d(2010, 3, 1)}, {"CDL", 0}});
        rec("d3", "Driver", {{"LastName", "Baker"}, {"FirstName", "Bo"}, {"Terminated", 0}, {"CDL", 0}});
        rec("d4", "Driver", {{"LastName", "Null"}, {"FirstName", "Nick"}, {"Terminated", QVariant()}, {"CDL", 1}});

        // a2's Recordable is NULL, so the default recordable-only filter hides it. Listed, the
        // accidents run by date: a3, a2, a1.
        rec("a1", "Accident", {{"AccidentDate", d(2010, 6, 15)}, {"Recordable", 1}, {"DriverName", "Smith, John"},
                               {"NumberInjured", 2}, {"VehicleTowed", 1}});
        rec("a2", "Accident", {{"AccidentDate", d(2010, 1, 10)}, {"Recordable", QVariant()}});
        rec("a3", "Accident", {{"AccidentDate", d(2010, 1, 1)}, {"Recordable", 1}, {"HazMatRelease", 0}});

        rec("r1", "RoadsideInspection", {{"InspectionDate", d(2010, 3, 4)}, {"DriverName", "Smith, John"},
                                         {"Vehicle1Desc", "T-2"}, {"HaveCopy", 1}});
        // The NULL inspection date shows as an empty cell and sorts before r1.
        rec("r2", "RoadsideInspection", {{"InspectionDate", QVariant()}});

        const qint64 random = insert("DrugAlcoholTestType", {{"Name", "Random"}});
        // t3's TestTypeID 999 matches no type row, so its Test Type cell is empty. The expected
        // order t2, t3, t1 lists the two 6/1/2010 tests before the 1/1/2010 one.
        rec("t1", "DrugAlcoholTest", {{"TestDate", d(2010, 1, 1)}, {"TestTypeID", random}});
        rec("t2", "DrugAlcoholTest", {{"TestDate", d(2010, 6, 1)}, {"InvoiceID", 77}, {"Billable", 1}});
        rec("t3", "DrugAlcoholTest", {{"TestDate", d(2010, 6, 1)}, {"TestTypeID", 999}});

        const qint64 title = insert("RegistrationDocType", {{"Name", "Title"}});
        const qint64 permit = insert("RegistrationDocType", {{"Name", "permit"}});
        // The expected order g3, g2, g1 puts the document with no matching type first, then
        // "permit" before "Title".
        rec("g1", "RegistrationDoc", {{"TypeID", title}, {"ExpDate", d(2011, 5, 1)}});
        rec("g2", "RegistrationDoc", {{"TypeID", permit}});
        rec("g3", "RegistrationDoc", {{"TypeID", 999}});

        // s1 and s2 share a date. s1's Score1 72.5 shows as "72.5" and its Score8 80.0 shows as
        // "80" under Overall. s2 has no scores, so its cells are empty.
        rec("s1", "SafetyScore", {{"ScoreDate", d(2010, 1, 31)}, {"Score1", 72.5}, {"Score8", 80.0}});
        rec("s2", "SafetyScore", {{"ScoreDate", d(2010, 1, 31)}});
        rec("s3", "SafetyScore", {{"ScoreDate", d(2010, 2, 1)}});

        const qint64 visit = insert("CustomerContactType", {{"Name", "Visit"}});
        const qint64 call = insert("CustomerContactType", {{"Name", "call"}});
        const QDateTime nine(d(2010, 1, 1), QTime(9, 0));
        // k1 and k2 start at the same time. k1 joins the manager, shown as "Mann, Mia", and k2 has
        // no employee, so its Employee cell is empty. k3 starts a day earlier and comes first.
        rec("k1", "CustomerContact", {{"StartTime", nine}, {"EndTime", QDateTime(d(2010, 1, 1), QTime(10, 30))},
                                      {"ContactTypeID", visit}, {"EmployeeID", manager}, {"TravelTime", 1.5}});
        rec("k2", "CustomerContact", {{"StartTime", nine}, {"ContactTypeID", call}});
        rec("k3", "CustomerContact", {{"StartTime", QDateTime(d(2009, 12, 31), QTime(8, 0))}});

        rec("n1", "ContractNote", {{"NoteDate", d(2010, 2, 1)}, {"Note", "second"}});
        rec("n2", "ContractNote", {{"NoteDate", d(2010, 1, 1)}, {"Note", "first"}});

        // ReportData is not among the grid's columns. Only the date and Notes appear.
        rec("o1", "OnsiteContract", {{"ReportDate", d(2010, 5, 1)}, {"Notes", "b"}, {"ReportData", "{\\rtf1 big}"}});
        rec("o2", "OnsiteContract", {{"ReportDate", d(2010, 4, 1)}});

        // The Invoice column shows the invoice's ID. The expected order inv2, inv1 has the later
        // invoice first.
        rec("inv1", "Invoice", {{"InvoiceDate", d(2010, 1, 1)}, {"Total", 1250.5}, {"Paid", 0.0}});
        rec("inv2", "Invoice", {{"InvoiceDate", d(2010, 2, 1)}, {"Total", 10.0}, {"Paid", 0.0}, {"QBID", "TX-9"}});
    }

    // Turns keys into ID strings in the given order. An unknown key yields "0", because
    // QMap::value returns a default-constructed value.
    QStringList ids(const QStringList& order)
    {
        QStringList out;
        for (const QString& k : order)
            out << QString::number(keys.value(k));
        return out;
    }
    // Scans the data rows from 1, skipping the header at row 0, for the key's ID in column 0. It
    // returns -1 when the ID is absent, which callers reject with ASSERT_GE(r, 1).
    int rowOf(ferrow::FlexGrid* g, const QString& key)
    {
        const QString id = QString::number(keys.value(key));
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, 0) == id)
                return r;
        return -1;
    }

    qint64 manager = 0;
    qint64 contractID = 0;
    QMap<QString, qint64> keys;
};

// One expected display text: the row holding key's record, at column col.
struct Cell {
    const char* key;
    int col;
    const char* text;
};

// Expected layout of one grid. order gives the keys in row order. dateCols and boolCols name the
// columns typed Date or Boolean; every other column must be Text. A fixedCol of -1 skips the width
// check; otherwise, for example, Issues' column 8 must be 4000 wide.
struct GridCase {
    int tab;
    const char* grid;
    QStringList captions;
    QStringList order;
    QList<Cell> cells;
    QList<int> dateCols;
    QList<int> boolCols;
    int fixedCol;
    int fixedWidth;
};

const QList<GridCase>& gridCases()
{
    static const QList<GridCase> cases = {
        {T::TabIssues, "vsfgIssue",
         {"ID", "Category", "Item ID", "Item Desc.", "Date", "Due Date", "Status", "Priority", "Description", "Entered",
          "Edited"},
         {"i2", "i3", "i1"},
         {{"i1", 4, "12/1/2010"}, {"i1", 5, "12/15/2010"}, {"i1", 3, "T-2"}, {"i1", 8, "brakes"}, {"i3", 4, ""},
          {"i1", 9, " - "}},
         {4, 5}, {}, 8, 4000},
        {T::TabVehicles, "vsfgVehicle",
         {"ID", "Unit", "Year", "Make", "Model", "VIN", "PAI Due", "Tag", "Tag Expires", "Tire Size", "Type",
          "Location", "Not In Svc Date", "Notes", "Entered", "Edited"},
         {"v3", "v2", "v1"},
         {{"v1", 6, "1/31/2011"}, {"v1", 10, "Tractor"}, {"v1", 12, "5/1/2010"}, {"v2", 10, ""}, {"v2", 12, ""},
          {"v1", 14, "ann - 1/2/2010 8:00:00 AM"}, {"v3", 1, ""}},
         {6, 8, 12}, {}, 13, 2000},
        {T::TabDrivers, "vsfgDriver",
         {"ID", "Name", "Address", "Phone", "Email", "DOB", "SSN", "CDL", "DL Number", "DL Expire", "MC Expire",
          "MVR Expire", "COV Expire", "PreEmp", "Hire Date", "Term Date", "Suspended", "Location", "Entered",
          "Edited"},
         {"d3", "d1"},
         {{"d1", 1, "Smith, John  "}, {"d1", 2, "1 Main, , Tulsa, OK 74101"}, {"d1", 3, "555//"}, {"d1", 7, "True"},
          {"d3", 7, "False"}, {"d1", 8, " -  - "}, {"d1", 15, ""}},
         {5, 9, 10, 11, 12, 14, 15}, {7, 13, 16}, -1, 0},
        {T::TabAccidents, "vsfgAccident",
         {"ID", "Date", "Driver", "Vehicle", "City/State", "Injured", "Fatal", "Towed", "HazMat", "Accident Report",
          "Recordable", "Description", "Entered", "Edited"},
         {"a3", "a1"},
         {{"a1", 1, "6/15/2010"}, {"a1", 2, "Smith, John"}, {"a1", 5, "2"}, {"a1", 7, "True"}, {"a3", 8, "False"}},
         {1}, {7, 8, 9, 10}, 11, 2000},
        {T::TabInspections, "vsfgRoadside",
         {"ID", "Date", "Driver", "Vehicle 1", "Vehicle 2", "Vehicle 3", "Have Copy", "Description", "Entered",
          "Edited"},
         {"r2", "r1"},
         {{"r1", 1, "3/4/2010"}, {"r1", 3, "T-2"}, {"r1", 6, "True"}, {"r2", 1, ""}},
         {1}, {6}, 7, 2000},
        {T::TabDrugTests, "vsfgDrug",
         {"ID", "Date", "Driver", "Test Type", "Test Positive", "Billable", "Invoice", "Notes", "Entered", "Edited"},
         {"t2", "t3", "t1"},
         {{"t1", 3, "Random"}, {"t3", 3, ""}, {"t2", 6, "77"}, {"t1", 6, ""}, {"t2", 5, "True"}},
         {1}, {4, 5}, 7, 2000},
        {T::TabRegDocs, "vsfgRegDocs", {"ID", "Type", "Exp. Date", "Notes", "Entered", "Edited"},
         {"g3", "g2", "g1"},
         {{"g1", 1, "Title"}, {"g1", 2, "5/1/2011"}, {"g3", 1, ""}},
         {2}, {}, 3, 2000},
        {T::TabScores, "vsfgScores",
         {"ID", "Date", "Unsafe Driving", "Fatigued Driving", "Driver Fitness", "Controlled Substance",
          "Vehicle Maintenance", "Cargo Related", "Crash Indicator", "Overall", "Notes", "Entered", "Edited"},
         {"s3", "s1", "s2"},
         {{"s1", 2, "72.5"}, {"s1", 9, "80"}, {"s2", 2, ""}, {"s1", 1, "1/31/2010"}},
         {1}, {}, 10, 2000},
        {T::TabContacts, "vsfgContacts",
         {"ID", "Employee", "Start", "End", "Type", "Travel Time", "Short Desc.", "Location", "Status", "Entered",
          "Edited"},
         {"k3", "k2", "k1"},
         {{"k1", 1, "Mann, Mia"}, {"k2", 1, ""}, {"k1", 2, "1/1/2010 9:00:00 AM"}, {"k1", 3, "1/1/2010 10:30:00 AM"},
          {"k1", 4, "Visit"}, {"k1", 5, "1.5"}},
         {}, {}, 6, 2000},
        {T::TabNotes, "vsfgNotes", {"ID", "Date", "Note", "Entered", "Edited"},
         {"n2", "n1"},
         {{"n2", 1, "1/1/2010"}, {"n1", 2, "second"}},
         {}, {}, 2, 2000},
        {T::TabReports, "vsfgOnsiteContract", {"ID", "Date", "Notes", "Entered", "Edited"},
         {"o2", "o1"},
         {{"o1", 1, "5/1/2010"}, {"o1", 2, "b"}},
         {1}, {}, 2, 2000},
        {T::TabBilling, "vsfgBilling", {"Invoice", "Date", "Total", "Paid", "QBID", "Entered", "Edited"},
         {"inv2", "inv1"},
         {{"inv1", 2, "1250.5"}, {"inv1", 4, ""}, {"inv2", 4, "TX-9"}, {"inv1", 1, "1/1/2010"}},
         {1}, {}, -1, 0},
    };
    return cases;
}

TEST_F(ContractEntryGrids, EveryGridShowsItsColumnsOrderAndValues)
{
    open();
    show(contractID);
    // One form serves every grid. Each tab is selected before its grid is read.
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.grid);
        selectTab(c.tab);
        ferrow::FlexGrid* g = grid(c.grid);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(header(g), c.captions);
        EXPECT_EQ(g->fixedRows(), 1);
        // The ID column has to match the exact order, which also shows that no record of the other
        // contract got in.
        EXPECT_EQ(column(g, 0), ids(c.order));
        for (const Cell& cell : c.cells) {
            SCOPED_TRACE(cell.key);
            const int r = rowOf(g, cell.key);
            ASSERT_GE(r, 1);
            EXPECT_EQ(g->textMatrix(r, cell.col), QString::fromUtf8(cell.text)) << "column " << cell.col;
        }
        // Checks every column's type, not only those listed, so a column wrongly typed as Date
        // fails here.
        for (int col = 0; col < g->cols(); ++col) {
            const auto expected = c.dateCols.contains(col)   ? ferrow::FlexGrid::TypeDate
                                  : c.boolCols.contains(col) ? ferrow::FlexGrid::TypeBoolean
                                                             : ferrow::FlexGrid::TypeText;
            EXPECT_EQ(g->colDataType(col), expected) << "column " << col;
        }
        if (c.fixedCol >= 0)
            EXPECT_EQ(g->colWidth(c.fixedCol), c.fixedWidth);
    }
}

// Total and Paid carry a money format. The raw cell stays "1250.5", as the grid cases expect,
// while the display text of 1250.5 is "$1,250.50" and of 0.0 is "$0.00".
TEST_F(ContractEntryGrids, InvoiceAmountsShowAsMoney)
{
    open();
    show(contractID);
    selectTab(T::TabBilling);
    ferrow::FlexGrid* g = grid("vsfgBilling");
    const int r = rowOf(g, "inv1");
    EXPECT_EQ(g->colFormat(2), "$#,##0.00");
    EXPECT_EQ(g->colFormat(3), "$#,##0.00");
    EXPECT_EQ(g->cellDisplayText(r, 2), "$1,250.50");
    EXPECT_EQ(g->cellDisplayText(r, 3), "$0.00");
}

TEST_F(ContractEntryGrids, OnlyAnOpenHighIssueIsRed)
{
    open();
    show(contractID);
    selectTab(T::TabIssues);
    ferrow::FlexGrid* g = grid("vsfgIssue");
    const QColor red(255, 0, 0);
    for (const char* key : {"i1", "i2", "i3"}) {
        SCOPED_TRACE(key);
        const int r = rowOf(g, key);
        const bool expectRed = QString(key) == "i1";   // "High"/"Open"; "high"/"Open" and "High"/"Closed" are not
        // Every cell of the row is checked, so a row only partly coloured fails.
        for (int col = 0; col < g->cols(); ++col)
            EXPECT_EQ(g->cellBackColor(r, col) == red, expectRed) << "column " << col;
    }
}

// With no contract on screen, each grid still gets its captions and fixed width but holds only the
// header row, and nothing is said.
TEST_F(ContractEntryGrids, WithoutAContractEveryGridHoldsItsHeaderAlone)
{
    open();
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.grid);
        selectTab(c.tab);
        ferrow::FlexGrid* g = grid(c.grid);
        EXPECT_EQ(g->rows(), 1);
        EXPECT_EQ(header(g), c.captions);
        if (c.fixedCol >= 0)
            EXPECT_EQ(g->colWidth(c.fixedCol), c.fixedWidth);
    }
    EXPECT_TRUE(messages.empty());
}

// Issue filters combine status, priority, category and two optional date ranges. The driver and
// accident checkboxes reload their grids when clicked.
TEST_F(ContractEntryGrids, FiltersSelectTheRows)
{
    open();
    show(contractID);
    struct IssueCase {
        const char* what;
        const char* status;
        const char* priority;
        const char* category;
        QDate dateFrom, dateTo, dueFrom, dueTo;   // a range applies when its start is valid
        QStringList expected;
    };
    // An invalid QDate. A range whose start is this date is never turned on.
    const QDate none;
    // A range that starts after it ends selects nothing. The due range 12/15 to 12/15 keeps both
    // issues due that day, so both ends count. With both ranges, i3 drops out because it has no
    // IssueDate.
    const IssueCase issues[] = {
        {"no filter", "", "", "", none, none, none, none, {"i2", "i3", "i1"}},
        {"status", "Open", "", "", none, none, none, none, {"i3", "i1"}},
        {"status and priority", "Closed", "High", "", none, none, none, none, {"i2"}},
        {"category", "", "", "Vehicle", none, none, none, none, {"i3", "i1"}},
        {"one issue day", "", "", "", QDate(2010, 12, 1), QDate(2010, 12, 1), none, none, {"i1"}},
        {"start after end", "", "", "", QDate(2010, 12, 2), QDate(2010, 11, 1), none, none, {}},
        {"due day, ends inclusive", "", "", "", none, none, QDate(2010, 12, 15), QDate(2010, 12, 15), {"i3", "i1"}},
        {"both ranges", "", "", "", QDate(2010, 11, 1), QDate(2010, 12, 31), QDate(2010, 12, 15), QDate(2010, 12, 15),
         {"i1"}},
    };
    selectTab(T::TabIssues);
    for (const IssueCase& c : issues) {
        SCOPED_TRACE(c.what);
        // Clear runs first, so the filters of one case never carry over to the next.
        testing_support::click(form.get(), "btnFilterClear");
        // An empty string leaves the combo as Clear set it.
        if (*c.status)
            testing_support::pick(form.get(), "cmbFilterStatus", c.status);
        if (*c.priority)
            testing_support::pick(form.get(), "cmbFilterPriority", c.priority);
        if (*c.category)
            testing_support::pick(form.get(), "cmbFilterCategory", c.category);
        if (c.dateFrom.isValid()) {
            w<QCheckBox>("chkFilterDate")->setChecked(true);
            w<QDateEdit>("dtFilterDateStart")->setDate(c.dateFrom);
            w<QDateEdit>("dtFilterDateEnd")->setDate(c.dateTo);
        }
        if (c.dueFrom.isValid()) {
            w<QCheckBox>("chkFilterDue")->setChecked(true);
            w<QDateEdit>("dtFilterDueStart")->setDate(c.dueFrom);
            w<QDateEdit>("dtFilterDueEnd")->setDate(c.dueTo);
        }
        // A filter takes effect on Find, not when it is chosen.
        testing_support::click(form.get(), "btnFilterFind");
        EXPECT_EQ(column(grid("vsfgIssue"), 0), ids(c.expected));
    }

    struct CheckCase {
        const char* what;
        int tab;
        const char* grid;
        QList<QPair<const char*, bool>> boxes;
        QStringList expected;
    };
    const CheckCase checks[] = {
        {"drivers: active only (the default)", T::TabDrivers, "vsfgDriver", {}, {"d3", "d1"}},
        {"drivers: everyone", T::TabDrivers, "vsfgDriver", {{"chkDriverActive", false}}, {"d2", "d3", "d4", "d1"}},
        {"drivers: CDL of all", T::TabDrivers, "vsfgDriver", {{"chkDriverActive", false}, {"chkCDLOnly", true}},
         {"d4", "d1"}},
        {"drivers: active CDL", T::TabDrivers, "vsfgDriver", {{"chkDriverActive", true}, {"chkCDLOnly", true}}, {"d1"}},
        {"accidents: recordable only (the default)", T::TabAccidents, "vsfgAccident", {}, {"a3", "a1"}},
        {"accidents: every one", T::TabAccidents, "vsfgAccident", {{"chkRecordable", false}}, {"a3", "a2", "a1"}},
    };
    for (const CheckCase& c : checks) {
        SCOPED_TRACE(c.what);
        // A new form per case starts every checkbox at its default, so each case states only the
        // boxes it changes.
        open();
        show(contractID);
        selectTab(c.tab);
        for (const auto& [box, on] : c.boxes)
            if (w<QCheckBox>(box)->isChecked() != on)
                w<QCheckBox>(box)->click();   // each click reloads the grid at once
        EXPECT_EQ(column(grid(c.grid), 0), ids(c.expected));
    }
    // A terminated driver's date shows once he is listed; a working driver's never does.
    open();
    show(contractID);
    selectTab(T::TabDrivers);
    // Switches active-only off, so terminated drivers are listed too.
    w<QCheckBox>("chkDriverActive")->click();
    ferrow::FlexGrid* drivers = grid("vsfgDriver");
    // Column 15 is Term Date. It shows for terminated d2 but not for d1, which has a TermDate
    // while still working.
    EXPECT_EQ(drivers->textMatrix(rowOf(drivers, "d2"), 15), "3/1/2010");
    EXPECT_EQ(drivers->textMatrix(rowOf(drivers, "d1"), 15), "");
}

// New takes the contract off screen. It leaves every grid with no rows and no columns, clears the
// ID and pickers, and sets the contract date to today, while the filter settings stay as the user
// set them.
TEST_F(ContractEntryGrids, NewEmptiesEveryGridButKeepsTheFilters)
{
    open();
    show(contractID);
    // Every tab is visited first so that every grid holds rows before New.
    for (const GridCase& c : gridCases())
        selectTab(c.tab);
    testing_support::pick(form.get(), "cmbFilterStatus", "Open");
    w<QCheckBox>("chkFilterDate")->setChecked(true);
    w<QCheckBox>("chkDriverActive")->setChecked(false);
    testing_support::click(form.get(), "btnNew");

    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.grid);
        // Zero rows and zero columns, not even a header, unlike the header-only state of an
        // unsaved form.
        EXPECT_EQ(grid(c.grid)->rows(), 0);
        EXPECT_EQ(grid(c.grid)->cols(), 0);
    }
    EXPECT_TRUE(lblID().isEmpty());
    EXPECT_EQ(w<QComboBox>("cmbContract")->currentIndex(), -1);
    EXPECT_EQ(w<QComboBox>("cmbCustomer")->currentIndex(), -1);
    EXPECT_EQ(w<QDateEdit>("dtContractDate")->date(), ferrow::clock().today());
    EXPECT_EQ(w<QComboBox>("cmbFilterStatus")->currentText(), "Open");
    EXPECT_TRUE(w<QCheckBox>("chkFilterDate")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkDriverActive")->isChecked());
    // A tab selected now shows its header alone.
    selectTab(T::TabVehicles);
    selectTab(T::TabNotes);
    EXPECT_EQ(grid("vsfgNotes")->rows(), 1);
}

// The Notes grid is read again on each tab selection. A note inserted while the tab is shown
// appears after leaving the tab and returning, last in the grid because its date is the latest.
TEST_F(ContractEntryGrids, SelectingATabShowsWhatTheDatabaseHoldsNow)
{
    open();
    show(contractID);
    selectTab(T::TabNotes);
    // Header plus n1 and n2.
    EXPECT_EQ(grid("vsfgNotes")->rows(), 3);
    const qint64 added = insert("ContractNote", {{"ContractID", contractID}, {"NoteDate", QDate(2011, 1, 1)}});
    selectTab(T::TabClientInfo);
    selectTab(T::TabNotes);
    EXPECT_EQ(column(grid("vsfgNotes"), 0).last(), QString::number(added));
}

// The description box follows the current Issues row. It shows i1's text, is emptied for i2, which
// has none, and is also emptied on the header row 0.
TEST_F(ContractEntryGrids, TheSelectedIssueShowsItsDescription)
{
    open();
    show(contractID);
    selectTab(T::TabIssues);
    ferrow::FlexGrid* g = grid("vsfgIssue");
    auto* box = w<QPlainTextEdit>("txtIssueDescription");
    g->setRow(rowOf(g, "i1"));
    EXPECT_EQ(box->toPlainText(), "brakes");
    g->setRow(rowOf(g, "i2"));
    EXPECT_EQ(box->toPlainText(), "");
    g->setRow(rowOf(g, "i1"));
    g->setRow(0);
    EXPECT_EQ(box->toPlainText(), "");
}

} // namespace
} // namespace contract_entry_test
