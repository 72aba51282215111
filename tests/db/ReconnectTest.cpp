#include "db/Database.h"
#include "db/Schema.h"
#include "db/TextRows.h"
#include "support/db/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using testing_support::TestDb;

namespace {

// A PostgreSQL server of this test's own, so it can be restarted without disturbing the
// other tests that share the suite's server. What Qt's SQL classes would print on the terminal
// meanwhile is kept: finding the connection broken warns of nothing, up to its close at Exit.
class OwnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        warnings.clear();
        previousHandler_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (message.startsWith(QLatin1String("QSql")) || message.startsWith(QLatin1String("QPSQL")))
                warnings << message;
        });
        if (!testing_support::testingPostgres())
            GTEST_SKIP() << "a server restart only happens on PostgreSQL";
        server_ = std::make_unique<testing_support::OwnPostgresServer>(QStringLiteral("ferrow-restart"));
        ASSERT_TRUE(server_->start()) << "could not start a server";
        QString error;
        ASSERT_TRUE(db::parseConnectionString(server_->connection(), spec_, error));
        ASSERT_TRUE(database_.open(spec_, error)) << error.toStdString();
        database_.exec("CREATE TABLE t (ID INTEGER PRIMARY KEY, Name TEXT)");
    }
    void TearDown() override
    {
        database_.close();
        qInstallMessageHandler(previousHandler_);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
        server_.reset();
    }
    void restartServer() { ASSERT_TRUE(server_->restart()); }

    static inline QStringList warnings;
    QtMessageHandler previousHandler_ = nullptr;
    std::unique_ptr<testing_support::OwnPostgresServer> server_;
    db::ConnectionSpec spec_;
    db::Database database_;
};

} // namespace

TEST_F(OwnServer, ARestartCostsOneActionAndTheNextOneWorks)
{
    database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("before")});
    restartServer();
    try {
        database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("lost")});
        FAIL() << "the broken connection went unnoticed";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.connectionLost());
        EXPECT_FALSE(e.message().contains("INSERT"));
        EXPECT_TRUE(e.message().contains("do it again")) << e.message().toStdString();
    }
    // Repeating the action works on the reopened connection.
    database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("again")});
    EXPECT_EQ(database_.scalar("SELECT COUNT(*) FROM t").toInt(), 2);
    EXPECT_GE(database_.reconnectCount(), 1);
}

// A server that stopped is a database that cannot be reached, told as that, inside a change or
// outside one; nothing is written, and once the server is back the same change goes through.
TEST_F(OwnServer, AStoppedServerIsNotAvailableUntilItIsBack)
{
    ASSERT_TRUE(server_->pause());
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "a change" : "a statement");
        try {
            std::unique_ptr<db::Transaction> tx;
            if (inTransaction)
                tx = std::make_unique<db::Transaction>(database_);
            database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("typed")});
            FAIL() << "written to a stopped server";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::Unreachable);
            EXPECT_TRUE(e.connectionLost());
            EXPECT_EQ(e.title(), "Database Not Available");
            EXPECT_TRUE(e.message().contains("cannot be reached just now")) << e.message().toStdString();
        }
    }
    ASSERT_TRUE(server_->resume());
    {
        db::Transaction tx(database_);
        database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("typed")});
        tx.commit();
    }
    EXPECT_EQ(database_.scalar("SELECT Name FROM t WHERE ID = ?", {1}).toString(), "typed");
}

// What the user is told names what was lost: nothing, when the action only read (opening a
// window or a tab); the action, when it wrote.
TEST_F(OwnServer, ARestartUnderAReadLosesNothing)
{
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* says;
    };
    const Case cases[] = {
        {"a query", [&] { database_.query("SELECT COUNT(*) FROM t"); }, "nothing was lost"},
        {"a list", [&] { db::TextRows rows(database_, {"SELECT ID, Name FROM t ORDER BY ID"}); }, "nothing was lost"},
        {"a write", [&] { database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("lost")}); }, "was not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartServer();
        try {
            c.action();
            FAIL() << "the broken connection went unnoticed";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.connectionLost());
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
    }
    database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("again")});
}

