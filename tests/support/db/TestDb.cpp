/*
 * Gives each test its own database. On SQLite it is a file in a temporary folder. On PostgreSQL it
 * is a schema named after the process ID and a counter, created through the FERROW_TEST_PG
 * connection and, when the schema is wanted, used through kStaffRole. On PostgreSQL every
 * connection handed out (the main one, openSecond, ownerDb) sets its search_path to that schema
 * when it opens. The destructor closes those connections and then drops the schema through a fresh
 * owner connection. OwnPostgresServer wraps the scripts/pg helper to start, pause, resume, restart
 * and stop a server of its own, and keeps the connection string the start prints.
 */
#include "support/db/TestDb.h"

#include "db/Grants.h"
#include "db/Schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace testing_support {

namespace {
// Shared by every TestDb in the process, so two databases made by one program get different schema
// names.
QAtomicInt counter;
}

bool testingPostgres()
{
    // Compared in lower case: "PostgreSQL" and "postgresql" both match, "postgres" does not.
    return qEnvironmentVariable("FERROW_TEST_DIALECT").toLower() == "postgresql";
}

TestDb::TestDb(bool withSchema)
{
    db_ = std::make_unique<db::Database>();
    QString error;
    if (testingPostgres()) {
        const QString conn = qEnvironmentVariable("FERROW_TEST_PG");
        // Without FERROW_TEST_PG the constructor throws either way; only the message differs, so a
        // CI run reports the missing server instead of a skip.
        if (conn.isEmpty()) {
            // Never pass quietly in CI: there a PostgreSQL run without a server is a failure.
            if (qEnvironmentVariable("CI") == "true")
                throw db::DbError("FERROW_TEST_PG is not set but CI wants the PostgreSQL tests");
            throw db::DbError("SKIP: no PostgreSQL server (FERROW_TEST_PG is not set)");
        }
        if (!db::parseConnectionString(conn, spec_, error))
            throw db::DbError(error);
        // ownerSpec_ keeps the server's own user before spec_ may be switched to kStaffRole below;
        // ownerDb, ownerConnectionString and the destructor connect with it.
        ownerSpec_ = spec_;
        // With process ID 4711, the third TestDb of the program gets schema t_4711_2.
        schemaName_ = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddOrdered(1));
        {
            db::Database admin;
            if (!admin.open(spec_, error))
                throw db::DbError(error);
            // A schema of the same name left from before is dropped first, so CREATE SCHEMA does
            // not fail on it.
            admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName_));
            admin.exec(QStringLiteral("CREATE SCHEMA %1").arg(schemaName_));
            if (withSchema) {
                // Made by the owner, as ferrow-admin init makes it, and used as the workstations
                // use it: through a role that may only read and write rows.
                admin.exec(QStringLiteral("SET search_path TO %1").arg(schemaName_));
                db::schema::createOrUpgrade(admin);
                ensureRole(admin, QString::fromLatin1(kStaffRole));
                db::grants::grantDataRights(admin, QString::fromLatin1(kStaffRole));
                // From here spec_ names the staff role with no password, so the main connection
                // below, openSecond and connectionString all act as that role.
                spec_.user = QString::fromLatin1(kStaffRole);
                spec_.password.clear();
                spec_.hasPassword = false;
            }
        }
        // Set before open so the main connection's session lands in the test's schema.
        db_->setSessionSql({QStringLiteral("SET search_path TO %1").arg(schemaName_)});
    } else {
        spec_.driver = db::DriverKind::SQLite;
        spec_.database = dir_.filePath("test.db");
        ownerSpec_ = spec_;
    }
    if (!db_->open(spec_, error))
        throw db::DbError(error);
    // On PostgreSQL the schema was already built by admin; on SQLite it is built through the
    // test's own connection.
    if (withSchema && !isPostgres())
        db::schema::createOrUpgrade(*db_);
    // Made current only after open and schema creation succeeded; a throw earlier leaves the
    // current connection as it was.
    db::setCurrent(db_.get());
}

TestDb::~TestDb()
{
    // Cleared only when the current connection is still this one, since a later TestDb may have
    // replaced it.
    if (db::hasCurrent() && &db::current() == db_.get())
        db::setCurrent(nullptr);
    // The test's own connections close before the schema is dropped, so the drop does not run
    // while they still use it.
    db_.reset();
    owner_.reset();
    if (!schemaName_.isEmpty()) {
        db::Database admin;
        QString error;
        // A failed open or drop is ignored, because an exception leaving a destructor would end
        // the program.
        if (admin.open(ownerSpec_, error)) {
            try {
                admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName_));
            } catch (const db::DbError&) {
            }
        }
    }
}

