// The program's schema on both databases: every table and column, values kept exactly,
// the seed rows, creating and upgrading, and the demo firm.
// The demo loader lives in the admin tool, an executable; its source is compiled in here.
#include "Demo.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/InvoicedRuns.h"
#include "db/Schema.h"
#include "db/Values.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace db;
using testing_support::TestDb;

namespace {

int count(Database& d, const QString& sqlText, const QVariantList& params = {})
{
    return d.scalar(sqlText, params).toInt();
}

QStringList names(Database& d, const QString& sqlText)
{
    QStringList out;
    QSqlQuery q = d.query(sqlText);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Row counts of every table but the day list, to see that something changed nothing.
QMap<QString, int> tableCounts(Database& d)
{
    QMap<QString, int> out;
    for (const schema::Table& t : schema::tables())
        if (t.name != "DateRange")
            out.insert(t.name, count(d, "SELECT COUNT(*) FROM " + t.name));
    return out;
}

} // namespace

// Every column named by a bare name in a select list and an ORDER BY, so a name that is a
// keyword in either dialect fails here.
TEST(Schema, EveryTableHasEveryColumnUnderItsBareName)
{
    TestDb t;
    QSet<QString> seen;
    for (const schema::Table& table : schema::tables()) {
        SCOPED_TRACE(table.name.toStdString());
        EXPECT_FALSE(seen.contains(table.name.toLower())) << "table listed twice";
        seen.insert(table.name.toLower());
        QStringList cols;
        for (const schema::Column& c : table.columns)
            cols << c.name;
        if (table.hasId())
            cols << "RowVersion";
        QSqlQuery q = t.db().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(cols.join(", "), table.name));
        const QSqlRecord rec = q.record();
        ASSERT_EQ(rec.count(), cols.size());
        for (int i = 0; i < cols.size(); ++i)
            EXPECT_EQ(rec.fieldName(i).toLower(), cols.at(i).toLower());
    }
    for (const char* required : {"Employee", "Permission", "UserPermission", "EmployeeLoginLog", "DateRange",
                                 "CalendarItems", "Issuepriority", "AutomationServer_Alert", "QBInvoicesToBeDeleted",
                                 "tmpBilling", "tmpBillingReport", "OnsiteContractTemplate", "DocumentMap"})
        EXPECT_TRUE(seen.contains(QString(required).toLower())) << required;
}

TEST(Schema, RecordsKeepNullsDatesBitsMoneyAndAwkwardTextExactly)
{
    TestDb t;
    Database& d = t.db();
    const QString awkward = "O'Brien & \"Sons\" C:\\fleet\\ -- Zoë Ærø Łódź 東京";
    const QDateTime start(QDate(2026, 2, 27), QTime(23, 59, 59));
    const qint64 customer = insertRecord(d, "Customer", {{"Name", awkward}, {"InActive", 1},
                                                         {"Notes", awkward.repeated(300)}, {"TypeID", QVariant()}});
    const qint64 contract = insertRecord(d, "ServiceContract",
                                         {{"CustomerID", customer}, {"ContractDate", QDate(2024, 2, 29)},
                                          {"BillAmount", 1234.5678}, {"BillPeriodID", QVariant()}});
    const qint64 contact = insertRecord(d, "CustomerContact", {{"ContractID", contract}, {"StartTime", start},
                                                               {"EndTime", QVariant()}, {"TravelTime", 0.25}});
    const QByteArray bytes("\x00\xff'\"\\\n", 6);
    const qint64 doc = insertRecord(d, "Documents", {{"Name", awkward}, {"DocBlob", bytes}, {"DocSize", 6}});

    QSqlQuery q = d.query("SELECT C.Name, C.InActive, C.Notes, C.TypeID, C.IFTAApplicable, S.ContractDate, "
                          "S.BillAmount, S.BillPeriodID, S.Status, K.StartTime, K.EndTime, K.TravelTime "
                          "FROM Customer C JOIN ServiceContract S ON S.CustomerID = C.ID "
                          "JOIN CustomerContact K ON K.ContractID = S.ID WHERE K.ID = ?",
                          {contact});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), awkward);
    EXPECT_TRUE(toBit(q.value(1)));
    EXPECT_EQ(q.value(2).toString(), awkward.repeated(300));
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_FALSE(toBit(q.value(4))) << "a bit not written defaults to 0";
    EXPECT_FALSE(q.value(4).isNull());
    EXPECT_EQ(toDate(q.value(5)), QDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 1234.5678);
    EXPECT_TRUE(q.value(7).isNull());
    EXPECT_TRUE(q.value(8).isNull());
    EXPECT_EQ(toDateTime(q.value(9)), start);
    EXPECT_TRUE(q.value(10).isNull());
    EXPECT_DOUBLE_EQ(q.value(11).toDouble(), 0.25);
    EXPECT_EQ(d.scalar("SELECT DocBlob FROM Documents WHERE ID = ?", {doc}).toByteArray(), bytes);
    // The awkward text is found again by an equality test with a bound value.
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM Customer WHERE Name = ?", {awkward}), 1);
}