// A change the connection broke under is told once the connection was tried again: restored
// only when it opened, and with the server still down as a database not available. Nothing of
// the change is written, the rest of it is refused, and once the server is back it goes through.
TEST_F(OwnServer, AChangeCutByALostConnectionSaysWhetherItIsBack)
{
    using Kind = db::DbError::Kind;
    const struct {
        const char* what;
        bool back;
        Kind kind;
        const char* title;
        const char* words;
    } cases[] = {
        {"the server back at once", true, Kind::ConnectionLost, "Connection Lost",
         "The connection to the database was lost. What you just did was not saved; the connection has been "
         "restored, so please do it again."},
        {"the server still down", false, Kind::Unreachable, "Database Not Available",
         "The database cannot be reached just now. What you just did was not saved; please try again in a moment."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db::Transaction tx(database_);
            database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("first half")});
            if (c.back)
                restartServer();
            else
                ASSERT_TRUE(server_->pause());
            try {
                database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("second half")});
                FAIL() << "the broken connection went unnoticed";
            } catch (const db::DbError& e) {
                EXPECT_EQ(e.kind(), c.kind);
                EXPECT_EQ(e.title(), c.title);
                EXPECT_EQ(e.message(), c.words);
            }
            // A caller that goes on regardless is told the same, and writes nothing.
            database_.exec("INSERT INTO t VALUES (?, ?)", {3, QString("after the loss")});
            tx.commit();
            FAIL() << "a change cut in two was reported as saved";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.message(), c.words);
        }
        EXPECT_FALSE(database_.inTransaction());
        if (!c.back)
            ASSERT_TRUE(server_->resume());
        EXPECT_EQ(database_.scalar("SELECT COUNT(*) FROM t").toInt(), 0);
    }
    db::Transaction tx(database_);
    database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("again")});
    tx.commit();
    EXPECT_EQ(database_.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
}

TEST_F(OwnServer, ATransactionCutByARestartWritesNothing)
{
    try {
        db::Transaction tx(database_);
        database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("first half")});
        restartServer();
        database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("second half")});
        tx.commit();
        FAIL() << "a change cut in two was reported as saved";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.connectionLost());
    }
    EXPECT_FALSE(database_.inTransaction());
    EXPECT_EQ(database_.scalar("SELECT COUNT(*) FROM t").toInt(), 0);
}

// A copy left running while the database is upgraded for a newer release stops writing at
// its next change, and says why; so does one whose server came back from a restart upgraded.
TEST(SchemaVersionCheck, AProgramLeftRunningThroughAnUpgradeStopsWriting)
{
    TestDb t;
    db::Database& d = t.db();
    d.requireSchemaVersion(db::schema::kSchemaVersion);
    {
        db::Transaction tx(d);
        d.exec("INSERT INTO Customer (Name) VALUES (?)", {QString("before")});
        tx.commit();
    }
    db::Database* newer = &t.ownerDb();
    newer->exec("UPDATE SchemaVersion SET Version = ?", {db::schema::kSchemaVersion + 1});
    try {
        db::Transaction tx(d);
        d.exec("INSERT INTO Customer (Name) VALUES (?)", {QString("after")});
        tx.commit();
        FAIL() << "a change was written to a newer schema";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains("newer version")) << e.message().toStdString();
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_FALSE(d.inTransaction());
    // Refused from then on, a statement outside a transaction too.
    EXPECT_THROW(d.exec("INSERT INTO Customer (Name) VALUES (?)", {QString("later")}), db::DbError);
    EXPECT_EQ(newer->scalar("SELECT COUNT(*) FROM Customer").toInt(), 1);
}

