#include "db/ConnectionString.h"

#include <QDir>
#include <QMap>
#include <QStringList>

namespace db {

bool parseConnectionString(const QString& text, ConnectionSpec& target, QString& error,
                           const QString& baseDir)
{
    target = ConnectionSpec();
    QMap<QString, QString> values;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            error = QStringLiteral("Connection string: \"%1\" is not of the form Key=Value.").arg(part);
            return false;
        }
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        static const QStringList known = {"driver", "database", "host", "port", "user", "password"};
        if (!known.contains(key)) {
            error = QStringLiteral("Connection string: unknown key \"%1\".").arg(part.left(eq).trimmed());
            return false;
        }
        if (values.contains(key)) {
            error = QStringLiteral("Connection string: key \"%1\" is given twice.").arg(part.left(eq).trimmed());
            return false;
        }
        values.insert(key, value);
    }
    if (!values.contains("driver")) {
        error = QStringLiteral("Connection string: key \"Driver\" is missing.");
        return false;
    }
    const QString driver = values.value("driver").toLower();
    if (driver == "sqlite") {
        target.driver = DriverKind::SQLite;
        for (const char* k : {"host", "port", "user", "password"}) {
            if (values.contains(k)) {
                error = QStringLiteral("Connection string: key \"%1\" does not apply to SQLite.")
                            .arg(QString::fromLatin1(k).at(0).toUpper() + QString::fromLatin1(k).mid(1));
                return false;
            }
        }
    } else if (driver == "postgresql" || driver == "postgres") {
        target.driver = DriverKind::PostgreSQL;
    } else {
        error = QStringLiteral("Connection string: key \"Driver\" has the unknown value \"%1\" "
                               "(SQLite or PostgreSQL).").arg(values.value("driver"));
        return false;
    }
    target.database = values.value("database");
    if (target.database.isEmpty()) {
        error = QStringLiteral("Connection string: key \"Database\" is missing or empty.");
        return false;
    }
    if (target.driver == DriverKind::SQLite) {
        if (!baseDir.isEmpty() && QDir::isRelativePath(target.database) && target.database != ":memory:")
            target.database = QDir(baseDir).absoluteFilePath(target.database);
        return true;
    }
    target.host = values.value("host");
    if (target.host.isEmpty()) {
        error = QStringLiteral("Connection string: key \"Host\" is missing or empty.");
        return false;
    }
    if (values.contains("port")) {
        bool ok = false;
        const int port = values.value("port").toInt(&ok);
        if (!ok || port <= 0 || port > 65535) {
            error = QStringLiteral("Connection string: key \"Port\" has the invalid value \"%1\".")
                        .arg(values.value("port"));
            return false;
        }
        target.port = port;
    }
    target.user = values.value("user");
    if (target.user.isEmpty()) {
        error = QStringLiteral("Connection string: key \"User\" is missing or empty.");
        return false;
    }
    if (values.contains("password")) {
        target.password = values.value("password");
        target.hasPassword = true;
    }
    return true;
}

QString describe(const ConnectionSpec& target)
{
    if (target.driver == DriverKind::SQLite)
        return QStringLiteral("SQLite database %1").arg(target.database);
    return QStringLiteral("PostgreSQL database %1 on %2:%3").arg(target.database, target.host).arg(target.port);
}

} // namespace db
