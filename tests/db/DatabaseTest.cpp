#include "db/ConfigFile.h"
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "db/Money.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "db/Values.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace db;
using testing_support::TestDb;

namespace {

struct ConnCase {
    const char* text;
    bool ok;
    const char* errorMentions; // for failures: the key the message must name
    DriverKind driver;
    const char* database;
    int port;
};

TEST(ConnectionString, ParsesOrNamesTheBadKey)
{
    const ConnCase cases[] = {
        {"Driver=SQLite;Database=/tmp/x.db", true, "", DriverKind::SQLite, "/tmp/x.db", 5432},
        {"driver=sqlite; database = rel/x.db ;", true, "", DriverKind::SQLite, "/base/rel/x.db", 5432},
        {"Driver=PostgreSQL;Host=h;Port=6543;Database=d;User=u;Password=p;w", false, "part 7", DriverKind::PostgreSQL, "", 0},
        {"Driver=PostgreSQL;Host=h;Port=6543;Database=d;User=u", true, "", DriverKind::PostgreSQL, "d", 6543},
        {"Driver=PostgreSQL;Host=h;Database=d;User=u;Password=", true, "", DriverKind::PostgreSQL, "d", 5432},
        {"Driver=SQLite;Databse=/tmp/x.db", false, "Databse", DriverKind::SQLite, "", 0},
        {"Driver=Oracle;Database=x", false, "Driver", DriverKind::SQLite, "", 0},
        {"Database=x", false, "Driver", DriverKind::SQLite, "", 0},
        {"Driver=PostgreSQL;Host=h;Port=abc;Database=d;User=u", false, "Port", DriverKind::PostgreSQL, "", 0},
        {"Driver=PostgreSQL;Database=d;User=u", false, "Host", DriverKind::PostgreSQL, "", 0},
        {"Driver=PostgreSQL;Host=h;Database=d", false, "User", DriverKind::PostgreSQL, "", 0},
        {"Driver=SQLite;Host=h;Database=x", false, "Host", DriverKind::SQLite, "", 0},
        {"Driver=SQLite;Database=a;Database=b", false, "Database", DriverKind::SQLite, "", 0},
        {"Driver=SQLite;Database=", false, "Database", DriverKind::SQLite, "", 0},
    };
    for (const ConnCase& c : cases) {
        SCOPED_TRACE(c.text);
        ConnectionSpec target;
        QString error;
        const bool ok = parseConnectionString(c.text, target, error, "/base");
        EXPECT_EQ(ok, c.ok) << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(target.driver, c.driver);
            EXPECT_EQ(target.database, QString(c.database));
            if (c.driver == DriverKind::PostgreSQL)
                EXPECT_EQ(target.port, c.port);
        } else {
            EXPECT_TRUE(error.contains(c.errorMentions)) << error.toStdString();
        }
    }
    ConnectionSpec target;
    QString error;
    ASSERT_TRUE(parseConnectionString("Driver=PostgreSQL;Host=h;Database=d;User=u;Password=", target, error));
    EXPECT_TRUE(target.hasPassword);
    ASSERT_TRUE(parseConnectionString("Driver=PostgreSQL;Host=h;Database=d;User=u", target, error));
    EXPECT_FALSE(target.hasPassword);
}