TEST_F(OwnServer, AReconnectToADatabaseUpgradedMeanwhileRefusesToWrite)
{
    database_.exec("CREATE TABLE SchemaVersion (Version INTEGER NOT NULL, AppliedDate TEXT)");
    database_.exec("INSERT INTO SchemaVersion (Version) VALUES (?)", {7});
    database_.requireSchemaVersion(7);
    database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("before")});
    {
        db::Database upgrade;
        QString error;
        ASSERT_TRUE(upgrade.open(spec_, error)) << error.toStdString();
        upgrade.exec("UPDATE SchemaVersion SET Version = ?", {8});
    }
    restartServer();
    // The statement the restart cut is lost as ever; the reopened connection found the newer
    // version, so nothing is written after it.
    EXPECT_THROW(database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("lost")}), db::DbError);
    try {
        database_.exec("INSERT INTO t VALUES (?, ?)", {3, QString("refused")});
        FAIL() << "a statement was written to a newer schema";
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.connectionLost());
        EXPECT_TRUE(e.message().contains("newer version")) << e.message().toStdString();
    }
    db::Database reader;
    QString error;
    ASSERT_TRUE(reader.open(spec_, error)) << error.toStdString();
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
}

// What the user sees is a plain sentence; the log gets the statement and the driver's text
// but never a bound value; a NUL in text is refused on both databases before it is sent.
TEST(DatabaseErrors, PlainMessageLoggedStatementNoValuesNoNul)
{
    TestDb t(false);
    QTemporaryDir dir;
    const QString log = dir.filePath("ferrow.log");
    db::setErrorLogPath(log);
    t.db().exec("CREATE TABLE u (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE)");
    t.db().exec("INSERT INTO u VALUES (?, ?)", {1, QString("Secret-Name-1")});
    try {
        t.db().exec("INSERT INTO u VALUES (?, ?)", {2, QString("Secret-Name-1")});
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.connectionLost());
        EXPECT_FALSE(e.message().contains("INSERT"));
        EXPECT_FALSE(e.message().contains("Secret"));
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(logged.contains("INSERT INTO u VALUES (?, ?)"));
    EXPECT_FALSE(logged.contains("Secret-Name-1")) << logged.toStdString();

    EXPECT_THROW(t.db().exec("INSERT INTO u VALUES (?, ?)", {3, QString("a") + QChar(0) + "b"}), db::DbError);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM u").toInt(), 1);
    db::setErrorLogPath(QString());
}