// lockWait is applied before open so it holds for the connection's first statement.
std::unique_ptr<db::Database> TestDb::openSecond(int lockWait)
{
    auto second = std::make_unique<db::Database>();
    second->setLockWait(lockWait);
    // On SQLite schemaName_ is empty and the second connection simply opens the same file.
    if (!schemaName_.isEmpty())
        second->setSessionSql({QStringLiteral("SET search_path TO %1").arg(schemaName_)});
    QString error;
    if (!second->open(spec_, error))
        throw db::DbError(error);
    return second;
}

db::Database& TestDb::ownerDb()
{
    // Opened on first use and reused afterwards; the destructor resets it along with db_.
    if (!owner_) {
        owner_ = std::make_unique<db::Database>();
        if (!schemaName_.isEmpty())
            owner_->setSessionSql({QStringLiteral("SET search_path TO %1").arg(schemaName_)});
        QString error;
        if (!owner_->open(ownerSpec_, error))
            throw db::DbError(error);
    }
    return *owner_;
}

QString TestDb::ownerConnectionString() const
{
    // On SQLite spec_ is never switched to another user, so both strings name the same file.
    if (ownerSpec_.driver == db::DriverKind::SQLite)
        return connectionString();
    // The two-argument arg fills %3 and %4 in one pass, so a database name that contains "%4" is
    // not substituted again; no password goes into the string.
    return QStringLiteral("Driver=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4")
        .arg(ownerSpec_.host).arg(ownerSpec_.port).arg(ownerSpec_.database, ownerSpec_.user);
}

void ensureRole(db::Database& owner, const QString& role)
{
    // The role name is bound as a value here but must be written into the CREATE ROLE text below,
    // since PostgreSQL takes no parameter for a role name.
    if (owner.scalar("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?", {role}).toInt() > 0)
        return;
    // Test programs run side by side: another may make the role meanwhile.
    try {
        owner.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    } catch (const db::DbError&) {
        // Rethrows only when the role still does not exist, so losing the race to another program
        // is no error.
        if (owner.scalar("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?", {role}).toInt() == 0)
            throw;
    }
}

QString TestDb::connectionString() const
{
    if (spec_.driver == db::DriverKind::SQLite)
        return "Driver=SQLite;Database=" + spec_.database;
    return QStringLiteral("Driver=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4")
        .arg(spec_.host).arg(spec_.port).arg(spec_.database, spec_.user);
}

namespace {

// Runs scripts/pg with args and waits up to 120 seconds; a timeout, a crash or a nonzero exit
// gives false. On success, the trimmed standard output goes to out.
bool runPg(const QStringList& args, QString* out = nullptr, const QString& tlsFolder = QString())
{
    QProcess p;
    // FERROW_PG_TLS is added to a copy of this process's environment only when a TLS folder is
    // set; otherwise the helper inherits the environment unchanged.
    if (!tlsFolder.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FERROW_PG_TLS"), tlsFolder);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(FERROW_SOURCE_DIR "/scripts/pg"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

// With name "tls" and process ID 4711, the folder is tls-4711 in the system's temporary folder.
OwnPostgresServer::OwnPostgresServer(const QString& name)
    : folder_(QDir::tempPath() + QStringLiteral("/%1-%2").arg(name).arg(QCoreApplication::applicationPid()))
{
}

OwnPostgresServer::~OwnPostgresServer()
{
    // Stops only a server that start reported as running; the result is ignored.
    if (started_)
        runPg({QStringLiteral("stop"), folder_});
}

bool OwnPostgresServer::start()
{
    // Beside the suite's server on a chosen port, or on a free one scripts/pg finds.
    QStringList args = {QStringLiteral("start"), folder_};
    bool chosen = false;
    // With FERROW_TEST_PG_PORT=5432 the server asks for 5433; when the variable is unset or not a
    // number, no port is passed and scripts/pg picks one.
    const int suitePort = qEnvironmentVariableIntValue("FERROW_TEST_PG_PORT", &chosen);
    if (chosen)
        args << QString::number(suitePort + 1);
    // connection_ receives what scripts/pg prints when the start succeeds.
    started_ = runPg(args, &connection_, tlsFolder_);
    return started_;
}

bool OwnPostgresServer::restart() { return runPg({QStringLiteral("restart"), folder_}); }
bool OwnPostgresServer::pause() { return runPg({QStringLiteral("pause"), folder_}); }
bool OwnPostgresServer::resume() { return runPg({QStringLiteral("resume"), folder_}); }

bool OwnPostgresServer::stop()
{
    // started_ stays true when the stop fails, so the destructor tries to stop the server again.
    if (runPg({QStringLiteral("stop"), folder_}))
        started_ = false;
    return !started_;
}

} // namespace testing_support