// libpq's TLS keys: checked, files taken from config.txt's folder, and handed to the driver
// quoted as libpq reads them; SQLite has no use for them.
TEST(ConnectionString, TakesPostgreSqlsTlsKeysAndPassesThemOn)
{
    const QString base = "Driver=PostgreSQL;Host=db.firm.example;Database=ferrow;User=staff";
    const struct {
        QString tls;
        const char* passed;       // the options the driver gets; nullptr: refused
        const char* mentions;     // the refusal names this
    } cases[] = {
        {"", "", ""},
        {";sslmode=verify-full;sslrootcert=/etc/ferrow/firm-ca.crt",
         "sslmode=verify-full;sslrootcert='/etc/ferrow/firm-ca.crt'", ""},
        {";SSLMode= Verify-CA ;sslrootcert=ca.crt", "sslmode=verify-ca;sslrootcert='/base/ca.crt'", ""},
        {";sslmode=require", "sslmode=require", ""},
        {";sslmode=verify-full;sslrootcert=/srv/it's here\\ca.crt;sslcert=me.crt;sslkey=me.key;sslcrl=/etc/crl.pem",
         "sslmode=verify-full;sslrootcert='/srv/it\\'s here\\\\ca.crt';sslcert='/base/me.crt';sslkey='/base/me.key';"
         "sslcrl='/etc/crl.pem'",
         ""},
        {";sslrootcert=\"/srv/firm ca.crt\"", "sslrootcert='/srv/firm ca.crt'", ""},
        {";sslmode=verify_full", nullptr, "verify_full"},
        {";sslmode=", nullptr, "sslmode"},
        {";sslrootcert=", nullptr, "sslrootcert"},
        {";sslrootcert=\"/srv/a;b.crt\"", nullptr, "sslrootcert"},
        {";sslmode=verify-full;sslmode=disable", nullptr, "twice"},
        {";sslpassword=x", nullptr, "sslpassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tls.toStdString());
        ConnectionSpec target;
        QString error;
        const bool ok = parseConnectionString(base + c.tls, target, error, "/base");
        EXPECT_EQ(ok, c.passed != nullptr) << error.toStdString();
        if (ok)
            EXPECT_EQ(libpqTlsOptions(target).toStdString(), c.passed);
        else
            EXPECT_TRUE(error.contains(c.mentions)) << error.toStdString();
    }
    ConnectionSpec target;
    QString error;
    for (const char* key : {"sslmode=verify-full", "sslrootcert=/etc/ferrow/ca.crt", "sslkey=k"}) {
        EXPECT_FALSE(parseConnectionString(QStringLiteral("Driver=SQLite;Database=x.db;%1").arg(key), target, error));
        EXPECT_TRUE(error.contains(QString(key).section('=', 0, 0))) << error.toStdString();
    }
}

TEST(ConfigFile, ReadsFiveFieldsInAnyMixOfCommasAndLines)
{
    struct Case { const char* text; bool ok; const char* conn; const char* folder; };
    const Case cases[] = {
        {"a\nb\nconn\nd\nfolder\n", true, "conn", "folder"},
        {"a,b,conn,d,folder", true, "conn", "folder"},
        {"Ferrow\nDatabase, conn\nDocuments, folder", true, "conn", "folder"},
        {"x\nDatabase, \"Driver=SQLite;Database=a,b.db\"\nDocuments, \"C:\\docs, old\"\n", true,
         "Driver=SQLite;Database=a,b.db", "C:\\docs, old"},
        {"x\nDatabase, Driver=SQLite;Database=a,b.db\nDocuments, f\n", true, "Driver=SQLite;Database=a", "Documents"},
        {"a\r\nb\r\nconn\r\nd\r\nfolder\r\n", true, "conn", "folder"},
        {"a\n\nconn\n\nfolder", true, "conn", "folder"},
        {"a,b,conn,d,folder,extra,more", true, "conn", "folder"},
        // A password in quotes inside the quoted connection string would end the field at its
        // quote and be read as empty: refused. Written without the outer quotes it is whole.
        {"x\nDatabase, \"Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"a;b\"\"\nDocuments, f\n", false, "", ""},
        {"x\nDatabase, Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"a;b\"\nDocuments, f\n", true,
         "Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"a;b\"", "f"},
        {"x\nDatabase, \"Driver=SQLite;Database=x.db\"  \nDocuments, \"f\" trailing\n", true, "Driver=SQLite;Database=x.db",
         "f"},
        {"a\nb\nconn\nd\n", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList fields;
        EXPECT_EQ(parseConfigText(QString::fromUtf8(c.text), fields), c.ok) << fields.join('|').toStdString();
        if (c.ok) {
            EXPECT_EQ(fields.at(2), QString(c.conn));
            EXPECT_EQ(fields.at(4), QString(c.folder));
        }
    }
}

// One config.txt for every account of a workstation gives each a document folder in its own
// home: "~/" at the start of the field, and nothing else, is the home of whoever runs.
TEST(ConfigFile, ATildeStartingTheDocumentFolderIsTheUsersHome)
{
    QTemporaryDir dir;
    const struct {
        const char* field;
        QString folder;
    } cases[] = {
        {"~/ferrow-documents", QDir::homePath() + "/ferrow-documents"},
        {"~", QDir::homePath()},
        {"~ann/docs", "~ann/docs"},
        {"/srv/~/docs", "/srv/~/docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString path = dir.filePath("config.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("Ferrow\nDatabase, Driver=SQLite;Database=x.db\nDocuments, ") + c.field + "\n");
        f.close();
        ConfigFile config;
        QString error;
        ASSERT_TRUE(readConfigFile(path, config, error)) << error.toStdString();
        EXPECT_EQ(config.documentFolder, c.folder);
    }
}

TEST(Values, MoneyRoundsExactlyAndDatesShowAsTheProgramShowsThem)
{
    EXPECT_EQ(Money::fromDouble(1.005).roundedToCents().toPlainString(), "1.01");
    EXPECT_EQ(Money::fromDouble(-1.005).roundedToCents().toPlainString(), "-1.01");
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += Money::fromDouble(0.1);
    EXPECT_EQ(sum, Money::fromDouble(1.0));
    EXPECT_EQ(Money::fromDouble(19.99).times(3).toPlainString(), "59.97");
    EXPECT_EQ(formatDate(QDate(2010, 12, 2)), "12/2/2010");
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2010, 12, 2), QTime(15, 4, 5))), "12/2/2010 3:04:05 PM");
    EXPECT_EQ(formatDbDate(QVariant("2010-12-02 00:00:00")), "12/2/2010");
    EXPECT_EQ(formatDbDate(QVariant()), "");
    EXPECT_EQ(toText(QVariant()), "");
    EXPECT_FALSE(toBit(QVariant()));
    EXPECT_EQ(toDouble(QVariant()), 0.0);
}

