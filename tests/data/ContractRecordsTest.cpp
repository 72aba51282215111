// The twelve record lists of a contract: which rows, in which order, with which filters, and
// how NULLs and look-ups show; and the row set a report selects its own columns over.
#include "data/ContractRecords.h"
#include "db/Record.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QMap>
#include <gtest/gtest.h>

using data::RecordList;
using testing_support::TestDb;

namespace {

// Short form for the many dates in SetUp.
QDate d(int y, int m, int day) { return QDate(y, m, day); }

// gtest constructs this fixture anew for each test, so SetUp runs before every one.
class ContractRecords : public ::testing::Test {
protected:
    // One contract with a few records of every kind, made so that the order, the ties, the
    // joins and the NULL rules show; keys name the records ("v1", "i2", ...).
    void SetUp() override
    {
        auto& db = t.db();
        // Named as the employee of contact k1, whose employee column shows "Mann, Mia".
        manager = db::insertRecord(db, "Employee", {{"LastName", "Mann"}, {"FirstName", "Mia"}});
        contractID = db::insertRecord(db, "ServiceContract", {{"Status", "Active"}});
        // A second contract; its vehicle "elsewhere" must appear in no list read for contractID.
        const qint64 other = db::insertRecord(db, "ServiceContract", {{"Status", "Active"}});
        // Puts ContractID first in the field list, which is taken by value so the caller's list is
        // not changed, and records the new row's ID under its key for ids().
        auto rec = [&](const char* key, const QString& table, db::Fields f) {
            f.prepend({"ContractID", contractID});
            keys[key] = db::insertRecord(db, table, f);
        };

        rec("i1", "Issues", {{"Category", "Vehicle"}, {"IssueDate", d(2010, 12, 1)}, {"DueDate", d(2010, 12, 15)},
                             {"Status", "Open"}, {"Priority", "High"}, {"Description", "brakes"}});
        // The lowercase "accident" and "closed" show ordering and filtering without regard to
        // case; this issue also has no due date.
        rec("i2", "Issues", {{"Category", "accident"}, {"IssueDate", d(2010, 11, 1)}, {"Status", "closed"},
                             {"Priority", "High"}});
        // "high" in lower case still matches a High priority filter.
        rec("i3", "Issues", {{"Category", "Vehicle"}, {"DueDate", d(2010, 12, 15)}, {"Status", "Open"},
                             {"Priority", "high"}});
        rec("i4", "Issues", {{"Category", "Vehicle"}, {"DueDate", d(2010, 12, 15)}, {"Status", "Open"}});   // ties i3

        const qint64 tractor = db::insertRecord(db, "VehicleType", {{"Name", "Tractor"}});
        // v1 is out of service, so its NotInServiceDate shows; v2 has the same date but is in
        // service, so its cell stays empty.
        rec("v1", "Vehicle", {{"Unit", "T-2"}, {"TypeID", tractor}, {"NotInService", 1},
                              {"NotInServiceDate", d(2010, 5, 1)}, {"PAIDue", d(2011, 1, 31)},
                              {"EnteredBy", "ann"}, {"EnteredDate", QDateTime(d(2010, 1, 2), QTime(8, 0))}});
        // "t-10" sorts before "T-2" because units compare as text without regard to case, and '1'
        // comes before '2'. TypeID 999 has no VehicleType row, so its type shows empty.
        rec("v2", "Vehicle", {{"Unit", "t-10"}, {"TypeID", 999}, {"NotInService", 0},
                              {"NotInServiceDate", d(2010, 5, 1)}});
        // A NULL unit sorts first in this ascending list.
        rec("v3", "Vehicle", {{"Unit", QVariant()}});
        rec("v4", "Vehicle", {{"Unit", "T-2"}});   // ties v1
        db::insertRecord(db, "Vehicle", {{"ContractID", other}, {"Unit", "elsewhere"}});

        // Address2, Phone2 and Phone3 are left unset to show that every separator in the joined
        // cells is still written.
        rec("d1", "Driver", {{"LastName", "Smith"}, {"FirstName", "John"}, {"Address1", "1 Main"}, {"City", "Tulsa"},
                             {"State", "OK"}, {"Zip", "74101"}, {"Phone1", "555"}, {"CDL", 1}, {"Terminated", 0}});
        // A NULL CDL matches neither CDL filter and shows neither True nor False; this driver is
        // terminated, with a date the list shows.
        rec("d2", "Driver", {{"LastName", "adams"}, {"CDL", QVariant()}, {"Terminated", 1}, {"TermDate", d(2010, 3, 1)}});
        rec("d3", "Driver", {{"LastName", "Brown"}, {"CDL", 0}, {"Terminated", 0}});
        // Cole holds a CDL but is terminated, so only the CDL filter alone keeps him.
        rec("d4", "Driver", {{"LastName", "Cole"}, {"CDL", 1}, {"Terminated", 1}});

        // A NULL HazMatRelease shows empty, while a3's 0 shows False.
        rec("a1", "Accident", {{"AccidentDate", d(2010, 6, 15)}, {"Recordable", 1}, {"VehicleTowed", 1},
                               {"HazMatRelease", QVariant()}});
        rec("a2", "Accident", {{"AccidentDate", d(2010, 1, 1)}, {"Recordable", 0}});
        rec("a3", "Accident", {{"Recordable", 1}, {"HazMatRelease", 0}});

        rec("r1", "RoadsideInspection", {{"InspectionDate", d(2010, 3, 4)}, {"HaveCopy", 1}});
        // Has no inspection date, so it comes first in the ascending list.
        rec("r2", "RoadsideInspection", {});

        const qint64 random = db::insertRecord(db, "DrugAlcoholTestType", {{"Name", "Random"}});
        rec("t1", "DrugAlcoholTest", {{"TestDate", d(2010, 1, 1)}, {"TestTypeID", random}});
        rec("t2", "DrugAlcoholTest", {{"TestDate", d(2010, 6, 1)}, {"InvoiceID", 77}, {"Billable", 1}});
        rec("t3", "DrugAlcoholTest", {{"TestDate", d(2010, 3, 1)}});
        rec("t4", "DrugAlcoholTest", {});   // no date: last, newest first

        const qint64 titleType = db::insertRecord(db, "RegistrationDocType", {{"Name", "Title"}});
        const qint64 permitType = db::insertRecord(db, "RegistrationDocType", {{"Name", "permit"}});
        rec("g1", "RegistrationDoc", {{"TypeID", titleType}, {"ExpDate", d(2011, 5, 1)}});
        rec("g2", "RegistrationDoc", {{"TypeID", permitType}});
        // A document type with no row sorts first as an empty name, and "permit" comes before
        // "Title" without regard to case.
        rec("g3", "RegistrationDoc", {{"TypeID", 999}});

        // s1 has scores; s2 has none, so its score cells are empty.
        rec("s1", "SafetyScore", {{"ScoreDate", d(2010, 1, 31)}, {"Score1", 72.5}, {"Score8", 80}});
        rec("s2", "SafetyScore", {{"ScoreDate", d(2010, 1, 1)}});
        rec("s3", "SafetyScore", {{"ScoreDate", d(2010, 2, 1)}});

        const qint64 visit = db::insertRecord(db, "CustomerContactType", {{"Name", "Visit"}});
        const qint64 call = db::insertRecord(db, "CustomerContactType", {{"Name", "call"}});
        const QDateTime nine(d(2010, 1, 1), QTime(9, 0));
        rec("k1", "CustomerContact", {{"StartTime", nine}, {"EndTime", QDateTime(d(2010, 1, 1), QTime(10, 30))},
                                      {"ContactTypeID", visit}, {"EmployeeID", manager}, {"TravelTime", 1.5}});
        rec("k2", "CustomerContact", {{"StartTime", nine}, {"ContactTypeID", call}});
        rec("k3", "CustomerContact", {{"StartTime", QDateTime(d(2009, 12, 31), QTime(8, 0))}});

        rec("n1", "ContractNote", {{"NoteDate", d(2010, 2, 1)}, {"Note", "second"}});
        rec("n2", "ContractNote", {{"NoteDate", d(2010, 1, 1)}, {"Note", "first"}});

        rec("o1", "OnsiteContract", {{"ReportDate", d(2010, 5, 1)}, {"Notes", "b"}, {"ReportData", "{\\rtf1 big}"}});
        rec("o2", "OnsiteContract", {{"ReportDate", d(2010, 4, 1)}});

        // Stores Paid as 0.0 for inv1, while inv2 has no Paid value; the Invoices cases in the
        // cells test read both.
        rec("inv1", "Invoice", {{"InvoiceDate", d(2010, 1, 1)}, {"Total", 1250.5}, {"Paid", 0.0}});
        rec("inv2", "Invoice", {{"InvoiceDate", d(2010, 2, 1)}, {"Total", 10.0}, {"QBID", "TX-9"}});
    }

