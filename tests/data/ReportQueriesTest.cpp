/*
 * Each report SQL builder is run on a TestDb and its rows are compared as text. The tests cover
 * the employee time report's period and order, the contract reports' header-only row and their
 * agreement with the workspace lists, sort orders, invoice and contact line order, and billing
 * report rows kept per user, including after a schema upgrade. rows() turns a query into "a|b|c"
 * strings so that expectations spell out whole rows. contract() makes a customer and contract
 * whose name, website and city the report headers repeat.
 */
#include "data/Billing.h"
#include "data/ContractRecords.h"
#include "data/ContractReports.h"
#include "data/Reports.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using testing_support::TestDb;

// Defined inside Qt's namespace so gtest finds it by argument-dependent lookup for QStringList,
// and a failing comparison prints one row a line.
QT_BEGIN_NAMESPACE
// Readable failures: a list of rows prints one row a line.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "\n  " << list.join("\n  ").toStdString();
}
QT_END_NAMESPACE
namespace rq = data::reports;

namespace {

class ReportQueries : public ::testing::Test {
protected:
    db::Database& d() { return t.db(); }
    qint64 add(const QString& table, const db::Fields& fields) { return db::insertRecord(d(), table, fields); }

    // Each row as the named columns' texts joined by "|".
    QStringList rows(const db::Sql& sql, const QStringList& columns)
    {
        // Cells are read by column name. NULL prints as "NULL", so it stays distinct from empty
        // text, and every other value goes through db::toText, which prints 1.5 hours as "1.5" and
        // 2 hours as "2".
        QStringList out;
        QSqlQuery q = d().query(sql);
        while (q.next()) {
            QStringList cells;
            for (const QString& c : columns) {
                const QVariant v = q.value(c);
                cells << (v.isNull() ? QString("NULL") : db::toText(v));
            }
            out << cells.join('|');
        }
        return out;
    }

    // The contract's BillTo is the client name plus " Billing" and its city is fixed; the invoice
    // and header-row expectations depend on these values.
    qint64 contract(const QString& client)
    {
        const qint64 customer = add("Customer", {{"Name", client}, {"Website", "www.example.com"}});
        return add("ServiceContract", {{"CustomerID", customer}, {"BillTo", client + " Billing"}, {"City", "Akron"}});
    }

    TestDb t;
};

} // namespace

// A contact at midnight of the first day belongs to the period, as does one in the last
// second of the last day; time entries count for every day of the period; descriptions are
// printed whole; a 90-minute contact is 1.5 hours.
TEST_F(ReportQueries, EmployeeTimeReportTakesWholeDaysAndWholeDescriptions)
{
    const qint64 ann = add("Employee", {{"LastName", "Lee"}, {"FirstName", "Ann"}});
    const qint64 bob = add("Employee", {{"LastName", "Moss"}, {"FirstName", "Bob"}});
    const qint64 office = add("EmployeeTimeType", {{"Name", "Office"}});
    const qint64 c = contract("Acme Freight");
    const QString longText = "Prepared the quarterly audit binder for the fleet, all forty-two units";
    // EndTime is start plus minutes × 60 seconds, so the 90-minute contact spans 5400 seconds and
    // is expected to show as 1.5 hours.
    auto contact = [&](qint64 emp, const QDateTime& start, int minutes, const QString& desc) {
        return add("CustomerContact", {{"EmployeeID", emp},
                                       {"ContractID", c},
                                       {"StartTime", start},
                                       {"EndTime", start.addSecs(minutes * 60)},
                                       {"ShortDescription", desc}});
    };
    auto entry = [&](qint64 emp, const QDate& day, double hours, const QString& desc) {
        return add(
            "EmployeeTime",
            {{"EmployeeID", emp}, {"TranDate", day}, {"Hours", hours}, {"TypeID", office}, {"Description", desc}});
    };
    // A three-day period. The contacts at midnight of the first day and at 23:59:59 of the last
    // day fall inside; those at the next midnight and one second before the period do not.
    const QDate first(2010, 12, 1), last(2010, 12, 3);
    contact(ann, QDateTime(first, QTime(0, 0)), 90, "Midnight call");
    contact(ann, QDateTime(last, QTime(23, 59, 59)), 30, "Late call");
    contact(ann, QDateTime(last.addDays(1), QTime(0, 0)), 30, "Day after");
    contact(ann, QDateTime(first.addDays(-1), QTime(23, 59, 59)), 30, "Day before");
    contact(bob, QDateTime(first, QTime(0, 0)), 60, "Bob's call");
    // Time entries have only a date. The first and last days count, and the day after does not.
    entry(ann, first, 2, longText);
    entry(ann, last, 1.25, "Filing");
    entry(ann, last.addDays(1), 4, "Outside");
    entry(bob, last, 3, "Bob's entry");

    const QStringList cols = {"TranType", "Hours", "EmployeeName", "TypeContract", "Description"};
    // Contacts show "client - contract ID" in TypeContract, while time entries show their time
    // type's name there.
    const QString acme = QStringLiteral("Acme Freight - %1").arg(c);
    // At the same moment a contact comes before a time entry.
    const QStringList annRows = {
        "Contract|1.5|Lee, Ann|" + acme + "|Midnight call",
        "Time|2|Lee, Ann|Office|" + longText,
        "Time|1.25|Lee, Ann|Office|Filing",
        "Contract|0.5|Lee, Ann|" + acme + "|Late call",
    };
    // Ann's ID with her name limits the rows to her. The rows run in time order, with the midnight
    // contact before the same day's time entry.
    EXPECT_EQ(rows(rq::employeeTimeReport(first, last, ann, "Lee, Ann", d().dialect()), cols), annRows);

    // Everyone, chosen by the list's first entry or by no ID: Lee before Moss.
    const QStringList everyone =
        annRows + QStringList{"Contract|1|Moss, Bob|" + acme + "|Bob's call", "Time|3|Moss, Bob|Office|Bob's entry"};
    // Ann's ID paired with kAllEmployees still gives everyone, so the name decides. An ID of 0
    // with a null name gives the same rows.
    EXPECT_EQ(rows(rq::employeeTimeReport(first, last, ann, rq::kAllEmployees, d().dialect()), cols), everyone);
    EXPECT_EQ(rows(rq::employeeTimeReport(first, last, 0, QString(), d().dialect()), cols), everyone);
}