TEST(Password, HashesVerifyAndClearTextIsFlaggedForUpgrade)
{
    const QString h = hashPassword("O'Brien \"pw\" \\ é");
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_TRUE(verifyPassword(h, "O'Brien \"pw\" \\ é"));
    EXPECT_FALSE(verifyPassword(h, "o'brien \"pw\" \\ é"));
    bool rehash = false;
    EXPECT_TRUE(verifyPassword("legacy", "legacy", &rehash));
    EXPECT_TRUE(rehash);
    EXPECT_FALSE(verifyPassword("legacy", "Legacy", &rehash));
    EXPECT_FALSE(verifyPassword("", "", &rehash));
}

// A scratch table made through the schema generator, so these tests do not depend on the
// program's own tables.
schema::Table scratchTable()
{
    using schema::Type;
    return schema::Table{"Scratch",
                         {{"ID", Type::Id},
                          {"Name", Type::Text, 50},
                          {"Amount", Type::Double},
                          {"Flag", Type::Bit},
                          {"Day", Type::Date},
                          {"Stamp", Type::DateTime},
                          {"Body", Type::Memo},
                          {"Data", Type::Blob}},
                         {{"IX_Scratch_Name", {"Name"}, false, "", true}}};
}

class DatabaseTest : public ::testing::Test {
protected:
    TestDb t{false};
    void SetUp() override
    {
        for (const QString& s : schema::createStatements(scratchTable(), t.db().dialect()))
            t.db().exec(s);
        if (t.isPostgres())
            t.db().exec("CREATE COLLATION IF NOT EXISTS ferrow_ci "
                        "(provider = icu, locale = 'und-u-ks-level2', deterministic = false)");
    }
};