TEST(Schema, UniqueIndexesRefuseOnlyRealDuplicates)
{
    TestDb t;
    Database& d = t.db();
    struct Case {
        const char* what;
        QString first;
        QString second;
        bool refused;
    };
    const Case cases[] = {
        {"user names differing in case", "INSERT INTO Employee (Username) VALUES ('TBrandt')",
         "INSERT INTO Employee (Username) VALUES ('tbrandt')", true},
        {"two employees without a user name", "INSERT INTO Employee (Username) VALUES ('')",
         "INSERT INTO Employee (Username) VALUES ('')", false},
        {"two employees with a NULL user name", "INSERT INTO Employee (Username) VALUES (NULL)",
         "INSERT INTO Employee (Username) VALUES (NULL)", false},
        {"a client's second price for one task type", "INSERT INTO CustomerPricing (CustomerID, TaskID) VALUES (1, 4)",
         "INSERT INTO CustomerPricing (CustomerID, TaskID) VALUES (1, 4)", true},
        {"one permission granted twice", "INSERT INTO UserPermission (UserID, PermissionID) VALUES (3, 5)",
         "INSERT INTO UserPermission (UserID, PermissionID) VALUES (3, 5)", true},
        {"another user's template", "INSERT INTO OnsiteContractTemplate (UserID) VALUES (7)",
         "INSERT INTO OnsiteContractTemplate (UserID) VALUES (8)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tx(d);
        d.exec(c.first);
        bool refused = false;
        try {
            Transaction inner(d);
            d.exec(c.second);
            inner.commit();
        } catch (const DbError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        // Leave the database as it was for the next case.
    }
}

TEST(Schema, SeedSuppliesTheReferenceRowsOnceAndKeepsTheFirmsChanges)
{
    TestDb t;
    Database& d = t.ownerDb();

    const QStringList permissions = names(d, "SELECT Name FROM Permission ORDER BY ID");
    EXPECT_EQ(permissions.size(), 62);
    EXPECT_EQ(QSet<QString>(permissions.begin(), permissions.end()).size(), 62);
    for (const char* p : {"Company Info", "Drug & Alcohol Test Entry/Edit", "Report - Contract Drug & Alcohol Tests Report",
                          "Delete Invoice", "Document Removal", "Employee Time Manager", "Report - Invoice"})
        EXPECT_TRUE(permissions.contains(p)) << p;

    EXPECT_EQ(names(d, "SELECT Name FROM Issuepriority ORDER BY ID"), QStringList({"Low", "Medium", "High"}));
    EXPECT_EQ(names(d, "SELECT Name FROM EmployeeType ORDER BY Name"), QStringList({"Admin", "User"}));
    EXPECT_EQ(names(d, "SELECT Name FROM IssueStatus ORDER BY Name"), QStringList({"Closed", "Open"}));
    EXPECT_EQ(names(d, "SELECT Name FROM IssueCategory ORDER BY Name"),
              QStringList({"Accident", "Driver", "Drug & Alcohol Test", "Registration Document", "Roadside Inspection",
                           "Safety Score", "Vehicle"}));
    EXPECT_EQ(names(d, "SELECT Name FROM ServiceContractBillPeriod ORDER BY ID"),
              QStringList({"Monthly", "Quarterly", "Annually"}));
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM ServiceContractBillPeriod WHERE InvoiceDesc IS NULL OR InvoiceDesc = ''"), 0);
    EXPECT_TRUE(names(d, "SELECT Name FROM ServiceContractStatus").contains("Active"));
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM State"), 51);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM State WHERE State = ?", {"DC"}), 1);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM CalendarItems WHERE ID BETWEEN 1 AND 11"), 11);
    EXPECT_EQ(d.scalar("SELECT Name FROM CalendarItems WHERE ID = 4").toString(), "Employee Birthday");
    EXPECT_EQ(d.scalar("SELECT Name FROM ContactTaskType WHERE ID = 4").toString(), "Drug & Alcohol Test");
    EXPECT_GT(count(d, "SELECT COUNT(*) FROM DocumentCategory"), 3);
    EXPECT_GT(count(d, "SELECT COUNT(*) FROM AutomationServer_Alert"), 0);

    // One row per day, without gaps, over every date the firm may use.
    const int days = count(d, "SELECT COUNT(*) FROM DateRange");
    EXPECT_EQ(toDate(d.scalar("SELECT MIN(DateField) FROM DateRange")).daysTo(toDate(d.scalar("SELECT MAX(DateField) FROM DateRange"))) + 1,
              days);
    EXPECT_LE(toDate(d.scalar("SELECT MIN(DateField) FROM DateRange")), QDate(2000, 1, 1));
    EXPECT_GE(toDate(d.scalar("SELECT MAX(DateField) FROM DateRange")), QDate(2050, 12, 31));
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM DateRange WHERE DateField = ?", {QDate(2024, 2, 29)}), 1);

    // Rows added after the seed's fixed IDs get new IDs instead of colliding with them.
    const qint64 task = insertRecord(d, "ContactTaskType", {{"Name", "Safety Meeting"}});
    EXPECT_GT(task, 4);
    EXPECT_GT(insertRecord(d, "CalendarItems", {{"Name", "Extra"}}), 11);

    // A second seed adds only what is missing: a lost row comes back, a changed one stays.
    d.exec("DELETE FROM Permission WHERE Name = ?", {"Delete Invoice"});
    d.exec("DELETE FROM DateRange WHERE DateField = ?", {QDate(2026, 7, 4)});
    d.exec("UPDATE ContactTaskType SET BillableAmount = ? WHERE ID = 4", {72.5});
    const QMap<QString, int> before = tableCounts(d);
    schema::seed(d);
    schema::seed(d);
    QMap<QString, int> after = tableCounts(d);
    EXPECT_EQ(after["Permission"], before["Permission"] + 1);
    after["Permission"] -= 1;
    EXPECT_EQ(after, before);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM DateRange"), days);
    EXPECT_DOUBLE_EQ(d.scalar("SELECT BillableAmount FROM ContactTaskType WHERE ID = 4").toDouble(), 72.5);
}

