#pragma once
// A fresh database for one test, of the dialect named by FERROW_TEST_DIALECT
// ("sqlite", the default, or "postgresql" using the server in FERROW_TEST_PG). On PostgreSQL a
// database with the schema is made by the server's role (FERROW_TEST_PG's user), which owns it,
// and the test works in it as the workstations do: as kStaffRole, which holds the rights
// "ferrow-admin init --grant" gives (rows only), so a statement of the program that needs more
// fails its test.
#include "db/Database.h"

#include <QTemporaryDir>
#include <memory>

namespace testing_support {

// The workstations' role of the test server: no superuser, no owner, rights on rows only.
inline constexpr const char* kStaffRole = "ferrow_staff";

// Makes the login role on the server when it is not there (owner: a superuser's connection).
void ensureRole(db::Database& owner, const QString& role);

class TestDb {
public:
    // Creates an empty database (withSchema false) or one with the full schema and seed rows,
    // and makes it the program's current connection.
    explicit TestDb(bool withSchema = true);
    ~TestDb();

    db::Database& db() { return *db_; }
    const db::ConnectionSpec& target() const { return spec_; }
    // A second, independent connection to the same database (another copy of the program);
    // lockWait: how long its statements wait for another session's lock, in milliseconds
    // (0: as the program waits).
    std::unique_ptr<db::Database> openSecond(int lockWait = 0);
    bool isPostgres() const { return spec_.driver == db::DriverKind::PostgreSQL; }
    // A connection string that names this database (for config.txt based tests), as the
    // workstations' role on PostgreSQL.
    QString connectionString() const;
    // A connection of the database's owner, beside db(), for a test that changes the schema
    // (on SQLite simply a second connection).
    db::Database& ownerDb();
    QString ownerConnectionString() const;

private:
    QTemporaryDir dir_;
    db::ConnectionSpec spec_, ownerSpec_;
    QString schemaName_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Database> owner_;
};

// True when the tests run on PostgreSQL.
bool testingPostgres();

// A PostgreSQL server of a test's own (scripts/pg), so the test can restart or stop it without
// disturbing the other tests that share the suite's server: in a folder of its own, on the port
// after FERROW_TEST_PG_PORT when that is set, else on a free one. Stopped when destroyed.
class OwnPostgresServer {
public:
    explicit OwnPostgresServer(const QString& name);   // the folder: name and the process ID
    ~OwnPostgresServer();
    OwnPostgresServer(const OwnPostgresServer&) = delete;
    OwnPostgresServer& operator=(const OwnPostgresServer&) = delete;

    // Serves TLS with the folder's server.crt and server.key from the next start on.
    void setTls(const QString& folder) { tlsFolder_ = folder; }
    bool start();      // false when no server could be started
    bool restart();
    bool pause();      // stopped, to be resumed on the same port: the database is out of reach
    bool resume();
    bool stop();
    const QString& connection() const { return connection_; }

private:
    QString folder_, connection_, tlsFolder_;
    bool started_ = false;
};

} // namespace testing_support

// Skips (outside CI) or fails (in CI) when the PostgreSQL server is wanted but unreachable.