TEST_F(DatabaseTest, ValuesRoundTripUnchanged)
{
    const QString awkward = "O'Hara \"quoted\" back\\slash; DROP TABLE Scratch; -- Zoë Ærø 日本";
    const QByteArray bytes("\x00\x01\xff'\"\\", 6);
    const qint64 id = insertRecord(t.db(), "Scratch",
                                   {{"Name", awkward}, {"Amount", 1234.5678}, {"Flag", true},
                                    {"Day", QDate(2024, 2, 29)},
                                    {"Stamp", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))},
                                    {"Body", awkward.repeated(500)}, {"Data", bytes}});
    insertRecord(t.db(), "Scratch", {{"Name", QVariant()}, {"Amount", QVariant()}, {"Flag", QVariant()},
                                     {"Day", QVariant()}, {"Stamp", QVariant()}});
    QSqlQuery q = t.db().query("SELECT Name, Amount, Flag, Day, Stamp, Body, Data FROM Scratch ORDER BY ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(id, 1);
    EXPECT_EQ(q.value(0).toString(), awkward);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1234.5678);
    EXPECT_TRUE(toBit(q.value(2)));
    EXPECT_EQ(toDate(q.value(3)), QDate(2024, 2, 29));
    EXPECT_EQ(toDateTime(q.value(4)), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_EQ(q.value(5).toString(), awkward.repeated(500));
    EXPECT_EQ(q.value(6).toByteArray(), bytes);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(toText(q.value(0)), "");
    EXPECT_EQ(formatDbDate(q.value(4)), "");
    // A date bound as a parameter compares with the stored date on both databases.
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Scratch WHERE Day <= ?", {QDate(2024, 3, 1)}).toInt(), 1);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Scratch WHERE Stamp > ?",
                            {QDateTime(QDate(2024, 2, 29), QTime(23, 0))}).toInt(), 1);
}

TEST_F(DatabaseTest, TransactionGuardRollsBackUnlessCommitted)
{
    {
        Transaction tx(t.db());
        insertRecord(t.db(), "Scratch", {{"Name", "lost"}});
    }
    try {
        Transaction tx(t.db());
        insertRecord(t.db(), "Scratch", {{"Name", "also lost"}});
        t.db().exec("INSERT INTO NoSuchTable (X) VALUES (?)", {1});
        tx.commit();
        FAIL() << "the bad insert did not throw";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.driverText().isEmpty()) << "the driver's message is carried";
    }
    {
        // An inner guard that fails makes the whole outer change fail.
        Transaction outer(t.db());
        insertRecord(t.db(), "Scratch", {{"Name", "outer"}});
        { Transaction inner(t.db()); }
        EXPECT_THROW(outer.commit(), DbError);
    }
    {
        Transaction tx(t.db());
        insertRecord(t.db(), "Scratch", {{"Name", "kept"}});
        tx.commit();
    }
    EXPECT_FALSE(t.db().inTransaction());
    QSqlQuery q = t.db().query("SELECT Name FROM Scratch");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, QStringList{"kept"});
}

// The statement log holds every run: each row of a batch and each run of a prepared statement
// under its preparation's number, and where a transaction began and ended.
TEST_F(DatabaseTest, TheStatementLogHoldsEveryRunAndItsPreparation)
{
    QList<LoggedStatement> log;
    t.db().setStatementLog(&log);
    t.db().execBatch("INSERT INTO Scratch (Name) VALUES (?)", {{"a"}, {"b"}});
    {
        Prepared insert(t.db(), "INSERT INTO Scratch (Name) VALUES (?) RETURNING ID");
        Prepared rename(t.db(), "UPDATE Scratch SET Name = ? WHERE ID = ?");
        Transaction tx(t.db());
        const qint64 id = insert.insert({"c"});
        EXPECT_EQ(rename.run({"d", id}), 1);
        EXPECT_EQ(rename.run({"e", id + 100}), 0);
        tx.commit();
    }
    t.db().setStatementLog(nullptr);
    QStringList runs;
    for (const LoggedStatement& s : log)
        runs << QStringLiteral("%1 %2 [%3]")
                    .arg(s.sql.text.section(' ', 0, 0))
                    .arg(s.preparation)
                    .arg(s.sql.params.isEmpty() ? QString() : s.sql.params.first().toString());
    EXPECT_EQ(runs, (QStringList{"BEGIN 0 []", "INSERT 1 [a]", "INSERT 1 [b]", "COMMIT 0 []", "BEGIN 0 []",
                                 "INSERT 2 [c]", "UPDATE 3 [d]", "UPDATE 3 [e]", "COMMIT 0 []"}));

    // A prepared statement that fails is told in a plain sentence and spoils its transaction.
    try {
        // Declared before the transaction, so it is rolled back before the statement is released
        // (PostgreSQL refuses to release one inside an aborted transaction).
        Prepared bad(t.db(), "INSERT INTO NoSuchTable (X) VALUES (?)");
        Transaction tx(t.db());
        bad.run({1});
        tx.commit();
        FAIL() << "the bad insert did not throw";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().contains("INSERT"));
        EXPECT_FALSE(e.driverText().isEmpty());
    }
    EXPECT_FALSE(t.db().inTransaction());
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Scratch").toInt(), 3);
}