TEST(Schema, CreateOrUpgradeLeavesCurrentAndNewerDatabasesAlone)
{
    TestDb t;
    Database& d = t.ownerDb();
    insertRecord(d, "Vehicle", {{"Unit", "101"}});
    const QMap<QString, int> before = tableCounts(d);
    EXPECT_EQ(schema::createOrUpgrade(d), schema::UpgradeResult::UpToDate);
    EXPECT_EQ(tableCounts(d), before);

    // A database written by a newer program: refused, and nothing is added to it.
    d.exec("DROP TABLE CalendarEvents");
    d.exec("UPDATE SchemaVersion SET Version = ?", {schema::kSchemaVersion + 1});
    EXPECT_THROW(schema::createOrUpgrade(d), DbError);
    EXPECT_EQ(schema::storedVersion(d), schema::kSchemaVersion + 1);
    EXPECT_THROW(d.query("SELECT COUNT(*) FROM CalendarEvents"), DbError);
}

TEST(Schema, UpgradeAddsWhatAnOlderDatabaseLacksAndKeepsItsRows)
{
    TestDb t;
    Database& d = t.ownerDb();
    const qint64 vehicle = insertRecord(d, "Vehicle", {{"Unit", "101"}, {"Make", "Mack"}});
    d.exec("DROP TABLE CalendarEvents");
    d.exec("DROP TABLE QBInvoicesToBeDeleted");
    d.exec("DROP INDEX IX_Vehicle_ContractID");
    d.exec("ALTER TABLE Vehicle DROP COLUMN GVWR");
    // The firm's own edits of reference rows: a state it never serves, a calendar kind and a
    // priority it does not use, a bill period under its own name.
    d.exec("DELETE FROM State WHERE State = ?", {"DC"});
    d.exec("DELETE FROM CalendarItems WHERE ID = ?", {8});
    d.exec("DELETE FROM Issuepriority WHERE Name = ?", {"High"});
    d.exec("UPDATE ServiceContractBillPeriod SET Name = ? WHERE Name = ?", {"Every Quarter", "Quarterly"});
    const QStringList references = {"State", "CalendarItems", "Issuepriority", "ServiceContractBillPeriod", "Permission"};
    QMap<QString, int> edited;
    for (const QString& table : references)
        edited.insert(table, count(d, "SELECT COUNT(*) FROM " + table));
    d.exec("UPDATE SchemaVersion SET Version = ?", {schema::kSchemaVersion - 1});

    EXPECT_NE(schema::createOrUpgrade(d), schema::UpgradeResult::UpToDate);
    EXPECT_EQ(schema::storedVersion(d), schema::kSchemaVersion);
    EXPECT_EQ(d.scalar("SELECT Make FROM Vehicle WHERE ID = ?", {vehicle}).toString(), "Mack");
    EXPECT_TRUE(d.scalar("SELECT GVWR FROM Vehicle WHERE ID = ?", {vehicle}).isNull());
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM CalendarEvents"), 0);
    EXPECT_GT(insertRecord(d, "CalendarEvents", {{"Description", "Staff meeting"}}), 0);
    d.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) VALUES (?, ?)", {7, "1A-7"});
    // The firm's edits stay: nothing deleted comes back, nothing renamed comes back beside it.
    for (const QString& table : references)
        EXPECT_EQ(count(d, "SELECT COUNT(*) FROM " + table), edited.value(table)) << table.toStdString();
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM State WHERE State = ?", {"DC"}), 0);
    EXPECT_EQ(names(d, "SELECT Name FROM Issuepriority ORDER BY ID"), QStringList({"Low", "Medium"}));
    EXPECT_EQ(names(d, "SELECT Name FROM ServiceContractBillPeriod ORDER BY ID"),
              QStringList({"Monthly", "Every Quarter", "Annually"}));
    // The dropped index is back: dropping it again succeeds.
    EXPECT_NO_THROW(d.exec("DROP INDEX IX_Vehicle_ContractID"));
    EXPECT_EQ(schema::createOrUpgrade(d), schema::UpgradeResult::UpToDate);
}