// A contract without records of a kind gives one row, its own header; a contract that does
// not exist gives none.
TEST_F(ReportQueries, AContractWithoutRecordsGivesItsHeaderRowOnly)
{
    const qint64 c = contract("Empty Lot Haulers");
    for (auto report : {rq::contractVehicleReport, rq::contractDriverReport, rq::contractAccidentReport,
                        rq::contractInspectionsReport, rq::contractDrugTestsReport, rq::contractRegistrationDocsReport,
                        rq::contractSafetyScoresReport, rq::contractContactsReport, rq::contractNotesReport,
                        rq::contractIssuesReport}) {
        // Each report's one row is the contract header with ID NULL. A contract ID that no
        // contract has yields no rows at all.
        EXPECT_EQ(rows(report(c, d().dialect()), {"ContractID", "Name", "Website", "City", "ID"}),
                  QStringList{QStringLiteral("%1|Empty Lot Haulers|www.example.com|Akron|NULL").arg(c)});
        EXPECT_TRUE(rows(report(c + 1000, d().dialect()), {"ID"}).isEmpty());
    }
}

// A contract report lists exactly the records the workspace lists of that kind.
TEST_F(ReportQueries, ContractReportsListTheRecordsTheWorkspaceLists)
{
    const qint64 c = contract("Acme Freight");
    const qint64 other = contract("Other Co");
    const struct {
        data::RecordList list;
        db::Sql (*report)(qint64, const db::Dialect&);
    } cases[] = {
        {data::RecordList::Vehicles, rq::contractVehicleReport},
        {data::RecordList::Drivers, rq::contractDriverReport},
        {data::RecordList::Accidents, rq::contractAccidentReport},
        {data::RecordList::Inspections, rq::contractInspectionsReport},
        {data::RecordList::DrugTests, rq::contractDrugTestsReport},
        {data::RecordList::RegDocs, rq::contractRegistrationDocsReport},
        {data::RecordList::SafetyScores, rq::contractSafetyScoresReport},
        {data::RecordList::Contacts, rq::contractContactsReport},
        {data::RecordList::Notes, rq::contractNotesReport},
        {data::RecordList::Issues, rq::contractIssuesReport},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(data::recordTable(k.list).toStdString());
        // Two rows go to the tested contract and one to the other, so both queries must list
        // exactly 2 IDs.
        for (qint64 owner : {c, c, other})
            add(data::recordTable(k.list), {{"ContractID", owner}});
        // The workspace list runs with an empty filter. Both lists are sorted before comparing,
        // because this test checks which records appear, not their order.
        QStringList listed = rows(data::recordListQuery(k.list, c, {}, d().dialect()), {"ID"});
        QStringList reported = rows(k.report(c, d().dialect()), {"ID"});
        listed.sort();
        reported.sort();
        EXPECT_EQ(reported, listed);
        EXPECT_EQ(listed.size(), 2);
    }
}