TEST_F(DatabaseTest, SaveRefusesToOverwriteAnotherCopysChangeOrDelete)
{
    const qint64 id = insertRecord(t.db(), "Scratch", {{"Name", "original"}});
    const int loaded = recordVersion(t.db(), "Scratch", id);
    ASSERT_GE(loaded, 0);

    auto other = t.openSecond();
    EXPECT_EQ(updateRecord(*other, "Scratch", id, loaded, {{"Name", "theirs"}}), SaveOutcome::Saved);
    EXPECT_EQ(updateRecord(t.db(), "Scratch", id, loaded, {{"Name", "mine"}}), SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(t.db().scalar("SELECT Name FROM Scratch WHERE ID = ?", {id}).toString(), "theirs");

    const int reloaded = recordVersion(t.db(), "Scratch", id);
    EXPECT_EQ(updateRecord(t.db(), "Scratch", id, reloaded, {{"Name", "mine"}}), SaveOutcome::Saved);

    EXPECT_TRUE(deleteRecord(*other, "Scratch", id));
    EXPECT_EQ(updateRecord(t.db(), "Scratch", id, reloaded + 1, {{"Name", "again"}}), SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Scratch").toInt(), 0);
    EXPECT_FALSE(saveConflictMessage(SaveOutcome::DeletedElsewhere).isEmpty());
}

// Another session holding the write lock (SQLite) or the row (PostgreSQL) makes a change wait
// only so long: it fails, writes nothing, and goes through once the lock is gone. A change that
// reads before it writes, as a save does, waits for the lock like any other: on SQLite it no
// longer fails at once when the other session commits while it waits.
TEST_F(DatabaseTest, AChangeWaitsForAnotherSessionsLockOnlySoLong)
{
    const qint64 id = insertRecord(t.db(), "Scratch", {{"Name", "original"}});
    auto name = [&] { return t.db().scalar("SELECT Name FROM Scratch WHERE ID = ?", {id}).toString(); };
    auto rename = [&](Database& on, const QString& to) {
        Transaction tx(on);
        on.scalar("SELECT Name FROM Scratch WHERE ID = ?", {id});
        on.exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {to, id});
        tx.commit();
    };
    auto holder = t.openSecond();
    auto hold = [&] {
        // A change of its own takes SQLite's write lock as it begins; on PostgreSQL the row.
        auto held = std::make_unique<Transaction>(*holder);
        holder->exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {QString("held"), id});
        return held;
    };

    auto impatient = t.openSecond(200);
    {
        auto held = hold();
        EXPECT_THROW(rename(*impatient, "refused"), DbError);
        EXPECT_FALSE(impatient->inTransaction());
    }
    EXPECT_EQ(name(), "original");
    rename(*impatient, "retried");
    EXPECT_EQ(name(), "retried");

    // The lock is released while the change waits.
    auto held = hold();
    std::atomic<bool> started{false};
    QString outcome;
    std::thread saver([&] {
        auto own = t.openSecond();
        started = true;
        try {
            rename(*own, "after the wait");
            outcome = "saved";
        } catch (const DbError& e) {
            outcome = e.message() + " / " + e.driverText();
        }
    });
    while (!started)
        QThread::yieldCurrentThread();
    QThread::msleep(100);   // mostly into its wait; released earlier, the outcome is the same
    held->commit();
    saver.join();
    EXPECT_EQ(outcome, "saved");
    EXPECT_EQ(name(), "after the wait");
}

