// ferrow-admin: create or upgrade a Ferrow database, add an administrator, load demo data.
//
//   ferrow-admin init      [--grant ROLE] (--config FILE | --connection STRING)
//   ferrow-admin add-admin USER [--force] (--config FILE | --connection STRING)
//   ferrow-admin demo      [--force] (--config FILE | --connection STRING)
//   ferrow-admin items     COMPANY-FILE (--config FILE | --connection STRING)
//   ferrow-admin qwc       --url https://HOST:PORT/PATH --user NAME [--out FILE] [--settings FILE]
//
// add-admin and qwc read the password from the terminal (asked twice, not echoed) or from the
// first line of standard input. qwc takes no password shorter than 16 characters: it offers to
// make one instead (the answer on the next line), and shows the one it made this once.
//
// The database's password is never needed on the command line: it is in the --config file, or
// in ~/.pgpass (or the file PGPASSFILE names), or, when the server asks for one that neither
// gives and the command runs on a terminal, it is asked for there without being shown.
// init --grant ROLE gives the workstations' role its rights on the rows (db/Grants.h).
#include "Demo.h"

#include "db/ConfigFile.h"
#include "db/Database.h"
#include "db/Grants.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "qbwc/Settings.h"
#include "version/Version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <grp.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

int usage()
{
    err << "usage:\n"
           "  ferrow-admin init      [--grant ROLE] (--config FILE | --connection STRING)\n"
           "  ferrow-admin add-admin USER [--force] (--config FILE | --connection STRING)\n"
           "  ferrow-admin demo      [--force] (--config FILE | --connection STRING)\n"
           "  ferrow-admin items     COMPANY-FILE (--config FILE | --connection STRING)\n"
           "  ferrow-admin qwc       --url https://HOST:PORT/PATH --user NAME [--out FILE] [--settings FILE]\n"
           "  ferrow-admin --version\n";
    err.flush();
    return 2;
}

// A line of standard input; on a terminal after the prompt, and not shown as it is typed.
QString readQuietLine(const QByteArray& prompt)
{
    const bool tty = isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        // Quiet before the prompt shows, so nothing typed at once is echoed.
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fprintf(stderr, "%s", prompt.constData());
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

QString readPassword()
{
    const bool tty = isatty(STDIN_FILENO);
    const QString first = readQuietLine("Password: ");
    if (tty && readQuietLine("Password again: ") != first) {
        err << "The two passwords differ.\n";
        return QString();
    }
    return first;
}

int addAdmin(db::Database& database, const QString& user, bool force)
{
    const QString name = user.trimmed();
    if (name.isEmpty()) {
        err << "The user name is empty.\n";
        return 2;
    }
    const QString password = readPassword();
    if (password.isEmpty()) {
        err << "No password given; nothing was changed.\n";
        return 1;
    }
    // The login window ignores blanks around what is typed, so such a password could never
    // be entered.
    if (password != password.trimmed()) {
        err << "A password may not begin or end with a blank; nothing was changed.\n";
        return 1;
    }
    const QVariant adminType = database.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"Admin"});
    if (!adminType.isValid())
        throw db::DbError("The database has no employee type \"Admin\"; run ferrow-admin init first");
    const QString hash = db::hashPassword(password);
    const QDate today = QDate::currentDate();
    db::Transaction tx(database);
    const QVariant existing = database.scalar("SELECT ID FROM Employee WHERE lower(Username) = lower(?)", {name});
    if (existing.isValid()) {
        if (!force) {
            err << "An employee with the user name \"" << name
                << "\" exists already; use --force to make it an active administrator with this password.\n";
            return 1;
        }
        database.exec("UPDATE Employee SET Password = ?, UserTypeID = ?, Inactive = 0, EditedBy = ?, "
                      "EditedDate = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                      {hash, adminType, "ferrow-admin", today, existing});
        tx.commit();
        out << "Administrator \"" << name << "\" updated.\n";
        return 0;
    }
    db::insertRecord(database, "Employee",
                     {{"EnteredDate", today}, {"EnteredBy", "ferrow-admin"},
                      {"EditedDate", today}, {"EditedBy", "ferrow-admin"},
                      {"FirstName", "System"}, {"LastName", "Administrator"},
                      {"Username", name}, {"Password", hash}, {"UserTypeID", adminType},
                      {"Inactive", 0}, {"ContractManager", 0}, {"ContractSpecialist", 0},
                      {"VacationDays", 0}, {"PersonalDays", 0}, {"SickDays", 0}});
    tx.commit();
    out << "Administrator \"" << name << "\" added.\n";
    return 0;
}

// The user the package's systemd unit runs the Web Connector service as.
constexpr const char* kServiceUser = "ferrow-qbwc";

