// config.txt, the connection, the second-copy check and the way to the login window.
#include "CoreFixture.h"

#include "core/frmCompanyInfo.h"
#include "core/frmLogin.h"
#include "db/ConfigFile.h"
#include "db/Database.h"
#include "support/db/SettingsFolders.h"
#include "support/db/StandInServer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace core_tests;

namespace {

// A config.txt text and what parsing should give; the connection string is the third field and the
// document folder the fifth.
struct ConfigCase {
    const char* name;
    const char* text;
    bool ok;
    const char* connection; // field 3
    const char* folder;     // field 5
};

class ParseConfig : public ::testing::TestWithParam<ConfigCase> {};

// When parsing succeeds it must give exactly five fields, however the text is split.
TEST_P(ParseConfig, ReadsTheThirdAndFifthField)
{
    const ConfigCase& c = GetParam();
    QStringList fields;
    EXPECT_EQ(modMain::ParseConfigText(QString::fromUtf8(c.text), fields), c.ok) << fields.join('|').toStdString();
    if (c.ok) {
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields.at(2).toStdString(), c.connection);
        EXPECT_EQ(fields.at(4).toStdString(), c.folder);
    }
}

// Fields are split at line ends and at commas outside double quotes. The quotes are removed,
// blanks around a field are dropped, and an empty line still counts as a field. For example,
// "a\nb, Host=h,x\nd\n" gives a, b, Host=h, x, d, so the unquoted comma pushes "d" into the fifth
// field. Three labelled lines also give five fields, since each label is split off at its comma.
// Fewer than five fields fail, and nothing after the fifth is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseConfig,
    ::testing::Values(
        ConfigCase{"FiveLines", "a\nb\nconn\nd\nfolder\n", true, "conn", "folder"},
        ConfigCase{"OneLine", "a,b,conn,d,folder", true, "conn", "folder"},
        ConfigCase{"ThreeLinesWithLabels", "Ferrow\r\nDatabase, Driver=SQLite;Database=x.db\r\nDocuments, /tmp/docs\r\n",
                   true, "Driver=SQLite;Database=x.db", "/tmp/docs"},
        ConfigCase{"QuotedComma", "a\nb, \"Host=h,x;Database=d\"\nd, \"C:\\docs, old\"\n", true, "Host=h,x;Database=d",
                   "C:\\docs, old"},
        ConfigCase{"UnquotedCommaShiftsFields", "a\nb, Host=h,x\nd\n", true, "Host=h", "d"},
        ConfigCase{"EmptyLineIsAField", "a\n\nconn\n\nfolder", true, "conn", "folder"},
        ConfigCase{"BlanksBeforeFieldSkipped", "a,   b,   conn,\td,  folder  ", true, "conn", "folder"},
        ConfigCase{"NothingAfterFifthRead", "a,b,c,d,e,f,g\n", true, "c", "e"},
        ConfigCase{"FourFields", "a,b,c,d", false, "", ""},
        ConfigCase{"Empty", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder with an executable's config.txt; the user's and the machine's settings folders are
// folders of the test's own.
class StartUpFiles : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // config.txt "beside the program" is written into this temporary folder.
        modMain::ExecutableFolder = folder.path();
        // Leaves a CMakeCache.txt in the folder; the copy test below removes it so that the folder
        // stops counting as a build folder.
        testing_support::markBuildFolder(folder.path());
        // The user's and the machine's settings folders are moved inside the temporary folder, so
        // all three places searched for config.txt belong to the test. The old XDG_CONFIG_HOME is
        // kept for TearDown.
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath("home/.config")));
        db::setSystemSettingsFolder(folder.filePath("etc/ferrow"));
    }
    void TearDown() override
    {
        // The connection and lock that StartUp took are released and the test database is made
        // current again, so later tests do not run on the program's own connection.
        modMain::CloseConnection();
        modMain::ReleaseInstanceLock();
        db::setCurrent(&testDb.db());
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
        db::setSystemSettingsFolder("/etc/ferrow");
        CoreTest::TearDown();
    }
    // Writes text as UTF-8 to config.txt in the folder in, or beside the program when in is empty.
    // The folder is made first, and an existing file is overwritten.
    void writeConfig(const QString& text, const QString& in = QString())
    {
        QDir().mkpath(in.isEmpty() ? folder.path() : in);
        QFile f(QDir(in.isEmpty() ? folder.path() : in).filePath("config.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Where config.txt lies under the XDG_CONFIG_HOME set in SetUp.
    QString userFolder() const { return folder.filePath("home/.config/ferrow"); }
    QTemporaryDir folder;
    QByteArray oldConfigHome;
};

struct FailureCase {
    const char* name;
    const char* config;   // nullptr: no config.txt
    const char* mentions; // the message names this (%1: the folder) ...
    const char* cause;    // ... and this
};

class StartUpFailure : public StartUpFiles, public ::testing::WithParamInterface<FailureCase> {};

// Each bad start must return false and leave a message naming the file or server and the cause,
// with the cause matched regardless of case. Neither the main window nor the login may open.
TEST_P(StartUpFailure, StopsWithAMessageNamingFileOrServerAndCause)
{
    const FailureCase& c = GetParam();
    if (c.config)
        writeConfig(QString::fromUtf8(c.config));
    // A zero-byte file makes the database exist while holding no data.
    if (QString(c.name) == "EmptyDatabase")
        QFile(folder.filePath("empty.db")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(modMain::StartUp());
    const QString error = modMain::LastStartupError();
    // %1 becomes the test's folder, since the messages name absolute paths.
    const QString mentions = QString::fromUtf8(c.mentions).replace("%1", folder.path());
    EXPECT_TRUE(error.contains(mentions)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.cause), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(MDI::current(), nullptr) << "no window opens";
    EXPECT_EQ(forms::findByClass("frmLogin"), nullptr);
}

// MissingConfig lists all three places searched, in order: beside the program, the user's folder,
// then the machine's. UnknownKey must name the misspelt key. A relative SQLite path is reported
// resolved against the folder of config.txt. A password written in inner quotes gets a hint about
// those quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailure,
    ::testing::Values(
        FailureCase{"MissingConfig", nullptr, "\"%1/config.txt\", \"%1/home/.config/ferrow/config.txt\", \"%1/etc/ferrow/config.txt\"",
                    "not found"},
        FailureCase{"TooFewFields", "a\nb, Driver=SQLite;Database=x.db\n", "%1/config.txt", "five"},
        FailureCase{"UnknownKey", "a\nb, \"Driver=SQLite;Databse=x.db\"\nd, e\n", "%1/config.txt", "Databse"},
        FailureCase{"MissingSqliteFile", "a\nb, \"Driver=SQLite;Database=nothere.db\"\nd, e\n", "%1/nothere.db",
                    "ferrow-admin init"},
        FailureCase{"EmptyDatabase", "a\nb, \"Driver=SQLite;Database=empty.db\"\nd, e\n", "%1/empty.db",
                    "no Ferrow data"},
        FailureCase{"PasswordQuotedInsideTheQuotedConnectionString",
                    "a\nb, \"Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"a;b\"\"\nd, e\n", "%1/config.txt",
                    "without the double quotes around it"},
        FailureCase{"ServerRefuses",
                    "a\nb, \"Driver=PostgreSQL;Host=127.0.0.1;Port=1;Database=ferrow;User=nobody\"\nd, e\n",
                    "127.0.0.1", "Cannot open"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in at the database server's address that declines TLS and asks for the password in
// clear gets nothing from a workstation whose config.txt asks for verify-full, and start-up
// stops saying the server could not be verified.
TEST_F(StartUpFiles, AStandInForTheServerGetsNoPasswordAndStartUpSaysItCouldNotBeVerified)
{
    // A local server that accepts connections; its counts show how many connections arrived and
    // which passwords it received.
    testing_support::StandInServer standIn;
    // The port comes from the server, and the connection string carries a password together with
    // sslmode=verify-full.
    writeConfig(QStringLiteral("Ferrow\nDatabase, Driver=PostgreSQL;Host=127.0.0.1;Port=%1;Database=ferrow;User=staff;"
                               "Password=S3cret-firm-pw;sslmode=verify-full;sslrootcert=firm-ca.crt\nDocuments, docs\n")
                    .arg(standIn.port()));
    EXPECT_FALSE(modMain::StartUp());
    const QString error = modMain::LastStartupError();
    EXPECT_TRUE(error.contains("The database server 127.0.0.1:" + QString::number(standIn.port()) +
                               " could not be verified"))
        << error.toStdString();
    // At least one connection reached the server, yet no password arrived, so the client stopped
    // before sending it.
    EXPECT_GE(standIn.connections(), 1);
    EXPECT_TRUE(standIn.passwords().isEmpty());
    EXPECT_EQ(MDI::current(), nullptr);
}

// An installed program finds config.txt in the user's folder, and reads a relative SQLite path
// from there, as ferrow-admin --config does.
TEST_F(StartUpFiles, AConfigInTheUsersFolderIsReadWhenNoneIsBesideTheProgram)
{
    // Nothing lies beside the program, so the user's config.txt is read. The SQLite file it names
    // does not exist, so start-up fails, and the message gives the path resolved against the
    // user's folder.
    const QString user = userFolder();
    writeConfig("Ferrow\nDatabase, \"Driver=SQLite;Database=ferrow.db\"\nDocuments, docs\n", user);
    EXPECT_FALSE(modMain::StartUp());
    const QString error = modMain::LastStartupError();
    EXPECT_TRUE(error.contains("\"" + user + "/ferrow.db\" named in \"" + user + "/config.txt\"")) << error.toStdString();
    // The connection string is kept exactly as written, relative path included, even though
    // start-up failed.
    EXPECT_EQ(modMain::ConnectionString, "Driver=SQLite;Database=ferrow.db");
}

// The whole start-up on the SQLite file of the test database (PostgreSQL test databases live
// in a schema a connection string cannot name; the path after the connection is tested on
// both below).
TEST_F(StartUpFiles, ConfigToLoginWindowWithOnlyFileAndExitEnabled)
{
    // This test runs only on the SQLite test database.
    if (testDb.isPostgres())
        GTEST_SKIP() << "covered by the connected part below";
    // StartUp reads these company values into modMain; the checks below compare each of them.
    d().exec("INSERT INTO Company (Name, State, KeyPressDelay, TaxRate, FilePreviewMaxSize) VALUES (?, ?, ?, ?, ?)",
             {"Acme Safety", "TX", 1.5, 0.0825, 500000});
    // Both values are quoted, so a comma in either stays within one field.
    writeConfig("Ferrow\nDatabase, \"" + testDb.connectionString() + "\"\nDocuments, \"" + folder.path() + "/docs\"\n");
    ASSERT_TRUE(modMain::StartUp()) << modMain::LastStartupError().toStdString();
    EXPECT_EQ(modMain::ConnectionString, testDb.connectionString());
    EXPECT_EQ(modMain::DocumentFolder, folder.path() + "/docs");
    EXPECT_EQ(modMain::CompanyName, "Acme Safety");
    EXPECT_EQ(modMain::KeyPressDelay, 1.5);
    EXPECT_EQ(modMain::FilePreviewMaxSize, 500000);
    // StartUp opens a connection of its own and makes it current; TearDown switches back to the
    // test's.
    EXPECT_NE(&db::current(), &testDb.db()) << "the program's own connection is current";

    MDI* mdi = MDI::current();
    ASSERT_NE(mdi, nullptr);
    EXPECT_EQ(mdi->windowTitle(), "Ferrow");
    EXPECT_NE(forms::find<frmLogin>(), nullptr);
    // A company row exists, so the settings form stays closed, unlike in the empty-table case
    // below.
    EXPECT_EQ(forms::find<frmCompanyInfo>(), nullptr);
    // Actions without an object name are skipped; of the named ones, only File and Exit are
    // enabled until login.
    for (QAction* a : mdi->findChildren<QAction*>()) {
        if (a->objectName().isEmpty())
            continue;
        const bool shouldBeOn = a->objectName() == "File" || a->objectName() == "Exit";
        EXPECT_EQ(a->isEnabled(), shouldBeOn) << a->objectName().toStdString();
    }
    EXPECT_FALSE(mdi->statusBar()->isEnabled());
    EXPECT_TRUE(messages.empty()) << messages.texts().join('|').toStdString();
}

// A copy of the program in a folder of its own (not its build folder) reads the config.txt
// beside it before the user's and the machine's, and opens the database that one names.
TEST_F(StartUpFiles, ACopyOfTheProgramOpensTheDatabaseOfTheConfigBesideIt)
{
    if (testDb.isPostgres())
        GTEST_SKIP() << "the SQLite file of the test database is what a connection string can name";
    // Removing the file that markBuildFolder left makes this an ordinary program folder, and that
    // is checked before going on.
    ASSERT_TRUE(QFile::remove(folder.filePath("CMakeCache.txt")));
    ASSERT_FALSE(db::isBuildFolder(folder.path()));
    // Both the user's folder and the program's own folder hold a config.txt; the connection string
    // checked below shows that the one beside the program wins.
    writeConfig("Ferrow\nDatabase, \"Driver=SQLite;Database=elsewhere.db\"\nDocuments, docs\n", userFolder());
    writeConfig("Ferrow\nDatabase, \"" + testDb.connectionString() + "\"\nDocuments, \"" + folder.path() + "/docs\"\n");
    ASSERT_TRUE(modMain::StartUp()) << modMain::LastStartupError().toStdString();
    EXPECT_EQ(modMain::ConnectionString, testDb.connectionString());
    EXPECT_EQ(modMain::DocumentFolder, folder.path() + "/docs");
    EXPECT_NE(forms::find<frmLogin>(), nullptr);
}

// Runs the part of start-up that follows opening the connection, with the program's folder set to
// a temporary one.
class StartUpConnected : public CoreTest {
protected:
    // Its own folder, so the instance lock is not shared with another test program running.
    void SetUp() override
    {
        CoreTest::SetUp();
        modMain::ExecutableFolder = folder.path();
    }
    void TearDown() override
    {
        // Releases the instance lock that StartUpConnected took, so the next test can take it
        // again.
        modMain::ReleaseInstanceLock();
        CoreTest::TearDown();
    }
    QTemporaryDir folder;
};

// With no Company row, the settings form opens beside the login, the company values stay at their
// defaults, and the CompanyInfo action stays disabled.
TEST_F(StartUpConnected, EmptyCompanyTableOpensSettingsBesideLogin)
{
    ASSERT_TRUE(modMain::StartUpConnected());
    EXPECT_NE(forms::find<frmCompanyInfo>(), nullptr);
    EXPECT_NE(forms::find<frmLogin>(), nullptr);
    EXPECT_EQ(modMain::KeyPressDelay, 0.0);
    EXPECT_EQ(modMain::CompanyName, "");
    EXPECT_FALSE(MDI::current()->findChild<QAction*>("CompanyInfo")->isEnabled());
}

// SQLite stores the values as given. Text, an empty value and 9999999999999 must all read as 0,
// while the name is still read.
TEST_F(StartUpConnected, StoredNumbersThatAreNoNumbersReadAsZero)
{
    if (testDb.isPostgres())
        GTEST_SKIP() << "a PostgreSQL number column cannot hold text";
    d().exec("INSERT INTO Company (Name, State, KeyPressDelay, TaxRate, FilePreviewMaxSize) VALUES (?, ?, ?, ?, ?)",
             {"Acme", "TX", "soon", "", "9999999999999"});
    modMain::LoadCompanySettings();
    EXPECT_EQ(modMain::KeyPressDelay, 0.0);
    EXPECT_EQ(modMain::TaxRate, 0.0);
    EXPECT_EQ(modMain::FilePreviewMaxSize, 0);
    EXPECT_EQ(modMain::CompanyName, "Acme");
}

// While the lock path is held, StartUpConnected refuses with one OK-only message, records no
// start-up error and opens no login; once the lock is released, it succeeds.
TEST_F(StartUpConnected, SecondCopyIsRefused)
{
    d().exec("INSERT INTO Company (Name, State) VALUES (?, ?)", {"Acme", "TX"});
    QLockFile first(modMain::InstanceLockPath());
    // A timeout of 0 makes tryLock return at once instead of waiting.
    ASSERT_TRUE(first.tryLock(0));
    EXPECT_FALSE(modMain::StartUpConnected());
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "This application is already running.");
    EXPECT_EQ(messages.last().title, "Application Already Running");
    EXPECT_EQ(messages.last().icon, ferrow::vbNoIcon);
    EXPECT_EQ(messages.last().buttons, ferrow::vbOKOnly);
    EXPECT_TRUE(modMain::LastStartupError().isEmpty());
    EXPECT_EQ(forms::findByClass("frmLogin"), nullptr);
    first.unlock();
    messages.clear();
    EXPECT_TRUE(modMain::StartUpConnected()) << "runs once the first copy has ended";
}

// The lock lives in a folder only this user can reach, named by his real user ID (not $USER,
// which anyone sets) and the config.txt: another account can neither make it first nor hold it.
TEST_F(StartUpConnected, TheInstanceLockIsTheUsersOwnWhateverTheEnvironmentSays)
{
    // A scope guard restores USER and XDG_RUNTIME_DIR even when an ASSERT ends the test early, and
    // an originally unset runtime folder is unset again rather than set empty.
    const QByteArray savedUser = qgetenv("USER"), savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        qputenv("USER", savedUser);
        if (savedRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
    });
    const QString uid = QString::number(::getuid());
    // Checks that the lock's file name starts with ferrow-<uid>- and that its folder, examined
    // with lstat so a link is not followed, is owned by this user with exactly mode 0700.
    auto expectPrivate = [&uid](const QString& lock) {
        ASSERT_FALSE(lock.isEmpty());
        EXPECT_TRUE(QFileInfo(lock).fileName().startsWith("ferrow-" + uid + "-")) << lock.toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(lock).absolutePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u) << lock.toStdString();
    };
    QTemporaryDir session;
    ::chmod(QFile::encodeName(session.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));
    const QString lock = modMain::InstanceLockPath();
    expectPrivate(lock);
    EXPECT_EQ(QFileInfo(lock).absolutePath(), session.path()) << "the session's own runtime folder";
    // Changing USER must leave the path unchanged, since the name comes from the real user ID.
    qputenv("USER", "someone-else");
    EXPECT_EQ(modMain::InstanceLockPath(), lock) << "$USER names nobody";

    // A runtime folder others may write to, or another account's (where its own lock lives),
    // is never used: the program's own private folder is.
    QTemporaryDir open, others;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    // A world-writable runtime folder is passed over in favour of the program's own private
    // folder, which still passes expectPrivate.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    expectPrivate(modMain::InstanceLockPath());
    EXPECT_FALSE(modMain::InstanceLockPath().startsWith(open.path()));
    // Only root can hand a folder to another account, so this part runs only as root.
    if (::getuid() == 0) {
        ::chmod(QFile::encodeName(others.path()).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(others.path()).constData(), 65534, 65534), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(others.path()));
        expectPrivate(modMain::InstanceLockPath());
        EXPECT_FALSE(modMain::InstanceLockPath().startsWith(others.path()));
    }

    // The lock is taken there.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session.path()));
    // With the private session folder back in place, the lock file appears at the path found at
    // the start.
    ASSERT_TRUE(modMain::AcquireInstanceLock());
    EXPECT_TRUE(QFileInfo::exists(lock));
    modMain::ReleaseInstanceLock();
}

// Where another account made the program's own runtime folder first (and the session has
// none), the copy starts without the single-copy check, and its log says so: the folder and why.
TEST_F(StartUpConnected, AStartWithoutTheSingleCopyCheckSaysWhyInTheLog)
{
    // TMPDIR, XDG_RUNTIME_DIR and the log path are restored by the guard, and variables that were
    // unset stay unset.
    const QByteArray savedTmp = qgetenv("TMPDIR"), savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QString savedLog = db::errorLogPath();
    QTemporaryDir tmp;
    const auto restore = qScopeGuard([&] {
        for (const auto& [name, value] : {std::pair{"TMPDIR", savedTmp}, std::pair{"XDG_RUNTIME_DIR", savedRuntime}}) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        db::setErrorLogPath(savedLog);
    });
    // The folder the program falls back to under TMPDIR when the session has no runtime folder,
    // named with the real user ID.
    const QString taken = tmp.filePath(QStringLiteral("ferrow-runtime-%1").arg(::getuid()));
    const QByteArray takenPath = QFile::encodeName(taken);
    // Another account's folder where root can make one; else another's link, all a test without
    // root can plant there.
    QString why = "is a link, not a folder";
    // As root, a real folder owned by another account is made there; otherwise a link to tmp is
    // made. The reason expected in the log changes to match.
    if (::getuid() == 0) {
        ASSERT_EQ(::mkdir(takenPath.constData(), 0700), 0);
        ASSERT_EQ(::chown(takenPath.constData(), 65534, 65534), 0);
        why = "belongs to another account";
    } else {
        ASSERT_TRUE(QFile::link(tmp.path(), taken));
    }
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    // With no session runtime folder, start-up has to use the folder planted under TMPDIR.
    qunsetenv("XDG_RUNTIME_DIR");
    db::setErrorLogPath(tmp.filePath("ferrow.log"));
    d().exec("INSERT INTO Company (Name, State) VALUES (?, ?)", {"Acme", "TX"});

    // Start-up still succeeds without the single-copy check; the reason goes to the log file and
    // no message box is shown.
    ASSERT_TRUE(modMain::StartUpConnected());
    QFile log(tmp.filePath("ferrow.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(said.contains("Started without the check for a copy already running: the runtime folder \"" + taken +
                              "\" " + why))
        << said.toStdString();
    EXPECT_TRUE(messages.shown().isEmpty());
}

} // namespace