// A save queued behind another save that waits for the same row gives up within its own wait,
// however the wait is split: on PostgreSQL it waits first for the row lock the earlier save
// holds while that one waits, then afresh for the holder's transaction. Here the earlier save
// is stopped after 60% of the later one's wait, and the holder lets go 90% after that: neither
// wait alone reaches the wait, the two together do, so the later save gives up as busy.
// (SQLite's change waits once, as it begins.)
TEST_F(DatabaseTest, ASaveQueuedBehindAWaitingSaveGivesUpWithinItsWait)
{
    if (!t.isPostgres())
        return;
    constexpr int kWait = 1000;
    const qint64 id = insertRecord(t.db(), "Scratch", {{"Name", "original"}});
    auto holder = t.openSecond();
    auto held = std::make_unique<Transaction>(*holder);
    holder->exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {QString("held"), id});

    struct Saver {
        std::atomic<int> pid{0};
        std::atomic<bool> done{false};
        QString outcome;
        std::thread thread;
    };
    const auto start = [&](Saver& s, int lockWait, const QString& name) {
        s.thread = std::thread([&, lockWait, name] {
            auto own = t.openSecond(lockWait);
            s.pid = own->scalar("SELECT pg_backend_pid()").toInt();
            try {
                Transaction tx(*own);
                own->exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {name, id});
                tx.commit();
                s.outcome = "saved";
            } catch (const DbError& e) {
                s.outcome = e.busy() ? QStringLiteral("busy") : e.message();
            }
            s.done = true;
        });
        // Until its save waits for a lock.
        while (!s.done && (s.pid == 0 || t.db().scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted",
                                                       {s.pid.load()}).toInt() == 0))
            QThread::msleep(10);
    };
    Saver first, queued;
    start(first, 60000, "first");
    start(queued, kWait, "queued");
    QThread::msleep(kWait * 6 / 10);
    t.db().scalar("SELECT pg_cancel_backend(?)", {first.pid.load()});
    first.thread.join();
    QThread::msleep(kWait * 9 / 10);
    held->commit();
    queued.thread.join();
    EXPECT_EQ(queued.outcome.toStdString(), "busy");
    EXPECT_EQ(t.db().scalar("SELECT Name FROM Scratch WHERE ID = ?", {id}).toString().toStdString(), "held");
}

// A change whose statements each wait for another holder waits for them all together only as
// long as its wait: its first statement waits for one holder, who lets go after 60% of the wait;
// its second waits for another, who lets go 90% after that. Each wait alone stays inside the
// wait, the two together do not: the change gives up busy while the second holder still holds,
// its second statement never done, nothing of it written.
TEST_F(DatabaseTest, AChangeMeetingTwoHoldersInTurnGivesUpOnceItsWaitIsSpent)
{
    if (!t.isPostgres())
        return;
    constexpr int kWait = 2000;
    const qint64 first = insertRecord(t.db(), "Scratch", {{"Name", "first"}});
    const qint64 second = insertRecord(t.db(), "Scratch", {{"Name", "second"}});
    auto hold = [&](Database& on, qint64 id) {
        auto held = std::make_unique<Transaction>(on);
        on.exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {QString("held"), id});
        return held;
    };
    auto holderOfFirst = t.openSecond();
    auto holderOfSecond = t.openSecond();
    auto heldFirst = hold(*holderOfFirst, first);
    auto heldSecond = hold(*holderOfSecond, second);

    std::atomic<int> pid{0};
    std::atomic<int> statementsDone{0};
    std::atomic<bool> done{false};
    QString outcome;
    std::thread saver([&] {
        auto own = t.openSecond(kWait);
        pid = own->scalar("SELECT pg_backend_pid()").toInt();
        try {
            Transaction tx(*own);
            own->exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {QString("saved"), first});
            ++statementsDone;
            own->exec("UPDATE Scratch SET Name = ? WHERE ID = ?", {QString("saved"), second});
            ++statementsDone;
            tx.commit();
            outcome = "saved";
        } catch (const DbError& e) {
            outcome = e.busy() ? QStringLiteral("busy") : e.message() + " / " + e.driverText();
        }
        done = true;
    });
    // Until the saver waits for a lock (its first statement: the first holder's row).
    const auto waiting = [&] {
        return pid != 0 &&
               t.db().scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted", {pid.load()}).toInt() > 0;
    };
    while (!done && !waiting())
        QThread::msleep(10);
    QThread::msleep(kWait * 6 / 10);
    heldFirst->commit();
    // Until its second statement waits for the second holder (or it gave up already).
    while (!done && !(statementsDone == 1 && waiting()))
        QThread::msleep(10);
    QThread::msleep(kWait * 9 / 10);
    const bool gaveUpWhileHeld = done;
    heldSecond->commit();
    saver.join();
    EXPECT_TRUE(gaveUpWhileHeld);
    EXPECT_EQ(outcome.toStdString(), "busy");
    EXPECT_EQ(statementsDone, 1);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Scratch WHERE Name = 'saved'").toInt(), 0);
}

