// ferrow-qbwc: the web service the QuickBooks Web Connector calls to carry the accounting sync's
// queued runs to a QuickBooks company file.
//
//   ferrow-qbwc --version           the version of this build
//   ferrow-qbwc [--config FILE]     FILE: the service's settings (default qbwc.txt beside a program
//                                   run from its build folder, else /etc/ferrow/qbwc.txt)
//
// It runs until it is stopped (SIGTERM or SIGINT); a run it was carrying out goes back to the
// queue and resumes with the Web Connector's next update. One service serves a database: a
// second one started on it says so and exits with status 1. Standard output gets a line for
// every update and every refused login, each beginning with its date and time.
#include "accounting/QBSyncRuns.h"
#include "db/ConfigFile.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "qbwc/AccountingRuns.h"
#include "qbwc/Http.h"
#include "qbwc/RunQueueSource.h"
#include "qbwc/Service.h"
#include "qbwc/Settings.h"
#include "version/Version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QTextStream err(stderr);
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

int fail(const QString& message)
{
    err << "ferrow-qbwc: " << message << "\n";
    err.flush();
    return 1;
}

// A line for the journal (or whatever keeps standard output), with its date and time.
void say(const QString& line)
{
    QTextStream out(stdout);
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << " ferrow-qbwc: " << line << "\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ferrow-qbwc"));
    // As ferrow-admin qwc writes it: beside a program run from its build folder, otherwise the
    // machine's settings folder (/etc/ferrow); an installed service never reads qbwc.txt beside itself.
    const QString programFolder = QCoreApplication::applicationDirPath();
    QString settingsPath = QDir(db::isBuildFolder(programFolder) ? programFolder : db::systemSettingsFolder())
                               .filePath(ferrow::qbwc::defaultSettingsFileName());
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{QStringLiteral("--version")}) {
        QTextStream(stdout) << ferrow::versionLine(QStringLiteral("ferrow-qbwc")) << "\n";
        return 0;
    }
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--config") && i + 1 < args.size())
            settingsPath = args[++i];
        else
            return fail(QStringLiteral("usage: ferrow-qbwc [--config FILE] | --version"));
    }

    QString error;
    ferrow::qbwc::ServiceSettings settings;
    if (!ferrow::qbwc::readServiceSettings(settingsPath, settings, error) ||
        !ferrow::qbwc::checkServiceSettings(settings, error))
        return fail(error);
    db::ConfigFile config;
    if (!db::readConfigFile(settings.configFile, config, error))
        return fail(error);
    const QString configFolder = QFileInfo(settings.configFile).absolutePath();
    db::ConnectionSpec target;
    if (!db::parseConnectionString(config.connectionString, target, error, configFolder))
        return fail(error);
    // Failed statements are logged in the folder systemd gives the service (LogsDirectory=),
    // else where the desktop program logs: never beside config.txt, which may be in /etc.
    const QString logsDirectory = qEnvironmentVariable("LOGS_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    db::setErrorLogPath(logsDirectory.isEmpty() ? db::logFilePath(QCoreApplication::applicationDirPath())
                                                : QDir(logsDirectory).filePath(QStringLiteral("ferrow.log")));
    db::Database database;
    database.setSessionSql(ferrow::qbwc::RunQueueSource::serviceSessionSql(target.driver));
    if (!database.open(target, error))
        return fail(error);
    // A database restarted between two updates costs the next one nothing: each statement the
    // service runs outside a transaction reads or sets a state, and may run twice.
    database.setRetryAfterReconnect(true);
    try {
        if (db::schema::storedVersion(database) != db::schema::kSchemaVersion)
            return fail(QStringLiteral("The database is not of this program's schema version; run ferrow-admin init."));
    } catch (const db::DbError& e) {
        return fail(e.message());
    }
    database.requireSchemaVersion(db::schema::kSchemaVersion);
    db::setCurrent(&database);

    // The qbXML version the requests declare is accounting.txt's, found as the program finds it
    // (beside this program, then in the user's and the machine's settings folders).
    const ferrow::qb::AccountingSettings accounting =
        ferrow::qb::configuredSettings(QCoreApplication::applicationDirPath(), database);
    if (!accounting.notSetUp && !accounting.error.isEmpty())
        return fail(accounting.error);

    ferrow::qbwc::RunQueueSource source(database, ferrow::qbwc::RunQueueSource::connectionTo(target),
                                        ferrow::qbwc::accountingEngines());
    source.setQbxmlVersion(accounting.qbxmlVersion);
    try {
        if (!source.holdQueue(error))
            return fail(error);
    } catch (const db::DbError& e) {
        return fail(e.message());
    }
    ferrow::qbwc::ServiceOptions options;
    options.companyFile = settings.companyFile;
    options.log = &say;
    ferrow::qbwc::WebConnectorService service({settings.userName, settings.passwordHash}, source, options);
    ferrow::qbwc::HttpServer server(
        [&service](const ferrow::qbwc::HttpRequest& r, const ferrow::qbwc::HttpServer::Reply& reply) {
            service.handle(r, reply);
        },
        {}, &ferrow::qbwc::WebConnectorService::refusal);
    QSslConfiguration tls;
    const bool https = !settings.certificateFile.isEmpty();
    if (https && !ferrow::qbwc::loadTls(settings, tls, error))
        return fail(error);
    if (https) {
        const QString open = ferrow::qbwc::keyFileWarning(settings.keyFile);
        if (!open.isEmpty())
            say(open);
    }
    if (!server.listen(settings.address, settings.port, https ? &tls : nullptr, &error))
        return fail(QStringLiteral("Cannot listen on %1 port %2: %3").arg(settings.address.toString()).arg(settings.port).arg(error));

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return fail(QStringLiteral("Cannot set up the stop signal."));
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    say(QStringLiteral("listening on %1://%2:%3/ for the Web Connector user \"%4\"; database %5")
            .arg(https ? "https" : "http", settings.address.toString())
            .arg(server.port())
            .arg(settings.userName, db::describe(target)));
    say(QStringLiteral("requests declare qbXML %1%2")
            .arg(accounting.qbxmlVersion, accounting.notSetUp ? QStringLiteral(" (no accounting.txt found)")
                                                              : QStringLiteral(" (%1)").arg(accounting.path)));
    const int code = app.exec();
    say(QStringLiteral("stopped"));
    return code;
}