    // Turns keys into the ID strings the lists put in column 0; an unknown key becomes "0".
    QStringList ids(const QStringList& order)
    {
        QStringList out;
        for (const QString& k : order)
            out << QString::number(keys.value(k));
        return out;
    }
    // QStringList::value gives an empty string past a row's end, so a short row fails the
    // comparison instead of reading out of range.
    static QStringList column(const QList<QStringList>& rows, int col)
    {
        QStringList out;
        for (const QStringList& r : rows)
            out << r.value(col);
        return out;
    }
    // Reads one list of the fixture's contract; the default filter keeps every row, which the
    // order test relies on.
    QList<QStringList> read(RecordList list, const data::RecordFilter& f = {})
    {
        return data::readRecordList(list, contractID, f, t.db());
    }

    TestDb t;
    qint64 manager = 0;
    qint64 contractID = 0;
    QMap<QString, qint64> keys;
};

TEST_F(ContractRecords, EachListHoldsTheContractsRowsInItsOrder)
{
    struct Case {
        RecordList list;
        QStringList order;
    };
    // Names without regard to case, a missing value first when ascending and last when
    // descending; rows that tie in order of their IDs.
    const Case cases[] = {
        {RecordList::Issues, {"i2", "i3", "i4", "i1"}},
        {RecordList::Vehicles, {"v3", "v2", "v1", "v4"}},
        {RecordList::Drivers, {"d2", "d3", "d4", "d1"}},
        {RecordList::Accidents, {"a3", "a2", "a1"}},
        {RecordList::Inspections, {"r2", "r1"}},
        {RecordList::DrugTests, {"t2", "t3", "t1", "t4"}},
        {RecordList::RegDocs, {"g3", "g2", "g1"}},
        {RecordList::SafetyScores, {"s3", "s1", "s2"}},
        {RecordList::Contacts, {"k3", "k2", "k1"}},
        {RecordList::Notes, {"n2", "n1"}},
        {RecordList::OnsiteReports, {"o2", "o1"}},
        {RecordList::Invoices, {"inv2", "inv1"}},
    };
    for (const Case& c : cases) {
        // Names the failing list by its table.
        SCOPED_TRACE(data::recordTable(c.list).toStdString());
        const QList<QStringList> rows = read(c.list);
        // Column 0 of every row is the record's ID as text.
        EXPECT_EQ(column(rows, 0), ids(c.order));
        for (const QStringList& r : rows)
            EXPECT_EQ(r.size(), data::listColumns(c.list).size());
        // A report selecting its own columns over the row set gets the same rows in the same order.
        const data::RowSet set = data::recordRows(c.list, contractID, {}, t.db().dialect());
        // The report's select names its own column, here only the ID qualified with the table
        // name, and the row set supplies which rows and in what order.
        QSqlQuery q = t.db().query(set.select(data::recordTable(c.list) + ".ID"));
        QStringList reportIDs;
        while (q.next())
            reportIDs << db::toText(q.value(0));
        EXPECT_EQ(reportIDs, ids(c.order));
        // The table the workspace keeps names each row's record by its ID.
        const data::RecordTable table = data::readRecordTable(c.list, contractID, {}, t.db());
        QStringList tableIDs;
        for (int r = 0; r < table.rowCount(); ++r)
            tableIDs << QString::number(table.id(r));
        EXPECT_EQ(tableIDs, ids(c.order));
        // Asking for the row just past the last one gives 0 instead of failing.
        EXPECT_EQ(table.id(table.rowCount()), 0);
    }
    // A contract that does not exist gives an empty list, not an error.
    EXPECT_TRUE(data::readRecordList(RecordList::Vehicles, 424242, {}, t.db()).isEmpty());
    // Priority is at index 7 in the Issues list; an unknown column name gives -1.
    EXPECT_EQ(data::listColumn(RecordList::Issues, "Priority"), 7);
    EXPECT_EQ(data::listColumn(RecordList::Issues, "Nothing"), -1);
}

TEST_F(ContractRecords, FiltersNarrowTheirLists)
{
    using F = data::RecordFilter;
    // Builds a RecordFilter by running a setter on a default one, so each case states only the
    // fields it sets.
    auto filter = [](auto set) {
        F f;
        set(f);
        return f;
    };
    struct Case {
        const char* what;
        RecordList list;
        F filter;
        QStringList expected;
    };
    // Expected rows keep each list's own order. With status and priority set, i3's "high" matches
    // and i4 drops out for lacking a priority. An empty status is still a value to match, and no
    // issue has it. Date ranges include both ends, and a start after its end matches nothing. With
    // both ranges set, i2 drops out for lacking a due date and i3, i4 for lacking an issue date.
    // d2 and d4 are terminated, d2's NULL CDL counts as none, and driver filters change nothing on
    // other lists.
    const Case cases[] = {
        {"status, any case", RecordList::Issues, filter([](F& f) { f.issueStatus = "CLOSED"; }), {"i2"}},
        {"status and priority", RecordList::Issues,
         filter([](F& f) {
             f.issueStatus = "Open";
             f.issuePriority = "High";
         }),
         {"i3", "i1"}},
        {"category", RecordList::Issues, filter([](F& f) { f.issueCategory = "Vehicle"; }), {"i3", "i4", "i1"}},
        {"an empty name is a name", RecordList::Issues, filter([](F& f) { f.issueStatus = ""; }), {}},
        {"one issue day", RecordList::Issues,
         filter([](F& f) { f.issueDate = data::DateRange{d(2010, 12, 1), d(2010, 12, 1)}; }), {"i1"}},
        {"start after end", RecordList::Issues,
         filter([](F& f) { f.issueDate = data::DateRange{d(2010, 12, 2), d(2010, 11, 1)}; }), {}},
        {"due day, both ends included", RecordList::Issues,
         filter([](F& f) { f.dueDate = data::DateRange{d(2010, 12, 15), d(2010, 12, 15)}; }), {"i3", "i4", "i1"}},
        {"both ranges", RecordList::Issues,
         filter([](F& f) {
             f.issueDate = data::DateRange{d(2010, 11, 1), d(2010, 12, 31)};
             f.dueDate = data::DateRange{d(2010, 12, 15), d(2010, 12, 15)};
         }),
         {"i1"}},
        {"active drivers", RecordList::Drivers, filter([](F& f) { f.activeDriversOnly = true; }), {"d3", "d1"}},
        {"CDL drivers", RecordList::Drivers, filter([](F& f) { f.cdlOnly = true; }), {"d4", "d1"}},
        {"active CDL drivers", RecordList::Drivers,
         filter([](F& f) {
             f.activeDriversOnly = true;
             f.cdlOnly = true;
         }),
         {"d1"}},
        {"recordable accidents", RecordList::Accidents, filter([](F& f) { f.recordableOnly = true; }), {"a3", "a1"}},
        {"driver filters leave other lists alone", RecordList::Accidents,
         filter([](F& f) { f.activeDriversOnly = true; }), {"a3", "a2", "a1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(column(read(c.list, c.filter), 0), ids(c.expected));
    }
}

TEST_F(ContractRecords, CellsShowLookupsDatesFlagsAndNullsAsTheListsShowThem)
{
    struct Case {
        RecordList list;
        const char* key;
        int col;
        const char* text;
    };
    // Dates show as month/day/year, and date-times add seconds and AM/PM. A look-up whose row is
    // gone, a NULL flag and a NULL number show empty; flags show True or False.
    const Case cases[] = {
        {RecordList::Issues, "i1", 4, "12/1/2010"},
        {RecordList::Issues, "i3", 4, ""},                    // no issue date
        {RecordList::Issues, "i1", 9, " - "},                 // nobody entered it, no date
        {RecordList::Vehicles, "v1", 10, "Tractor"},
        {RecordList::Vehicles, "v2", 10, ""},                 // a type that is gone
        {RecordList::Vehicles, "v1", 12, "5/1/2010"},         // not in service since
        {RecordList::Vehicles, "v2", 12, ""},                 // in service: its old date is not shown
        {RecordList::Vehicles, "v1", 14, "ann - 1/2/2010 8:00:00 AM"},
        {RecordList::Vehicles, "v3", 1, ""},
        {RecordList::Drivers, "d1", 1, "Smith, John  "},      // every separator written
        {RecordList::Drivers, "d1", 2, "1 Main, , Tulsa, OK 74101"},
        {RecordList::Drivers, "d1", 3, "555//"},
        {RecordList::Drivers, "d1", 7, "True"},
        {RecordList::Drivers, "d3", 7, "False"},
        {RecordList::Drivers, "d2", 7, ""},                   // CDL not known
        {RecordList::Drivers, "d2", 15, "3/1/2010"},          // terminated: his date shows
        {RecordList::Drivers, "d1", 15, ""},
        {RecordList::Accidents, "a1", 7, "True"},
        {RecordList::Accidents, "a1", 8, ""},
        {RecordList::Accidents, "a3", 8, "False"},
        {RecordList::DrugTests, "t1", 3, "Random"},
        {RecordList::DrugTests, "t3", 3, ""},
        {RecordList::DrugTests, "t2", 6, "77"},
        {RecordList::RegDocs, "g1", 1, "Title"},
        {RecordList::RegDocs, "g3", 1, ""},
        {RecordList::SafetyScores, "s1", 2, "72.5"},
        {RecordList::SafetyScores, "s1", 9, "80"},
        {RecordList::SafetyScores, "s2", 2, ""},
        {RecordList::Contacts, "k1", 1, "Mann, Mia"},
        {RecordList::Contacts, "k2", 1, ""},                  // nobody
        {RecordList::Contacts, "k1", 2, "1/1/2010 9:00:00 AM"},
        {RecordList::Contacts, "k1", 4, "Visit"},
        {RecordList::Contacts, "k1", 5, "1.5"},
        {RecordList::OnsiteReports, "o1", 2, "b"},
        {RecordList::Invoices, "inv1", 2, "1250.5"},
        {RecordList::Invoices, "inv1", 4, ""},
        {RecordList::Invoices, "inv2", 3, ""},               // nothing paid is stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 column %3").arg(data::recordTable(c.list), c.key).arg(c.col).toStdString());
        const QString id = QString::number(keys.value(c.key));
        const QList<QStringList> rows = read(c.list);
        // Finds the row by the ID in column 0, so these cases do not depend on list order.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const QStringList& r) { return r[0] == id; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->at(c.col), QString::fromUtf8(c.text));
    }
}

TEST_F(ContractRecords, TheIssueFilterListsComeInTheirOrder)
{
    // Keeps only the display names, in list order.
    auto names = [](const data::LookupList& items) {
        QStringList out;
        for (const data::LookupItem& i : items)
            out << i.name;
        return out;
    };
    EXPECT_EQ(names(data::issueStatuses()), QStringList({"Closed", "Open"}));
    // Priorities come in severity order, not alphabetically.
    EXPECT_EQ(names(data::issuePriorities()), QStringList({"Low", "Medium", "High"}));
    EXPECT_EQ(names(data::issueCategories()).first(), "Accident");
}

} // namespace