// A statement that fails inside a transaction (a constraint, a lock conflict) is that failure,
// told as it is told outside a transaction: the connection is not taken for lost nor opened
// again, nothing of the change is written, even when the caller goes on after the failure,
// and the next action works.
TEST(DatabaseErrors, AFailureInsideATransactionIsThatFailureNotALostConnection)
{
    TestDb t(false);
    db::Database& d = t.db();
    d.exec("CREATE TABLE p (ID INTEGER PRIMARY KEY)");
    d.exec("CREATE TABLE c (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, "
           "PID INTEGER REFERENCES p(ID), Qty INTEGER CHECK (Qty >= 0))");
    d.exec("INSERT INTO p VALUES (?)", {1});
    d.exec("INSERT INTO c VALUES (?, ?, ?, ?)", {1, QString("taken"), 1, 0});
    const QString insert = QStringLiteral("INSERT INTO c VALUES (?, ?, ?, ?)");

    struct Case {
        const char* what;
        QVariantList row;
    };
    const Case cases[] = {
        {"unique", {2, QString("taken"), 1, 0}},
        {"not null", {2, QVariant(), 1, 0}},
        {"foreign key", {2, QString("free"), 99, 0}},
        {"check", {2, QString("free"), 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString outside;
        try {
            d.exec(insert, c.row);
            FAIL() << "the statement did not fail";
        } catch (const db::DbError& e) {
            outside = e.message();
        }
        try {
            db::Transaction tx(d);
            d.exec(insert, {3, QString("first half"), 1, 0});
            try {
                d.exec(insert, c.row);
                FAIL() << "the statement did not fail";
            } catch (const db::DbError& e) {
                EXPECT_FALSE(e.connectionLost()) << e.message().toStdString();
                EXPECT_EQ(e.message().toStdString(), outside.toStdString());
                EXPECT_FALSE(e.driverText().isEmpty());
            }
            // A caller that goes on regardless writes nothing either.
            try {
                d.exec(insert, {4, QString("after the failure"), 1, 0});
            } catch (const db::DbError& e) {
                EXPECT_FALSE(e.connectionLost()) << e.message().toStdString();
            }
            tx.commit();
            FAIL() << "a change with a failed statement was committed";
        } catch (const db::DbError& e) {
            EXPECT_FALSE(e.connectionLost()) << e.message().toStdString();
        }
        EXPECT_FALSE(d.inTransaction());
        EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM c").toInt(), 1);
        EXPECT_EQ(d.reconnectCount(), 0);
    }

    if (t.isPostgres()) {
        // A conflict: another copy holds the row.
        std::unique_ptr<db::Database> other = t.openSecond();
        db::Transaction held(*other);
        other->query("SELECT ID FROM c WHERE ID = ? FOR UPDATE", {1});
        try {
            db::Transaction tx(d);
            d.query("SELECT ID FROM c WHERE ID = ? FOR UPDATE NOWAIT", {1});
            FAIL() << "the locked row was taken";
        } catch (const db::DbError& e) {
            EXPECT_FALSE(e.connectionLost()) << e.message().toStdString();
        }
        EXPECT_EQ(d.reconnectCount(), 0);
    }
    d.exec(insert, {2, QString("free"), 1, 0});
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM c").toInt(), 2);
}
namespace {

// Writes a row of f on `on`, alone and in a change: each fails as a condition the program plans
// for, of that kind, under that title and in those words, and leaves no transaction open.
void expectPlannedFailure(db::Database& on, const QString& body, db::DbError::Kind kind, const char* title,
                          const char* words)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a change" : "alone");
        try {
            std::unique_ptr<db::Transaction> tx;
            if (inTransaction)
                tx = std::make_unique<db::Transaction>(on);
            on.exec("INSERT INTO f (Body) VALUES (?)", {body});
            if (tx)
                tx->commit();
            ADD_FAILURE() << "written";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), kind) << e.driverText().toStdString();
            EXPECT_TRUE(e.planned());
            EXPECT_FALSE(e.connectionLost());
            EXPECT_EQ(e.title(), title);
            EXPECT_TRUE(e.message().contains(words)) << e.message().toStdString();
        }
        EXPECT_FALSE(on.inTransaction());
    }
}

} // namespace

