#include "db/Database.h"
#include "db/Password.h"
#include "db/Values.h"
#include "support/db/StandInServer.h"
#include "support/db/TestDb.h"

#include <QCoreApplication>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int runTool(const QStringList& args, const QByteArray& input = {}, QString* output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(FERROW_ADMIN_TOOL), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

unsigned fileMode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// An empty database of its own on the test server for a test of init's rights, with the
// workstations' role there; dropped at the end.
struct RolesDatabase {
    explicit RolesDatabase(const char* prefix)
    {
        if (!db::parseConnectionString(qEnvironmentVariable("FERROW_TEST_PG"), owner, error) || !server.open(owner, error))
            return;
        name = QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QCoreApplication::applicationPid());
        testing_support::ensureRole(server, staff);
        server.exec("DROP DATABASE IF EXISTS " + name);
        server.exec("CREATE DATABASE " + name);
        conn = QStringLiteral("Driver=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4")
                   .arg(owner.host).arg(owner.port).arg(name, owner.user);
    }
    ~RolesDatabase()
    {
        try {
            if (!name.isEmpty())
                server.exec("DROP DATABASE IF EXISTS " + name);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    db::ConnectionSpec owner;
    db::Database server;
    QString error, name, conn;
    const QString staff = QString::fromLatin1(testing_support::kStaffRole);
};

} // namespace

// The login ignores blanks around a typed password, so the tool must not store one that has
// them: such an administrator could never log in.
TEST(AdminTool, RefusesPasswordsWithBlanksAroundThem)
{
    QTemporaryDir dir;
    const QString conn = "Driver=SQLite;Database=" + dir.filePath("f.db");
    ASSERT_EQ(runTool({"init", "--connection", conn}), 0);
    for (const char* password : {" secret\n", "secret \n", "\tsecret\n"})
        EXPECT_EQ(runTool({"add-admin", "boss", "--connection", conn}, password), 1) << password;
    ASSERT_EQ(runTool({"add-admin", "boss", "--connection", conn}, "secret\n"), 0);

    db::ConnectionSpec target;
    QString error;
    ASSERT_TRUE(db::parseConnectionString(conn, target, error));
    db::Database database;
    ASSERT_TRUE(database.open(target, error)) << error.toStdString();
    const QString stored = db::toText(database.scalar("SELECT Password FROM Employee WHERE Username = ?", {"boss"}));
    EXPECT_TRUE(db::verifyPassword(stored, "secret"));
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM Employee").toInt(), 1);
}

// A new SQLite database file is its owner's alone, whoever creates it (init, or any program
// opening a path where there is none), and so is its journal. An existing file keeps its
// permissions; init says how to tighten them when other users can read or change it.
TEST(AdminTool, ANewDatabaseFileIsTheOwnersAloneAndInitSaysHowToTightenAnOldOne)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int existing;   // the mode of the file there before; -1: none
        unsigned mode;
        bool advised;
    };
    const Case cases[] = {
        {"new", -1, 0600, false},
        {"there, readable by everyone", 0644, 0644, true},
        {"there, readable by the group", 0640, 0640, true},
        {"there, writable by the group", 0620, 0620, true},
        {"there, the owner's alone", 0600, 0600, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("it's %1.db").arg(++n));
        if (c.existing >= 0) {
            QFile(path).open(QIODevice::WriteOnly);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existing)), 0);
        }
        QString output;
        ASSERT_EQ(runTool({"init", "--connection", "Driver=SQLite;Database=" + path}, {}, &output), 0);
        EXPECT_EQ(fileMode(path), c.mode);
        const QString advice = "chmod 600 '" + QString(path).replace("'", "'\\''") + "'";
        EXPECT_EQ(output.contains(advice), c.advised) << output.toStdString();
    }

    const QString path = dir.filePath("opened.db");
    db::ConnectionSpec target;
    QString error;
    ASSERT_TRUE(db::parseConnectionString("Driver=SQLite;Database=" + path, target, error));
    db::Database database;
    ASSERT_TRUE(database.open(target, error)) << error.toStdString();
    database.exec("CREATE TABLE t (ID INTEGER PRIMARY KEY)");
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(fileMode(path + "-wal"), 0600u);
}

// init on a database of an older version says what it upgrades and how far the rebuild of the
// runs of invoiced months has come; a second init has nothing to do.
TEST(AdminTool, InitSaysWhatTheUpgradeDoesAndHowFarItHasCome)
{
    QTemporaryDir dir;
    const QString conn = "Driver=SQLite;Database=" + dir.filePath("older.db");
    ASSERT_EQ(runTool({"init", "--connection", conn}), 0);
    {
        db::ConnectionSpec target;
        QString error;
        ASSERT_TRUE(db::parseConnectionString(conn, target, error));
        db::Database database;
        ASSERT_TRUE(database.open(target, error)) << error.toStdString();
        database.exec("INSERT INTO ServiceContract (Status, ContractDate) VALUES (?, ?)", {QString("Active"), QDate(2010, 3, 1)});
        database.exec("UPDATE SchemaVersion SET Version = ?", {5});
    }
    QString output;
    ASSERT_EQ(runTool({"init", "--connection", conn}, {}, &output), 0);
    EXPECT_TRUE(output.contains("from schema version 5 to")) << output.toStdString();
    EXPECT_TRUE(output.contains("Rebuilding the runs of invoiced months: 1 of 1 contracts")) << output.toStdString();
    EXPECT_TRUE(output.contains("Upgraded the database")) << output.toStdString();
    ASSERT_EQ(runTool({"init", "--connection", conn}, {}, &output), 0);
    EXPECT_TRUE(output.startsWith("The database is up to date")) << output.toStdString();
}

