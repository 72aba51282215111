#include "core/modMain.h"

#include "core/Forms.h"
#include "core/Changes.h"
#include "core/MDI.h"
#include "core/UnsavedChanges.h"
#include "core/frmLogin.h"
#include "data/Company.h"
#include "data/Employees.h"
#include "data/Logins.h"
#include "db/ConfigFile.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "controls/MessageBox.h"
#include "controls/RuntimeDir.h"
#include "controls/Services.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QSysInfo>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace modMain {

QString ConnectionString;
QString DocumentFolder;
QString ExecutableFolder;

QString CompanyName, CompanyAddress1, CompanyAddress2, CompanyCity, CompanyState, CompanyZip,
    CompanyPhone, CompanyFax, CompanyEmail, CompanyWebsite;
double KeyPressDelay = 0;
double TaxRate = 0;
qint32 FilePreviewMaxSize = 0;


qint64 UserID = 0;
QString UserName;
QString UserType;

namespace {

std::unique_ptr<db::Database> DBConnection;
bool mainLoopRunning = false;   // only Main's event loop is ended by ExitApplication
std::unique_ptr<QLockFile> instanceLock;
QString lastStartupError;
// FERROW_START_CHECK=1: start-up is checked by a script, which reads the verdict from the
// terminal; nobody is there to close a message box.
bool startCheck = false;

// The config.txt start-up read: beside the executable, else the user's or the machine's (see
// db::settingsFolders); before it is found, the one beside the executable.
QString foundConfigPath;
QString configPath()
{
    return foundConfigPath.isEmpty() ? QDir(ExecutableFolder).filePath("config.txt") : foundConfigPath;
}

// A start-up failure: a message box, or a line on standard error when nothing can be seen or
// a start check asks.
void reportStartupError(const QString& text)
{
    lastStartupError = text;
    if (Headless() || startCheck || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "Ferrow cannot start: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    ferrow::msgBox(text, ferrow::vbOKOnly, "Ferrow Cannot Start", ferrow::vbCritical);
}

// A stored number that is no number (or out of range) reads as 0 and never stops start-up.
double storedDouble(const std::optional<double>& v)
{
    const double d = v.value_or(0.0);
    return std::isfinite(d) ? d : 0.0;
}

qint32 storedInt32(const std::optional<double>& v)
{
    const double d = storedDouble(v);
    if (d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<qint32>(std::nearbyint(d));
}

QString workstationName;   // empty: the computer's own name

void recordLoginEvent(data::LoginEvent event, const QString& userName)
{
    data::recordLoginEvent(UserID, ferrow::clock().now(), event, userName, WorkstationName());
}

} // namespace

// --- start-up ------------------------------------------------------------------------------

void PrepareDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

bool Headless()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

QString LastStartupError() { return lastStartupError; }

bool ParseConfigText(const QString& text, QStringList& fields) { return db::parseConfigText(text, fields); }

bool ReadConfigFile()
{
    foundConfigPath.clear();
    const db::SettingsFile search = db::findSettingsFile("config.txt", ExecutableFolder);
    if (search.path.isEmpty()) {
        reportStartupError(db::notFoundMessage("config.txt", search));
        return false;
    }
    foundConfigPath = search.path;
    db::ConfigFile config;
    QString error;
    if (!db::readConfigFile(configPath(), config, error)) {
        reportStartupError(error);
        return false;
    }
    ConnectionString = config.connectionString;
    DocumentFolder = config.documentFolder;
    return true;
}

bool OpenConnection()
{
    db::ConnectionSpec target;
    QString error;
    // A relative SQLite path is read from the folder of the config.txt that names it (beside
    // the executable in a checkout), as ferrow-admin --config reads it.
    if (!db::parseConnectionString(ConnectionString, target, error, QFileInfo(configPath()).absolutePath())) {
        reportStartupError(QStringLiteral("The connection string in \"%1\" is not usable: %2").arg(configPath(), error));
        return false;
    }
    // An SQLite file that is not there would be created empty; say so instead.
    if (target.driver == db::DriverKind::SQLite && !QFileInfo(target.database).isFile()) {
        reportStartupError(QStringLiteral("The SQLite database \"%1\" named in \"%2\" does not exist. Create it "
                                          "with \"ferrow-admin init --config %2\", or correct the path.")
                               .arg(target.database, configPath()));
        return false;
    }
    auto connection = std::make_unique<db::Database>();
    if (!connection->open(target, error, 10)) {
        reportStartupError(error);
        return false;
    }
    try {
        const int version = db::schema::storedVersion(*connection);
        if (version == 0) {
            reportStartupError(QStringLiteral("The %1 holds no Ferrow data. Create it with \"ferrow-admin init\".")
                                   .arg(db::describe(target)));
            return false;
        }
        if (version != db::schema::kSchemaVersion) {
            reportStartupError(
                QStringLiteral("The %1 has schema version %2, but this program works with version %3. %4")
                    .arg(db::describe(target))
                    .arg(version)
                    .arg(db::schema::kSchemaVersion)
                    .arg(version < db::schema::kSchemaVersion
                             ? QStringLiteral("Upgrade it with \"ferrow-admin init\".")
                             : QStringLiteral("Use the newer program.")));
            return false;
        }
    } catch (const db::DbError& e) {
        reportStartupError(QStringLiteral("The %1 cannot be read: %2").arg(db::describe(target), db::startupFailureText(e)));
        return false;
    }
    // Checked again before every change and on every reconnect: an upgrade for a newer release
    // while this copy runs stops it from writing.
    connection->requireSchemaVersion(db::schema::kSchemaVersion);
    CloseConnection();
    DBConnection = std::move(connection);
    db::setCurrent(DBConnection.get());
    return true;
}

void CloseConnection()
{
    if (!DBConnection)
        return;
    if (db::hasCurrent() && &db::current() == DBConnection.get())
        db::setCurrent(nullptr);
    DBConnection->close();
    DBConnection.reset();
}

void LoadCompanySettings()
{
    const std::optional<data::Company> company = data::loadCompany();
    if (!company) {
        // No settings yet: the settings window opens inside the main window (made now when
        // start-up has not made it yet); the values keep what they hold.
        if (!MDI::current())
            (new MDI)->show();
        forms::loadByName("frmCompanyInfo");
        return;
    }
    CompanyName = company->name;
    CompanyAddress1 = company->address.address1;
    CompanyAddress2 = company->address.address2;
    CompanyCity = company->address.city;
    CompanyState = company->address.state;
    CompanyZip = company->address.zip;
    CompanyPhone = company->phone;
    CompanyFax = company->fax;
    CompanyEmail = company->email;
    CompanyWebsite = company->website;
    KeyPressDelay = storedDouble(company->keyPressDelay);
    TaxRate = storedDouble(company->taxRate);
    FilePreviewMaxSize = storedInt32(company->filePreviewMaxSize);
}

// A second copy is found through a lock file in the user's private runtime folder, named after
// the real user ID and the config.txt in use: copies started from other installations, or by
// other users of the same machine, run side by side, and no other account can create or hold
// the lock (in a shared folder, anyone could take it first and so keep the user out). A lock
// left by a copy that crashed is taken over (QLockFile checks whether its owner still runs).
QString InstanceLockPath(QString* whyNone)
{
    const QString folder = ferrow::privateRuntimeDir(whyNone);
    if (folder.isEmpty())
        return QString();
    const QString uid = QString::number(::getuid());
    const QByteArray key = QCryptographicHash::hash((uid + '\n' + QFileInfo(configPath()).absoluteFilePath()).toUtf8(),
                                                    QCryptographicHash::Sha1);
    return QDir(folder).filePath("ferrow-" + uid + "-" + key.toHex().left(16) + ".lock");
}

namespace {
void LogSkippedInstanceCheck(const QString& why)
{
    QFile log(db::errorLogPath());
    if (db::errorLogPath().isEmpty() || !log.open(QIODevice::Append | QIODevice::Text))
        return;
    log.write(QStringLiteral("%1\tStarted without the check for a copy already running: the runtime folder %2, so "
                             "there is no place only this account can keep the lock. Have that folder removed, "
                             "or give the session a runtime folder of its own (XDG_RUNTIME_DIR).\n")
                  .arg(QDateTime::currentDateTime().toString(Qt::ISODate), why)
                  .toUtf8());
}
} // namespace

bool AcquireInstanceLock()
{
    if (instanceLock)
        return true;
    QString whyNone;
    const QString path = InstanceLockPath(&whyNone);
    // No folder of the user's own (another account made the one we would use): running a
    // second copy is the lesser harm than being kept out. The log says so, for whoever wonders
    // why two copies run.
    if (path.isEmpty()) {
        LogSkippedInstanceCheck(whyNone);
        return true;
    }
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    instanceLock = std::move(lock);
    return true;
}

void ReleaseInstanceLock()
{
    if (instanceLock)
        instanceLock->unlock();
    instanceLock.reset();
}

bool StartUp()
{
    lastStartupError.clear();
    if (!ReadConfigFile())
        return false;
    if (!OpenConnection())
        return false;
    return StartUpConnected();
}

bool StartUpConnected()
{
    lastStartupError.clear();
    // What the data layer commits from now on reaches the windows that show it.
    core::installChangeSink();
    try {
        LoadCompanySettings();
    } catch (const db::DbError& e) {
        reportStartupError(QStringLiteral("The company settings cannot be read from the %1: %2")
                               .arg(db::describe(db::current().target()), db::startupFailureText(e)));
        return false;
    }
    if (!AcquireInstanceLock()) {
        if (startCheck)
            reportStartupError(QStringLiteral("This application is already running."));
        else
            ferrow::msgBox("This application is already running.", ferrow::vbOKOnly, "Application Already Running");
        return false;
    }
    MDI* mdi = MDI::current();
    if (!mdi)
        mdi = new MDI;
    mdi->showMaximized();
    mdi->LockUntilLogin();
    forms::load<frmLogin>();
    return true;
}

int Main(int argc, char** argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    ExecutableFolder = QCoreApplication::applicationDirPath();
    // FERROW_START_CHECK=1 starts up as far as the login window, says so on standard output
    // and ends: how an installation is checked, with or without a display. A start-up that
    // fails says why on standard error, never in a message box that would wait for a click.
    startCheck = qEnvironmentVariableIntValue("FERROW_START_CHECK") == 1;
    if (Headless() && !startCheck) {
        // Nothing could be seen: still check the set-up so a broken one is named.
        if (!ReadConfigFile() || !OpenConnection())
            return 1;
        CloseConnection();
        std::fprintf(stderr, "Ferrow needs a display: set DISPLAY or WAYLAND_DISPLAY, or run it under "
                             "xvfb-run.\n");
        return 1;
    }
    if (!StartUp()) {
        delete MDI::current();
        CloseConnection();
        return lastStartupError.isEmpty() ? 0 : 1;
    }
    if (startCheck) {
        QCoreApplication::processEvents();
        const frmLogin* login = forms::find<frmLogin>();
        const bool shown = login && login->isVisible();
        std::printf("%s\n", shown ? "Ferrow start check: the login window is shown."
                                  : "Ferrow start check: the login window did not appear.");
        std::fflush(stdout);
        delete MDI::current();
        CloseConnection();
        ReleaseInstanceLock();
        return shown ? 0 : 1;
    }
    mainLoopRunning = true;
    const int rc = QApplication::exec();
    mainLoopRunning = false;
    // Open windows go without running their close handling, as at "Exit".
    delete MDI::current();
    CloseConnection();
    ReleaseInstanceLock();
    return rc;
}

// --- the logged-in user --------------------------------------------------------------------

void SetUser(qint64 id, const QString& userName, const QString& userType)
{
    UserID = id;
    UserName = userName;
    UserType = userType;
}

bool HasPermissionNamed(const QString& permissionName)
{
    return data::hasPermission(UserID, UserType, permissionName);
}


void ShowNoViewPermission()
{
    ferrow::msgBox("You do not have permission to view this record.", ferrow::vbOKOnly, "Invalid Permission",
                   ferrow::vbExclamation);
}

QString WorkstationName()
{
    return workstationName.isEmpty() ? QSysInfo::machineHostName() : workstationName;
}

void SetWorkstationName(const QString& name) { workstationName = name; }

void RecordEmployeeLogin(const QString& typedName)
{
    recordLoginEvent(data::LoginEvent::Login, typedName.isEmpty() ? UserName : typedName);
}

void RecordEmployeeLogoff() { recordLoginEvent(data::LoginEvent::Logoff, UserName); }

void ExitApplication()
{
    // Every window with unsaved changes is asked before anything ends; Cancel (or a save
    // that did not go through) keeps the program running with everything as it was.
    if (!core::mayCloseAllWindows())
        return;
    if (!UserName.isEmpty()) {
        try {
            RecordEmployeeLogoff();
        } catch (const db::DbError& e) {
            // The program ends all the same; the user learns that the log-off was not kept.
            ferrow::msgBox("The log-off could not be recorded: " + e.message(), ferrow::vbOKOnly, "Exit",
                           ferrow::vbExclamation);
        }
    }
    CloseConnection();
    // Leaves the event loop; Main then discards the open windows without their close handling
    // (each was asked above).
    // (Outside Main's loop, as in tests of single windows, there is no program to end.)
    if (mainLoopRunning)
        QCoreApplication::exit(0);
}

} // namespace modMain