// The conditions the program plans for are named by the database layer for what they are, in
// the words the user is told, on whichever database each can be made on here: a full disk
// (SQLite's page limit stands in for it), a read-only database, another session's lock. Nothing
// is written, and the same statement goes through once the condition has passed.
TEST(DatabaseErrors, PlannedFailuresAreNamedForWhatFailed)
{
    using Kind = db::DbError::Kind;
    TestDb t(false);
    db::Database& d = t.db();
    d.exec("CREATE TABLE f (Body TEXT)");
    std::unique_ptr<db::Database> holder, impatient;
    std::unique_ptr<db::Transaction> held;
    struct Case {
        const char* what;
        bool sqlite, postgres;
        std::function<db::Database&()> begin;   // makes the condition; the connection it fails on
        std::function<void()> end;
        Kind kind;
        const char* title;
        const char* words;
    };
    const Case cases[] = {
        {"disk full", true, false,
         [&]() -> db::Database& {
             d.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(d.scalar("PRAGMA page_count").toInt()));
             return d;
         },
         [&] { d.exec("PRAGMA max_page_count = 1073741823"); }, Kind::DiskFull, "Disk Full",
         "The disk that holds the database is full: free some space, then try again. Nothing was saved."},
        {"read-only", true, true,
         [&]() -> db::Database& {
             d.exec(t.isPostgres() ? "SET default_transaction_read_only = on" : "PRAGMA query_only = ON");
             return d;
         },
         [&] { d.exec(t.isPostgres() ? "SET default_transaction_read_only = off" : "PRAGMA query_only = OFF"); },
         Kind::ReadOnly, "Database Read-Only", "may only be read just now, not changed, so nothing was saved"},
        {"busy", true, true,
         [&]() -> db::Database& {
             holder = t.openSecond();
             impatient = t.openSecond(200);
             // SQLite's write lock is taken as the change begins; PostgreSQL's lock on the table.
             held = std::make_unique<db::Transaction>(*holder);
             if (t.isPostgres())
                 holder->exec("LOCK TABLE f IN EXCLUSIVE MODE");
             return *impatient;
         },
         [&] {
             held.reset();   // rolled back
             impatient.reset();
             holder.reset();
         },
         Kind::Busy, "Database Busy", "The database is busy: another user or program is using it. Nothing was saved."},
    };
    const QString body(200000, QLatin1Char('x'));
    for (const Case& c : cases) {
        if (!(t.isPostgres() ? c.postgres : c.sqlite))
            continue;
        SCOPED_TRACE(c.what);
        expectPlannedFailure(c.begin(), body, c.kind, c.title, c.words);
        c.end();
        EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM f").toInt(), 0);
        d.exec("INSERT INTO f (Body) VALUES (?)", {body});
        d.exec("DELETE FROM f");
    }
}

// How a failure is classed, from the codes each database gives (PostgreSQL's SQLSTATE; SQLite's
// result code, primary or extended, and for an I/O failure the system's errno) or, without a
// code, from SQLite's own words.
TEST(DatabaseErrors, FailuresAreClassedByTheirCodes)
{
    using Kind = db::DbError::Kind;
    using db::DriverKind;
    const struct {
        DriverKind driver;
        const char* code;
        const char* text;
        Kind kind;
        int systemErrno = 0;
    } cases[] = {
        {DriverKind::PostgreSQL, "53100", "could not extend file: No space left on device", Kind::DiskFull},
        {DriverKind::PostgreSQL, "53200", "out of memory", Kind::Failed},
        {DriverKind::PostgreSQL, "53300", "too many connections", Kind::Failed},
        {DriverKind::PostgreSQL, "25006", "cannot execute INSERT in a read-only transaction", Kind::ReadOnly},
        {DriverKind::PostgreSQL, "55P03", "canceling statement due to lock timeout", Kind::Busy},
        {DriverKind::PostgreSQL, "40P01", "deadlock detected", Kind::Busy},
        {DriverKind::PostgreSQL, "23505", "database or disk is full", Kind::Failed},   // SQLite's words mean nothing here
        {DriverKind::SQLite, "13", "database or disk is full", Kind::DiskFull},
        {DriverKind::SQLite, "8", "attempt to write a readonly database", Kind::ReadOnly},
        {DriverKind::SQLite, "1032", "attempt to write a readonly database", Kind::ReadOnly},   // READONLY_DBMOVED
        {DriverKind::SQLite, "261", "database is locked", Kind::Busy},                          // BUSY_RECOVERY
        {DriverKind::SQLite, "", "database or disk is full Unable to commit transaction", Kind::DiskFull},
        {DriverKind::SQLite, "", "attempt to write a readonly database", Kind::ReadOnly},
        {DriverKind::SQLite, "", "database is locked", Kind::Busy},
        {DriverKind::SQLite, "19", "UNIQUE constraint failed", Kind::Failed},
        // An I/O failure is the disk's: read-only when the system says so, else failing.
        {DriverKind::SQLite, "10", "disk I/O error", Kind::DiskFailed, EIO},
        {DriverKind::SQLite, "778", "disk I/O error", Kind::DiskReadOnly, EROFS},        // IOERR_WRITE
        {DriverKind::SQLite, "1034", "disk I/O error", Kind::DiskReadOnly, EROFS},       // IOERR_FSYNC
        {DriverKind::SQLite, "778", "disk I/O error", Kind::DiskFull, ENOSPC},
        {DriverKind::SQLite, "266", "disk I/O error", Kind::DiskFailed, EIO},           // IOERR_READ
        {DriverKind::SQLite, "3082", "out of memory", Kind::Failed},                    // IOERR_NOMEM
        {DriverKind::SQLite, "", "disk I/O error Unable to commit transaction", Kind::DiskReadOnly, EROFS},
        {DriverKind::SQLite, "", "disk I/O error", Kind::DiskFailed},
        {DriverKind::SQLite, "14", "unable to open database file", Kind::DiskReadOnly, EROFS},   // CANTOPEN
        {DriverKind::SQLite, "14", "unable to open database file", Kind::ReadOnly, EACCES},   // its folder
        {DriverKind::SQLite, "14", "unable to open database file", Kind::Failed, ENOENT},
        {DriverKind::SQLite, "264", "attempt to write a readonly database", Kind::ReadOnly},       // READONLY_RECOVERY
        {DriverKind::SQLite, "1288", "attempt to write a readonly database", Kind::ReadOnly},      // READONLY_CANTINIT
        {DriverKind::PostgreSQL, "58030", "could not write to file: Input/output error", Kind::DiskFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.text + " errno " + std::to_string(c.systemErrno));
        EXPECT_EQ(db::classify(c.driver, c.code, c.text, c.systemErrno), c.kind);
    }
}