// init --grant gives the workstations' role the rows and nothing else: it reads and writes
// them, but cannot drop a trigger of the billing guard, alter, truncate or drop a table, change
// the schema version or drop the database; an upgrade by init later gives it what the upgrade
// made. The grant is refused for a role that would gain nothing or does not exist.
TEST(AdminTool, InitGrantGivesTheWorkstationsRoleTheRowsOnlyThroughEveryUpgrade)
{
    if (!testing_support::testingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    RolesDatabase roles("ferrow_grant");
    ASSERT_FALSE(roles.conn.isEmpty()) << roles.error.toStdString();
    const QString &conn = roles.conn, &name = roles.name, &staff = roles.staff;
    const db::ConnectionSpec& owner = roles.owner;
    QString error;

    for (const QString& refused : {QStringLiteral("nosuchrole"), owner.user})
        EXPECT_EQ(runTool({"init", "--grant", refused, "--connection", conn}), 1) << refused.toStdString();
    ASSERT_EQ(runTool({"init", "--grant", staff, "--connection", conn}), 0);

    db::ConnectionSpec asStaff;
    ASSERT_TRUE(db::parseConnectionString(conn, asStaff, error));
    asStaff.user = staff;
    const auto refusedAsStaff = [&](const QStringList& statements) {
        db::Database workstation;
        ASSERT_TRUE(workstation.open(asStaff, error)) << error.toStdString();
        for (const QString& sql : statements)
            EXPECT_THROW(workstation.exec(sql), db::DbError) << sql.toStdString();
        EXPECT_EQ(workstation.insert("INSERT INTO CalendarEvents (Description) VALUES (?) RETURNING ID", {QString("ok")}) > 0, true);
        EXPECT_EQ(workstation.exec("DELETE FROM CalendarEvents WHERE Description = ?", {QString("ok")}), 1);
        EXPECT_EQ(workstation.scalar("SELECT COUNT(*) FROM SchemaVersion").toInt(), 1);
    };
    const QStringList changes = {"DROP TRIGGER tr_invoiceitems_delete_run ON InvoiceItems",
                                 "ALTER TABLE InvoiceItems DISABLE TRIGGER ALL",
                                 "ALTER TABLE Employee ADD COLUMN Taken TEXT",
                                 "DROP TABLE ContractInvoicedRun",
                                 "TRUNCATE InvoiceItems",
                                 "UPDATE SchemaVersion SET Version = 1",
                                 "CREATE TABLE Mine (ID INTEGER)"};
    refusedAsStaff(changes);
    {
        db::ConnectionSpec elsewhere = asStaff;
        elsewhere.database = owner.database;
        db::Database workstation;
        ASSERT_TRUE(workstation.open(elsewhere, error)) << error.toStdString();
        EXPECT_THROW(workstation.exec("DROP DATABASE " + name), db::DbError);
    }

    // An upgrade (here of a database that lost a table) keeps the role's rights, on the new
    // table too.
    {
        db::ConnectionSpec target;
        ASSERT_TRUE(db::parseConnectionString(conn, target, error));
        db::Database database;
        ASSERT_TRUE(database.open(target, error)) << error.toStdString();
        database.exec("DROP TABLE CalendarEvents");
        database.exec("UPDATE SchemaVersion SET Version = Version - 1");
    }
    QString output;
    ASSERT_EQ(runTool({"init", "--connection", conn}, {}, &output), 0);
    EXPECT_TRUE(output.contains("Upgraded the database")) << output.toStdString();
    refusedAsStaff(changes);
}

// An upgrade keeps the rights of every role on what existed as the administrator left them: a
// read-only role stays read-only, and the workstations' role, narrowed after --grant, stays
// narrowed. Only the roles granted with --grant get the rights on what the upgrade adds, and
// init says whose rights it changed. A database granted before the granted roles were
// remembered takes for granted the roles that may write rows, and no reader.
TEST(AdminTool, AnUpgradeKeepsEveryRolesRightsAndGivesTheGrantedOnesWhatItAdds)
{
    if (!testing_support::testingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    RolesDatabase roles("ferrow_upgrade");
    ASSERT_FALSE(roles.conn.isEmpty()) << roles.error.toStdString();
    const QString &conn = roles.conn, &staff = roles.staff;
    const QString auditor = QStringLiteral("ferrow_auditor_%1").arg(QCoreApplication::applicationPid());
    roles.server.exec("DROP ROLE IF EXISTS " + auditor);
    roles.server.exec("CREATE ROLE " + auditor);
    // Its rights in the database go with it.
    const auto dropAuditor = qScopeGuard([&] {
        try {
            roles.server.exec("DROP DATABASE IF EXISTS " + roles.name);
            roles.server.exec("DROP ROLE " + auditor);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    });
    QString error;
    ASSERT_EQ(runTool({"init", "--grant", staff, "--connection", conn}), 0);

    db::ConnectionSpec target;
    ASSERT_TRUE(db::parseConnectionString(conn, target, error));
    db::Database database;
    ASSERT_TRUE(database.open(target, error)) << error.toStdString();
    // The administrator's own choices after set-up.
    database.exec("GRANT USAGE ON SCHEMA public TO " + auditor);
    database.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + auditor);
    database.exec("REVOKE UPDATE ON Employee FROM " + staff);
    database.exec("REVOKE UPDATE, DELETE ON EmployeeLoginLog FROM " + staff);
    // Every right of every role on every table and sequence but the one the upgrade makes again.
    const auto rights = [&database] {
        QStringList held;
        QSqlQuery q = database.query(
            "SELECT c.relname || ' ' || r.rolname || ' ' || a.privilege_type FROM pg_class c "
            "CROSS JOIN LATERAL aclexplode(c.relacl) a JOIN pg_roles r ON r.oid = a.grantee "
            "WHERE c.relnamespace = 'public'::regnamespace AND c.relname NOT LIKE 'calendarevents%' "
            "ORDER BY 1");
        while (q.next())
            held << q.value(0).toString();
        return held;
    };
    const auto rightsOnNewTable = [&database](const QString& role) {
        return database.scalar("SELECT string_agg(p, ',' ORDER BY p) FROM unnest(ARRAY['SELECT','INSERT','UPDATE',"
                               "'DELETE','TRUNCATE']) p WHERE has_table_privilege(?, 'calendarevents', p)",
                               {role})
            .toString();
    };
    const auto upgrade = [&](QString* output) {
        database.exec("DROP TABLE CalendarEvents");
        database.exec("UPDATE SchemaVersion SET Version = Version - 1");
        ASSERT_EQ(runTool({"init", "--connection", conn}, {}, output), 0);
        EXPECT_TRUE(output->contains("Upgraded the database")) << output->toStdString();
    };
    const QStringList before = rights();
    ASSERT_TRUE(before.contains("employee " + auditor + " SELECT"));
    ASSERT_FALSE(before.contains("employee " + staff + " UPDATE"));

    for (const char* round : {"granted with --grant", "granted before granted roles were remembered"}) {
        SCOPED_TRACE(round);
        QString output;
        upgrade(&output);
        EXPECT_EQ(rights(), before);
        EXPECT_EQ(rightsOnNewTable(staff), "DELETE,INSERT,SELECT,UPDATE");
        EXPECT_EQ(rightsOnNewTable(auditor), "");
        EXPECT_TRUE(output.contains("The role \"" + staff + "\" may read and write the rows of what the upgrade added "
                                    "(CalendarEvents)"))
            << output.toStdString();
        EXPECT_FALSE(output.contains(auditor)) << output.toStdString();
        // An older ferrow-admin remembered no one.
        database.exec("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM " + staff);
        database.exec("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON SEQUENCES FROM " + staff);
    }
    database.close();
}

// The database's password is never needed on the command line: on a terminal, ferrow-admin asks
// for it (not shown) when the server wants one that neither the connection string nor .pgpass
// gives, and tries once more with it; without a terminal it asks nothing and reads nothing.
// (A stand-in server asks here, without TLS, so the password that comes out can be seen.)
TEST(AdminTool, AsksForTheDatabasePasswordOnATerminalOnlyAndDoesNotShowIt)
{
    testing_support::StandInServer standIn;
    const QString conn =
        QStringLiteral("Driver=PostgreSQL;Host=127.0.0.1;Port=%1;Database=ferrow;User=ferrow").arg(standIn.port());
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    EXPECT_EQ(runTool({"init", "--connection", conn}, "Piped-pw\n"), 1);
    EXPECT_TRUE(standIn.passwords().isEmpty()) << standIn.passwords().toStdString();

    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(FERROW_ADMIN_TOOL, FERROW_ADMIN_TOOL, "init", "--connection", conn.toLocal8Bit().constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QByteArray shown;
    bool typed = false;
    for (;;) {
        pollfd p{terminal, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, int(n));
        if (!typed && shown.contains("Password of the database role ferrow on 127.0.0.1: ")) {
            ASSERT_EQ(::write(terminal, "Typed-pw\n", 9), 9);
            typed = true;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    qunsetenv("PGPASSFILE");
    EXPECT_TRUE(typed) << shown.toStdString();
    EXPECT_EQ(standIn.passwords().toStdString(), "Typed-pw");
    EXPECT_FALSE(shown.contains("Typed-pw")) << shown.toStdString();
}
