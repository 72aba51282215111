// ferrow-qbwc: the web service the QuickBooks Web Connector calls to carry the accounting sync's
// queued runs to a QuickBooks company file.
//
//   ferrow-qbwc [--config FILE]     FILE: the service's settings (default qbwc.txt beside the program)
//
// It runs until it is stopped (SIGTERM or SIGINT); a run it was carrying out goes back to the
// queue and resumes with the Web Connector's next update.
#include "accounting/QBSyncRuns.h"
#include "db/ConfigFile.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "qbwc/AccountingRuns.h"
#include "qbwc/Http.h"
#include "qbwc/RunQueueSource.h"
#include "qbwc/Service.h"
#include "qbwc/Settings.h"

#include <QCoreApplication>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ferrow-qbwc"));
    QString settingsPath = QDir(QCoreApplication::applicationDirPath()).filePath(ferrow::qbwc::defaultSettingsFileName());
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--config") && i + 1 < args.size())
            settingsPath = args[++i];
        else
            return fail(QStringLiteral("usage: ferrow-qbwc [--config FILE]"));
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
    if (!database.open(target, error))
        return fail(error);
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
    ferrow::qbwc::WebConnectorService service({settings.userName, settings.passwordHash}, source,
                                              settings.companyFile);
    ferrow::qbwc::HttpServer server([&service](const ferrow::qbwc::HttpRequest& r) { return service.handle(r); }, {},
                                    &ferrow::qbwc::WebConnectorService::refusal);
    QSslConfiguration tls;
    const bool https = !settings.certificateFile.isEmpty();
    if (https && !ferrow::qbwc::loadTls(settings, tls, error))
        return fail(error);
    if (!server.listen(settings.address, settings.port, https ? &tls : nullptr, &error))
        return fail(QStringLiteral("Cannot listen on %1 port %2: %3").arg(settings.address.toString()).arg(settings.port).arg(error));

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return fail(QStringLiteral("Cannot set up the stop signal."));
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    QTextStream(stdout) << "ferrow-qbwc: listening on " << (https ? "https" : "http") << "://"
                        << settings.address.toString() << ":" << server.port() << "/ for the Web Connector user \""
                        << settings.userName << "\"; database " << db::describe(target) << "\n"
                        << "ferrow-qbwc: requests declare qbXML " << accounting.qbxmlVersion
                        << (accounting.notSetUp ? QStringLiteral(" (no accounting.txt found)")
                                                : QStringLiteral(" (%1)").arg(accounting.path))
                        << "\n";
    QTextStream(stdout).flush();
    const int code = app.exec();
    QTextStream(stdout) << "ferrow-qbwc: stopped\n";
    return code;
}