// A database of version 8 kept its login log without the workstation of each attempt: the
// upgrade adds the column and keeps the rows, which belong to no workstation.
TEST(Schema, TheUpgradeToVersion9AddsTheLoginLogsWorkstation)
{
    TestDb t;
    Database& d = t.ownerDb();
    d.exec("ALTER TABLE EmployeeLoginLog DROP COLUMN Workstation");
    d.exec("UPDATE SchemaVersion SET Version = ?", {8});
    d.exec("INSERT INTO EmployeeLoginLog (UserID, EventTime, Event, UserName) VALUES (?, ?, ?, ?)",
           {0, QDateTime(QDate(2026, 1, 5), QTime(8, 0)), "Login", "admin"});
    EXPECT_EQ(schema::createOrUpgrade(d), schema::UpgradeResult::Upgraded);
    EXPECT_EQ(schema::storedVersion(d), schema::kSchemaVersion);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM EmployeeLoginLog WHERE UserName = ? AND Workstation IS NULL", {"admin"}), 1);
    d.exec("INSERT INTO EmployeeLoginLog (UserID, Event, Workstation) VALUES (?, ?, ?)", {0, "Login", "front-desk"});
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM EmployeeLoginLog WHERE Workstation = ?", {"front-desk"}), 1);
}

// What init reports: an empty database is created; one that holds tables but no version
// row yet (written before versions were kept) is upgraded, its rows kept.
TEST(Schema, ADatabaseWithTablesButNoVersionRowIsUpgradedNotCreated)
{
    TestDb empty(false);
    EXPECT_EQ(schema::createOrUpgrade(empty.db()), schema::UpgradeResult::Created);

    TestDb t;
    Database& d = t.ownerDb();
    const qint64 id = insertRecord(d, "Customer", {{"Name", "Acme"}});
    d.exec("DROP TABLE SchemaVersion");
    EXPECT_EQ(schema::storedVersion(d), 0);
    EXPECT_EQ(schema::createOrUpgrade(d), schema::UpgradeResult::Upgraded);
    EXPECT_EQ(schema::storedVersion(d), schema::kSchemaVersion);
    EXPECT_EQ(d.scalar("SELECT Name FROM Customer WHERE ID = ?", {id}).toString(), "Acme");
}