namespace {

// A file system under the test's control, in front of SQLite's own: while failWith holds an
// errno, every write, sync and truncation of the database's files fails as the system's would
// (SQLite's I/O error, with that errno as the system's last error): EROFS for a disk the
// system turned read-only, EIO for one failing. While readOnly holds, a database file is opened
// for reading alone, as SQLite opens one the system will not let it write.
class FailingDisk {
public:
    FailingDisk()
    {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "ferrow-failing-disk";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &FailingDisk::open;
        vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
            FailingDisk* disk = static_cast<FailingDisk*>(v->pAppData);
            return disk->failWith ? disk->failWith.load() : disk->real_->xGetLastError(disk->real_, n, out);
        };
        instance_ = this;
        sqlite3_vfs_register(&vfs_, 1);   // the default of every connection opened from now on
    }
    ~FailingDisk()
    {
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
        instance_ = nullptr;
    }
    std::atomic<int> failWith{0};
    std::atomic<bool> readOnly{false};

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int failing(int code) { return instance_->failWith ? code : SQLITE_OK; }
    static int open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        FailingDisk* disk = static_cast<FailingDisk*>(v->pAppData);
        File* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        if (disk->readOnly && (flags & SQLITE_OPEN_MAIN_DB))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = disk->real_->xOpen(disk->real_, name, file->real, flags, outFlags);
        file->base.pMethods = file->real->pMethods ? &methods_ : nullptr;
        return rc;
    }
    static inline FailingDisk* instance_ = nullptr;
    static inline const sqlite3_io_methods methods_ = {
        3,
        [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            const int rc = failing(SQLITE_IOERR_WRITE);
            return rc != SQLITE_OK ? rc : real(f)->pMethods->xWrite(real(f), b, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 n) {
            const int rc = failing(SQLITE_IOERR_TRUNCATE);
            return rc != SQLITE_OK ? rc : real(f)->pMethods->xTruncate(real(f), n);
        },
        [](sqlite3_file* f, int flags) {
            const int rc = failing(SQLITE_IOERR_FSYNC);
            return rc != SQLITE_OK ? rc : real(f)->pMethods->xSync(real(f), flags);
        },
        [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
        [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
        [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
        [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
            return real(f)->pMethods->xFetch(real(f), o, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
    };

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

} // namespace

// The SQLite file's disk turned read-only or failing under a save is told as that, under a
// title of its own, inside a change or outside one (where SQLite's driver gives no code for the
// failed COMMIT): a warning the program plans for, never an unexpected error. Nothing is written,
// and once the disk can be written again the same save goes through. A file that may only be
// read is said so as the program starts, without speaking of anything saved.
TEST(DatabaseErrors, AnSqliteFileWhoseDiskFailsIsTheDiskReadOnlyOrFailing)
{
    using Kind = db::DbError::Kind;
    if (testing_support::testingPostgres())
        return;   // SQLite's file alone
    FailingDisk disk;
    QTemporaryDir dir;
    db::Database d;
    QString error;
    db::ConnectionSpec connection;
    connection.driver = db::DriverKind::SQLite;
    connection.database = dir.filePath("failing.db");
    ASSERT_TRUE(d.open(connection, error)) << error.toStdString();
    d.exec("CREATE TABLE f (Body TEXT)");
    const struct {
        int systemErrno;
        Kind kind;
        const char* title;
        const char* words;
    } cases[] = {
        {EROFS, Kind::DiskReadOnly, "Disk Read-Only",
         "The disk that holds the database has turned read-only, so nothing was saved."},
        {EIO, Kind::DiskFailed, "Disk Error",
         "The disk that holds the database could not be read or written, so nothing was saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        disk.failWith = c.systemErrno;
        expectPlannedFailure(d, "typed", c.kind, c.title, c.words);
        disk.failWith = 0;
        EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM f").toInt(), 0);
    }
    d.exec("INSERT INTO f (Body) VALUES (?)", {QString("typed")});
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM f").toInt(), 1);

    d.close();
    disk.readOnly = true;
    db::Database readOnly;
    EXPECT_FALSE(readOnly.open(connection, error));
    EXPECT_TRUE(error.contains("it may only be read, not changed")) << error.toStdString();
    EXPECT_FALSE(error.contains("saved")) << error.toStdString();
}

// A log line that cannot be written (its folder gone, its disk full) is kept, and the message
// then does not send the user to a log without it; the line is written once the log can be.
TEST(DatabaseErrors, ALogLineThatCannotBeWrittenIsKeptAndWrittenLater)
{
    TestDb t(false);
    db::Database& d = t.db();
    QTemporaryDir dir;
    const QString folder = dir.filePath("logs");
    const QString log = folder + "/ferrow.log";
    db::setErrorLogPath(log);
    const auto failure = [&](const char* table) {
        try {
            d.exec(QStringLiteral("SELECT * FROM %1").arg(table));
        } catch (const db::DbError& e) {
            return e;
        }
        return db::DbError("not failed");
    };
    const db::DbError unlogged = failure("missing_first");
    EXPECT_FALSE(unlogged.logged());
    EXPECT_FALSE(unlogged.message().contains("ferrow.log")) << unlogged.message().toStdString();
    EXPECT_TRUE(unlogged.message().contains("tell your administrator"));

    ASSERT_TRUE(QDir().mkpath(folder));
    const db::DbError logged = failure("missing_second");
    EXPECT_TRUE(logged.logged());
    EXPECT_TRUE(logged.message().contains("ferrow.log"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("missing_first"));
    EXPECT_TRUE(lines[1].contains("missing_second"));
    db::setErrorLogPath(QString());
}

// A commit is on the disk before the program says it is saved: SQLite syncs every commit.
TEST(DatabaseOpen, SqliteSyncsEveryCommit)
{
    TestDb t(false);
    if (t.isPostgres())
        return;   // PostgreSQL syncs its log at every commit by default
    EXPECT_GE(t.db().scalar("PRAGMA synchronous").toInt(), 2);   // FULL, or EXTRA
    EXPECT_EQ(t.db().scalar("PRAGMA journal_mode").toString(), "wal");
}