// The wait is the change's own, on PostgreSQL: a long change may run past it; a change begun
// after another one ended is not cut at the end of the other's wait; and a change that spent its
// wait between two statements (where there was nothing to cancel) sends no further statement.
TEST_F(DatabaseTest, AChangesWaitEndsOnlyThatChange)
{
    if (!t.isPostgres())
        return;
    const auto named = [&](const QString& name) {
        return t.db().scalar("SELECT COUNT(*) FROM Scratch WHERE Name = ?", {name}).toInt();
    };
    auto quick = t.openSecond(300);
    {
        Transaction tx(*quick, Access::LongChange);
        quick->scalar("SELECT pg_sleep(0.6)");
        quick->exec("INSERT INTO Scratch (Name) VALUES (?)", {QString("long")});
        tx.commit();
    }
    EXPECT_EQ(named("long"), 1);

    QList<LoggedStatement> sent;
    quick->setStatementLog(&sent);
    try {
        Transaction tx(*quick);
        quick->exec("INSERT INTO Scratch (Name) VALUES (?)", {QString("before")});
        QThread::msleep(400);
        quick->exec("INSERT INTO Scratch (Name) VALUES (?)", {QString("after")});
        tx.commit();
        ADD_FAILURE() << "a change went on past its wait";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.busy()) << e.message().toStdString();
    }
    quick->setStatementLog(nullptr);
    EXPECT_FALSE(std::any_of(sent.cbegin(), sent.cend(),
                             [](const LoggedStatement& s) { return s.sql.params.value(0) == "after"; }));
    EXPECT_EQ(named("before"), 0);

    constexpr int kWait = 1000;
    auto own = t.openSecond(kWait);
    {
        Transaction tx(*own);
        own->exec("INSERT INTO Scratch (Name) VALUES (?)", {QString("earlier")});
        tx.commit();
    }
    QThread::msleep(kWait * 6 / 10);
    Transaction tx(*own);
    own->scalar("SELECT pg_sleep(0.6)");   // past the earlier change's end of wait, not its own
    own->exec("INSERT INTO Scratch (Name) VALUES (?)", {QString("later")});
    tx.commit();
    EXPECT_EQ(named("later"), 1);
}

TEST_F(DatabaseTest, NamesCompareAndSortWithoutRegardToCase)
{
    for (const char* n : {"beta", "Alpha", "alpha2", "Charlie", "BRAVO"})
        insertRecord(t.db(), "Scratch", {{"Name", n}});
    const Dialect& d = t.db().dialect();
    QSqlQuery q = t.db().query("SELECT Name FROM Scratch ORDER BY " + d.ci("Name") + ", ID");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, (QStringList{"Alpha", "alpha2", "beta", "BRAVO", "Charlie"}));
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Scratch WHERE " + d.ci("Name") + " = ?", {"charlie"}).toInt(), 1);
}

TEST_F(DatabaseTest, NullsSortFirstAscendingAndLastDescending)
{
    insertRecord(t.db(), "Scratch", {{"Name", "b"}, {"Day", QDate(2020, 1, 2)}});
    insertRecord(t.db(), "Scratch", {{"Name", "null"}, {"Day", QVariant()}});
    insertRecord(t.db(), "Scratch", {{"Name", "a"}, {"Day", QDate(2020, 1, 1)}});
    const Dialect& d = t.db().dialect();
    auto order = [&](const QString& by) {
        QSqlQuery q = t.db().query("SELECT Name FROM Scratch ORDER BY " + by);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    EXPECT_EQ(order(d.asc("Day")), (QStringList{"null", "a", "b"}));
    EXPECT_EQ(order(d.desc("Day")), (QStringList{"b", "a", "null"}));
}

TEST(DatabaseOpen, UnreachableServerReportsTheServersMessage)
{
    ConnectionSpec target;
    QString error;
    ASSERT_TRUE(parseConnectionString("Driver=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User=u", target, error));
    Database d;
    EXPECT_FALSE(d.open(target, error, 2));
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
    EXPECT_FALSE(d.isOpen());
}

} // namespace