// A large firm's database as a restore or a bulk load leaves it: its tables' sizes known to
// PostgreSQL but no statistics of their columns, so the planner guesses that "Contract" is a
// rare item type. The upgrade analyses what it reads before it rebuilds every run of invoiced
// months (guessing, PostgreSQL looked each month up through the item type's index: ten minutes
// where seconds do), and tells the console how far the rebuild has come.
TEST(Schema, TheUpgradeOfALargeUnanalysedFirmAnalysesThenRebuildsEveryRun)
{
    TestDb t;
    Database& d = t.ownerDb();
    const Dialect& dialect = d.dialect();
    constexpr int kContracts = 12000, kMonths = 42;
    if (t.isPostgres())
        for (const char* table : {"InvoiceItems", "ServiceContract", "ContractInvoicedRun"})
            d.exec(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(table));
    const QString numbers = "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)";
    d.exec(numbers + " INSERT INTO ServiceContract (CustomerID, Status, ContractDate, BillPeriodID, BillAmount)"
                     " SELECT i, 'Active', " + dialect.makeDate("2010 + i % 5", "1 + i % 12", "1 + i % 28") +
               ", 1, 100 FROM n",
           {kContracts});
    // Every contract invoiced for its first 42 months, but every seventh has a gap at its 31st.
    const QString k0 = invoicedRuns::monthNumberSql(dialect, "sc.ContractDate");
    d.exec(numbers + " INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID)"
                     " SELECT sc.ID, sc.ID, 'Contract', " + invoicedRuns::periodKeySql(dialect, k0 + " + n.i - 1") +
               ", '' FROM ServiceContract sc, n WHERE sc.ID % 7 <> 0 OR n.i <> 31",
           {kMonths});
    const int lines = count(d, "SELECT COUNT(*) FROM InvoiceItems");
    EXPECT_GT(lines, 500000);
    // Runs an older program left wrong: each claims months that were never invoiced.
    d.exec("INSERT INTO ContractInvoicedRun (ContractID, FromMonth, ThruMonth) SELECT sc.ID, " + k0 + ", " + k0 +
           " + 100 FROM ServiceContract sc");
    d.exec("UPDATE SchemaVersion SET Version = ?", {5});
    if (t.isPostgres()) {
        // What a restore leaves: sizes, no statistics.
        d.exec("VACUUM InvoiceItems");
        d.exec("VACUUM ServiceContract");
        ASSERT_EQ(count(d, "SELECT COUNT(*) FROM pg_stats WHERE schemaname = current_schema() AND tablename = ?",
                        {"invoiceitems"}),
                  0);
    }

    QList<QPair<QString, qint64>> told;
    qint64 total = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(schema::createOrUpgrade(d,
                                      [&](const QString& line, qint64 done, qint64 of) {
                                          told.append({line, done});
                                          if (of > 0)
                                              total = of;
                                      }),
              schema::UpgradeResult::Upgraded);
    std::printf("upgrade of %d contracts and %d invoice lines: %lld ms\n", kContracts, lines,
                qlonglong(timer.elapsed()));

    if (t.isPostgres())
        EXPECT_GT(count(d, "SELECT COUNT(*) FROM pg_stats WHERE schemaname = current_schema() AND tablename = ?",
                        {"invoiceitems"}),
                  0);
    // Every run is the contract's invoiced months from its first, up to the first gap.
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM ContractInvoicedRun r JOIN ServiceContract sc ON sc.ID = r.ContractID"
                       " WHERE r.FromMonth = " + k0 + " AND r.ThruMonth = " + k0 +
                           " + CASE WHEN sc.ID % 7 = 0 THEN 29 ELSE 41 END"),
              kContracts);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM ContractInvoicedRun"), kContracts);
    // Told what it does, and the rebuild's contracts as they are done, up to all of them.
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.first().first.contains("from schema version 5 to")) << told.first().first.toStdString();
    EXPECT_EQ(total, kContracts);
    EXPECT_EQ(told.last().second, kContracts);
    EXPECT_EQ(told.last().first, QStringLiteral("Rebuilding the runs of invoiced months: %1 of %1 contracts").arg(kContracts));
    EXPECT_GE(told.size(), 10);
    for (qsizetype i = 1; i < told.size(); ++i)
        EXPECT_LE(told[i - 1].second, told[i].second) << i;
}