TEST_F(ReportQueries, ContractRecordsComeInTheReportsOrder)
{
    const qint64 c = contract("Acme Freight");
    const qint64 other = contract("Other Co");
    // As text ignoring case, "10" sorts before "9" because '1' comes before '9', and "A-1" before
    // "b-2". The other contract's vehicle must not appear.
    for (const QString& unit : {"9", "10", "b-2", "A-1"})
        add("Vehicle", {{"ContractID", c}, {"Unit", unit}});
    add("Vehicle", {{"ContractID", other}, {"Unit", "1"}});
    // Units compare as text, without regard to case.
    EXPECT_EQ(rows(rq::contractVehicleReport(c, d().dialect()), {"Unit"}), QStringList({"10", "9", "A-1", "b-2"}));

    // The expected order is the newest inspection date first, then driver name ignoring case, so
    // "adams, Jo" comes ahead of "Young, Al" on the shared date.
    const qint64 dayOne =
        add("RoadsideInspection",
            {{"ContractID", c}, {"InspectionDate", QDate(2010, 3, 4)}, {"DriverName", "Smith, John"}});
    const qint64 dayTwoB = add("RoadsideInspection",
                               {{"ContractID", c}, {"InspectionDate", QDate(2010, 3, 5)}, {"DriverName", "Young, Al"}});
    const qint64 dayTwoA = add("RoadsideInspection",
                               {{"ContractID", c}, {"InspectionDate", QDate(2010, 3, 5)}, {"DriverName", "adams, Jo"}});
    EXPECT_EQ(rows(rq::contractInspectionsReport(c, d().dialect()), {"ID"}),
              QStringList({QString::number(dayTwoA), QString::number(dayTwoB), QString::number(dayOne)}));

    // One row per task line, newest contact first; a contact without lines still shows.
    const qint64 older =
        add("CustomerContact", {{"ContractID", c}, {"StartTime", QDateTime(QDate(2010, 1, 5), QTime(9, 0))}});
    const qint64 newer =
        add("CustomerContact", {{"ContractID", c}, {"StartTime", QDateTime(QDate(2010, 2, 5), QTime(9, 0))}});
    add("CustomerContactTask", {{"ContactID", older}, {"Qty", 2}, {"ItemDesc", "first"}});
    add("CustomerContactTask", {{"ContactID", older}, {"Qty", 1}, {"ItemDesc", "second"}});
    // The newer contact has no lines and shows once with ItemDesc NULL. The older contact's lines
    // come in the order they were added, not by Qty.
    EXPECT_EQ(rows(rq::contractContactsReport(c, d().dialect()), {"ID", "ItemDesc"}),
              QStringList({QStringLiteral("%1|NULL").arg(newer), QStringLiteral("%1|first").arg(older),
                           QStringLiteral("%1|second").arg(older)}));
}