// The service reads its settings file as its own user, and the file holds the password's hash:
// run as root where the package made the service's user, the file is given to that user's
// group to read (root keeps it); otherwise the administrator is told how.
void giveToService(const QString& settings)
{
    const group* service = ::getgrnam(kServiceUser);
    if (!service)
        return; // no packaged service: whoever runs ferrow-qbwc by hand wrote the file
    const QByteArray path = QFile::encodeName(settings);
    if (::geteuid() == 0 && ::chown(path.constData(), 0, service->gr_gid) == 0 && ::chmod(path.constData(), 0640) == 0) {
        err << "The service's user " << kServiceUser << " may read it (owner root, group " << kServiceUser
            << ", mode 640).\n";
        return;
    }
    QString quoted = QFileInfo(settings).absoluteFilePath();
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    err << "The service runs as " << kServiceUser << "; to let it read the file, run as root:\n"
        << "  chown root:" << kServiceUser << " '" << quoted << "' && chmod 640 '" << quoted << "'\n";
}

// A password for the Web Connector, long enough that no one guesses it: 24 characters in groups of
// four, drawn from letters and digits that cannot be taken for one another when typed from the
// screen (about 100 bits).
QString madePassword()
{
    static const char kLetters[] = "abcdefghjkmnpqrstuvwxyz23456789";
    constexpr quint32 kCount = sizeof kLetters - 1;
    QString made;
    for (int i = 0; i < 20; ++i) {
        if (i > 0 && i % 4 == 0)
            made += u'-';
        made += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(kCount)]);
    }
    return made;
}

// The Web Connector service's user name and password (kept hashed in its settings file: --settings,
// else qbwc.txt beside a program run from its build folder, else the machine's
// /etc/ferrow/qbwc.txt, which the package's service reads) and the .qwc file that registers the
// service with the Web Connector, written to --out or to standard output.
int qwcCommand(const QStringList& args)
{
    QString url, user, outPath;
    const QString programFolder = QCoreApplication::applicationDirPath();
    QString settings = QDir(db::isBuildFolder(programFolder) ? programFolder : db::systemSettingsFolder())
                           .filePath(ferrow::qbwc::defaultSettingsFileName());
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& a = args.at(i);
        if (a == "--url")
            url = args.at(i + 1);
        else if (a == "--user")
            user = args.at(i + 1);
        else if (a == "--out")
            outPath = args.at(i + 1);
        else if (a == "--settings")
            settings = args.at(i + 1);
        else
            return usage();
    }
    if (args.size() % 2 != 0 || url.isEmpty() || user.isEmpty())
        return usage();
    QString password = readPassword();
    bool made = false;
    if (!password.isEmpty() && password.toUcs4().size() < ferrow::qbwc::kShortestServicePassword) {
        err << "The Web Connector's password must have at least " << ferrow::qbwc::kShortestServicePassword
            << " characters. Make one for you instead (yes/no)? ";
        err.flush();
        std::string answer;
        std::getline(std::cin, answer);
        // Typed on a terminal, the answer ended the line; read from a pipe, nothing did.
        if (!isatty(STDIN_FILENO))
            err << "\n";
        const QString yes = QString::fromStdString(answer).trimmed().toLower();
        if (yes != QLatin1String("yes") && yes != QLatin1String("y")) {
            err << "Nothing was changed.\n";
            return 1;
        }
        password = madePassword();
        made = true;
    }
    QString qwc, error;
    if (!ferrow::qbwc::setUpWebConnector(settings, QUrl(url, QUrl::StrictMode), user, password, qwc, error)) {
        err << error << "\n";
        return 1;
    }
    if (outPath.isEmpty()) {
        out << qwc;
    } else {
        QSaveFile file(outPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(qwc.toUtf8()) < 0 || !file.commit()) {
            err << outPath << " cannot be written: " << file.errorString() << "\n";
            return 1;
        }
    }
    err << "The Web Connector's user name and password are set in " << QDir::toNativeSeparators(settings) << ".\n";
    // Only its hash is kept: this is the one time anyone sees it.
    if (made)
        err << "The password made for the Web Connector, shown this once (type it where the Web Connector asks for "
               "it):\n  "
            << password << "\n";
    giveToService(settings);
    return 0;
}

// A new SQLite file is created readable by its owner only; one made by an older version, or
// by hand, may be open to every user of the computer. It is left as it is, with the command
// that closes it.
void warnIfOthersCanRead(const db::ConnectionSpec& target)
{
    if (target.driver != db::DriverKind::SQLite)
        return;
    const QFileInfo file(target.database);
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther;
    if (!file.isFile() || !(file.permissions() & others))
        return;
    QString quoted = file.absoluteFilePath();
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    out << "Other users of this computer can read or change the database file. To keep it to yourself, run:\n"
        << "  chmod 600 '" << quoted << "'\n";
}

// What a long upgrade is doing, said on the console as it goes; of a step that counts its work,
// a line at every tenth of it, so a large firm's upgrade shows it is moving without a line per
// slice of work.
db::schema::UpgradeNote upgradeNotes()
{
    return [shownTenth = -1](const QString& line, qint64 done, qint64 total) mutable {
        if (total > 0) {
            const int tenth = int(done * 10 / total);
            if (tenth == shownTenth)
                return;
            shownTenth = tenth;
        } else {
            shownTenth = -1;
        }
        out << line << "\n";
        out.flush();
    };
}