// A program of the older schema saves while the upgrade's transaction is open: the save waits
// for the upgrade, then finds the newer version and is refused; nothing of it lands in the
// upgraded database.
TEST(Schema, AChangeBegunDuringTheUpgradeWaitsForItAndIsRefused)
{
    TestDb t;
    const int older = schema::kSchemaVersion - 1;
    t.ownerDb().exec("UPDATE SchemaVersion SET Version = ?", {older});
    Database* upgrader = &t.ownerDb();
    std::atomic<bool> started{false};
    QString outcome;
    std::thread saver;
    auto saveDuringTheUpgrade = [&] {
        auto program = t.openSecond();
        program->requireSchemaVersion(older);
        started = true;
        try {
            Transaction tx(*program);
            insertRecord(*program, "Customer", {{"Name", "during the upgrade"}});
            tx.commit();
            outcome = "saved";
        } catch (const DbError& e) {
            outcome = e.message();
        }
    };
    // The console is told the upgrade has begun once its lock is held: the save starts then.
    EXPECT_EQ(schema::createOrUpgrade(*upgrader,
                                      [&](const QString&, qint64, qint64) {
                                          if (saver.joinable())
                                              return;
                                          saver = std::thread(saveDuringTheUpgrade);
                                          while (!started)
                                              QThread::yieldCurrentThread();
                                          QThread::msleep(150);   // into its wait, mostly
                                      }),
              schema::UpgradeResult::Upgraded);
    ASSERT_TRUE(saver.joinable());
    saver.join();
    EXPECT_TRUE(outcome.contains("upgraded for a newer version")) << outcome.toStdString();
    EXPECT_EQ(count(t.db(), "SELECT COUNT(*) FROM Customer WHERE Name = ?", {"during the upgrade"}), 0);
}