TEST_F(ReportQueries, InvoiceAndContactDetailKeepTheirLineOrder)
{
    const qint64 c = contract("Acme Freight");
    const qint64 inv = add("Invoice", {{"ContractID", c}, {"InvoiceDate", QDate(2010, 12, 1)}, {"Total", 30.0}});
    // Row 2 is added before Row 1, and the report must list them by Row. BillTo comes from the
    // contract.
    add("InvoiceItems", {{"InvoiceID", inv}, {"Row", 2}, {"Description", "second"}});
    add("InvoiceItems", {{"InvoiceID", inv}, {"Row", 1}, {"Description", "first"}});
    EXPECT_EQ(rows(rq::invoiceReport(inv), {"BillTo", "Description"}),
              QStringList({"Acme Freight Billing|first", "Acme Freight Billing|second"}));
    const qint64 bare = add("Invoice", {{"ContractID", c}});
    // An invoice with no items still gives one row, with Row NULL.
    EXPECT_EQ(rows(rq::invoiceReport(bare), {"ID", "Row"}), QStringList{QStringLiteral("%1|NULL").arg(bare)});

    const qint64 contact = add("CustomerContact", {{"ContractID", c}});
    const qint64 audit = add("ContactTaskType", {{"Name", "audit"}});
    const qint64 call = add("ContactTaskType", {{"Name", "Call"}});
    add("CustomerContactTask", {{"ContactID", contact}, {"TaskID", call}, {"Category", "B"}, {"ItemDesc", "x"}});
    add("CustomerContactTask", {{"ContactID", contact}, {"TaskID", audit}, {"Category", "Z"}, {"ItemDesc", "y"}});
    // TaskID 9999 matches no task type, so its TaskName is NULL and it sorts first. Then comes the
    // name ignoring case, then the category ignoring case, which puts "a" before "B".
    add("CustomerContactTask", {{"ContactID", contact}, {"TaskID", 9999}, {"Category", "Q"}, {"ItemDesc", "z"}});
    add("CustomerContactTask", {{"ContactID", contact}, {"TaskID", call}, {"Category", "a"}, {"ItemDesc", "w"}});
    // A line whose task type has no name comes first; names and categories ignore case.
    EXPECT_EQ(
        rows(rq::contactDetailReport(contact, d().dialect()), {"TaskName", "Category", "Name"}),
        QStringList({"NULL|Q|Acme Freight", "audit|Z|Acme Freight", "Call|a|Acme Freight", "Call|B|Acme Freight"}));
}

// Two users printing the billing list at once: each replaces and reads only their own rows.
TEST_F(ReportQueries, BillingReportRowsBelongToTheUserWhoPrints)
{
    // Builds a full billing line in which only the description and amount vary.
    auto line = [](const QString& desc, double amount) {
        data::billing::Line l;
        l.itemType = "Contract";
        l.customerID = 1;
        l.customerName = "Acme";
        l.contractID = 7;
        l.description = desc;
        l.qty = 1;
        l.priceEach = l.priceExt = amount;
        l.billPeriod = "2010-12";
        return l;
    };
    data::billing::writeReportRows(d(), 1, {line("first of 1", 10), line("second of 1", 20)});
    data::billing::writeReportRows(d(), 2, {line("only of 2", 30)});
    // User 1's second write replaces only user 1's earlier two rows; user 2's row is untouched.
    data::billing::writeReportRows(d(), 1, {line("again of 1", 40)});

    // ItemID was never set on the line, so it reads back as NULL.
    EXPECT_EQ(rows(rq::billingReport(1), {"Description", "PriceExt", "ItemID"}), QStringList{"again of 1|40|NULL"});
    EXPECT_EQ(rows(rq::billingReport(2), {"Description"}), QStringList{"only of 2"});

    // The field-definition lines describe the columns the report reads, not the owner column.
    QSqlQuery q = d().query(rq::billingReport(1));
    EXPECT_EQ(
        rq::fieldDefinitions(q.record(), "tmpBillingReport"),
        QStringList({"ID\tInteger\t4", "ItemType\tText\t100", "CustomerID\tInteger\t4", "CustomerName\tText\t250",
                     "ContractID\tInteger\t4", "Description\tText\t0", "Qty\tNumber\t8", "PriceEach\tNumber\t8",
                     "PriceExt\tNumber\t8", "BillPeriod\tText\t50", "ItemID\tInteger\t4", "QBItemName\tText\t100"}));
}

TEST_F(ReportQueries, AnOlderDatabaseGetsTheBillingRowsOwner)
{
    // The index is dropped before its column. The version is then set one lower, so
    // createOrUpgrade treats the database as older and is expected to report Upgraded.
    t.ownerDb().exec("DROP INDEX IX_tmpBillingReport_UserID");
    t.ownerDb().exec("ALTER TABLE tmpBillingReport DROP COLUMN UserID");
    t.ownerDb().exec("UPDATE SchemaVersion SET Version = ?", {db::schema::kSchemaVersion - 1});
    EXPECT_EQ(db::schema::createOrUpgrade(t.ownerDb()), db::schema::UpgradeResult::Upgraded);
    data::billing::Line l;
    l.description = "after the upgrade";
    // Writing and reading rows for user 3 works again only if the upgrade restored the owner
    // column.
    data::billing::writeReportRows(d(), 3, {l});
    EXPECT_EQ(rows(rq::billingReport(3), {"Description"}), QStringList{"after the upgrade"});
}