// Opens the database. When the server asks for a password that neither the connection string
// nor ~/.pgpass gives, and a person is at the terminal, it is asked for there (not shown) and
// the connection tried once more: it is never needed on the command line, where every user of
// the computer could read it in the process list. libpq asks only once the server has proved
// who it is, where the connection string says sslmode=verify-full.
bool openDatabase(db::Database& database, db::ConnectionSpec& target, QString& error)
{
    if (database.open(target, error))
        return true;
    if (!target.hasPassword && isatty(STDIN_FILENO) && error.contains(QLatin1String("no password supplied"))) {
        target.password = readQuietLine(QStringLiteral("Password of the database role %1 on %2: ")
                                            .arg(target.user, target.host)
                                            .toLocal8Bit());
        target.hasPassword = true;
        if (database.open(target, error))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == "--version" && args.isEmpty()) {
        out << ferrow::versionLine(QStringLiteral("ferrow-admin")) << "\n";
        return 0;
    }
    if (command == "qwc")
        return qwcCommand(args);
    QString configPath, connection, positional; // the user of add-admin, the company file of items
    QString grantRole;
    bool force = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == "--config" && i + 1 < args.size())
            configPath = args.at(++i);
        else if (a == "--grant" && i + 1 < args.size() && command == "init")
            grantRole = args.at(++i);
        else if (a == "--connection" && i + 1 < args.size())
            connection = args.at(++i);
        else if (a == "--force")
            force = true;
        else if (!a.startsWith("--") && positional.isEmpty())
            positional = a;
        else
            return usage();
    }
    if (configPath.isEmpty() == connection.isEmpty())
        return usage();
    QString baseDir, error;
    if (!configPath.isEmpty()) {
        db::ConfigFile cfg;
        if (!db::readConfigFile(configPath, cfg, error)) {
            err << error << "\n";
            return 1;
        }
        connection = cfg.connectionString;
        baseDir = QFileInfo(configPath).absolutePath();
    }
    db::ConnectionSpec target;
    if (!db::parseConnectionString(connection, target, error, baseDir)) {
        err << error << "\n";
        return 1;
    }
    // Only init creates a database; a mistyped path for the other commands must not leave an
    // empty file behind.
    if (command != "init" && target.driver == db::DriverKind::SQLite && !QFileInfo::exists(target.database)) {
        err << "The SQLite database \"" << target.database << "\" does not exist; run ferrow-admin init first.\n";
        return 1;
    }
    db::Database database;
    if (!openDatabase(database, target, error)) {
        err << error << "\n";
        return 1;
    }
    try {
        if (command == "init") {
            QStringList rightsGiven;
            switch (db::schema::createOrUpgrade(database, upgradeNotes(), &rightsGiven)) {
            case db::schema::UpgradeResult::Created: out << "Created the database: " << db::describe(target) << "\n"; break;
            case db::schema::UpgradeResult::Upgraded:
                out << "Upgraded the database: " << db::describe(target) << "\n";
                if (rightsGiven.isEmpty() && target.driver == db::DriverKind::PostgreSQL)
                    out << "No role's rights were changed.\n";
                break;
            case db::schema::UpgradeResult::UpToDate: out << "The database is up to date: " << db::describe(target) << "\n"; break;
            }
            for (const QString& line : rightsGiven)
                out << line << "\n";
            warnIfOthersCanRead(target);
            if (!grantRole.isEmpty()) {
                db::grants::grantDataRights(database, grantRole);
                out << "The role \"" << grantRole << "\" may read and write the rows of every table, and change "
                    << "nothing else; every upgrade by init gives it the same on the tables it adds.\n";
            }
            return 0;
        }
        const int version = db::schema::storedVersion(database);
        if (version != db::schema::kSchemaVersion) {
            err << (version > db::schema::kSchemaVersion
                        ? "The database is of a newer schema version than this program knows; it was left unchanged.\n"
                        : "The database is not initialised or is of an older version; run ferrow-admin init first.\n");
            return 1;
        }
        if (command == "add-admin") {
            if (positional.isEmpty())
                return usage();
            return addAdmin(database, positional, force);
        }
        if (command == "items") {
            // The stand-in company file learns the items whenever it is set up: before or after
            // the demo, or for a company file accounting.txt does not name.
            if (positional.isEmpty())
                return usage();
            demo::stockItems(database, positional);
            out << "The company file " << positional << " holds the items the invoices of " << db::describe(target)
                << " name.\n";
            return 0;
        }
        if (command == "demo") {
            demo::loadDemo(database, force);
            out << "Demo data loaded into " << db::describe(target) << "\n";
            const QString companyFile = demo::stockCompanyFile(database, QCoreApplication::applicationDirPath());
            if (!companyFile.isEmpty())
                out << "The company file " << companyFile << " holds the items the demo's invoices name.\n";
            return 0;
        }
        return usage();
    } catch (const db::DbError& e) {
        err << e.message() << "\n";
        return 1;
    }
}