TEST(Demo, LoadsAWholeFirmOnceAndReloadsOnlyWhenForced)
{
    TestDb t;
    Database& d = t.db();
    // An administrator added before the demo keeps his login through a forced reload.
    insertRecord(d, "Employee", {{"FirstName", "System"}, {"LastName", "Administrator"}, {"Username", "admin"},
                                 {"Password", hashPassword("secret")}, {"UserTypeID", 1}});

    demo::loadDemo(d, false);
    const QMap<QString, int> loaded = tableCounts(d);
    for (const char* table : {"Company", "Customer", "CustomerPricing", "ServiceContract", "ServiceContractSpecialist",
                              "Vehicle", "Driver", "Accident", "RoadsideInspection", "DrugAlcoholTest",
                              "RegistrationDoc", "SafetyScore", "Issues", "ContractNote", "CustomerContact",
                              "CustomerContactTask", "Invoice", "InvoiceItems", "CalendarEvents", "EmployeeTime",
                              "EmployeeWorkNotes", "EmployeeTask", "OnsiteContract", "OnsiteContractTemplate",
                              "Documents", "DocumentMap", "CustomerType", "CustomerContactType", "DrugAlcoholTestType",
                              "RegistrationDocType", "VehicleType", "EmployeeTimeType", "UserPermission", "CalendarFilter"})
        EXPECT_GT(loaded.value(table), 0) << table;
    EXPECT_EQ(loaded.value("Company"), 1);
    EXPECT_GE(loaded.value("Employee"), 8);
    EXPECT_EQ(count(d, "SELECT COUNT(DISTINCT Status) FROM ServiceContract"), 2);
    EXPECT_EQ(count(d, "SELECT COUNT(DISTINCT BillPeriodID) FROM ServiceContract"), 3);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM ServiceContract WHERE ID NOT IN (SELECT ServiceContractID FROM ServiceContractSpecialist)"), 0);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM (SELECT DISTINCT Status, Priority FROM Issues) x"), 6);
    EXPECT_GT(count(d, "SELECT COUNT(*) FROM CustomerContactTask WHERE Complete = 1 AND InvoiceID IS NULL"), 0);
    EXPECT_GT(count(d, "SELECT COUNT(*) FROM CustomerContactTask WHERE InvoiceID IS NOT NULL"), 0);
    EXPECT_GT(count(d, "SELECT COUNT(*) FROM DrugAlcoholTest WHERE Billable = 1 AND InvoiceID IS NULL"), 0);
    // A billed test is named by its invoice line, as the billing list looks for it.
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM DrugAlcoholTest T JOIN InvoiceItems I ON I.ItemID = " +
                           d.dialect().toText("T.ID") + " WHERE I.ItemType = ? AND T.InvoiceID = I.InvoiceID",
                    {"Drug And Alcohol Test"}),
              1);
    // Every record belongs to an existing contract.
    for (const char* table : {"Vehicle", "Driver", "Accident", "RoadsideInspection", "DrugAlcoholTest", "RegistrationDoc",
                              "SafetyScore", "Issues", "ContractNote", "CustomerContact", "OnsiteContract", "Invoice"})
        EXPECT_EQ(count(d, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ContractID NOT IN (SELECT ID FROM ServiceContract)")
                               .arg(table)),
                  0)
            << table;
    // Only the two documented demo logins can log in besides the administrator.
    EXPECT_EQ(names(d, "SELECT Username FROM Employee WHERE Username <> '' ORDER BY Username"),
              QStringList({"admin", "lnguyen", "tbrandt"}));
    EXPECT_TRUE(verifyPassword(d.scalar("SELECT Password FROM Employee WHERE Username = ?", {"tbrandt"}).toString(),
                               "Trucks-2026"));

    // A second load is refused and changes nothing.
    EXPECT_THROW(demo::loadDemo(d, false), DbError);
    EXPECT_EQ(tableCounts(d), loaded);

    // Forced, it replaces the demo firm instead of adding a second one.
    demo::loadDemo(d, true);
    EXPECT_EQ(tableCounts(d), loaded);
    EXPECT_EQ(count(d, "SELECT COUNT(*) FROM Employee WHERE Username = ?", {"admin"}), 1);
    EXPECT_EQ(d.scalar("SELECT Name FROM ContactTaskType WHERE ID = 4").toString(), "Drug & Alcohol Test");
}
