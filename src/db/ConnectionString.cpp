/*
 * Turns a "Key=Value;…" connection string into a ConnectionSpec, then gives that spec back as
 * libpq TLS options and as a readable description. parseConnectionString resets the target and has
 * splitPairs gather the keys, lower-cased, into a map; unknown, repeated or malformed parts are
 * refused there. It then checks the driver and the keys that driver needs. For PostgreSQL,
 * parseTlsKeys runs last: it checks sslmode and ties relative certificate paths to baseDir.
 * libpqTlsOptions reads those fields back out, quoting each file. No error message ever quotes the
 * password's value.
 */
#include "db/ConnectionString.h"

#include <QDir>
#include <QMap>
#include <QStringList>

namespace db {

namespace {

// Gives a lower-cased key the spelling that messages use: "host" becomes "Host", while ssl keys
// stay as they are, e.g. "sslcert"; lowerKey must not be empty.
QString keyName(const QString& lowerKey)
{
    // libpq's keys keep libpq's spelling.
    if (lowerKey.startsWith(QLatin1String("ssl")))
        return lowerKey;
    return lowerKey.at(0).toUpper() + lowerKey.mid(1);
}

// Index i names the field at files[i] in parseTlsKeys and libpqTlsOptions, so this order and
// theirs must stay the same.
const char* const kTlsFileKeys[] = {"sslrootcert", "sslcert", "sslkey", "sslcrl"};

// The TLS keys, checked, into target. Files are read as libpq reads them, relative to the
// folder the program runs in: a relative one is taken from baseDir (config.txt's folder) so it
// means the same file wherever the program is started.
bool parseTlsKeys(const QMap<QString, QString>& values, ConnectionSpec& target, QString& error, const QString& baseDir)
{
    // The mode is matched after trimming and lower-casing, so " Verify-Full " is stored as
    // "verify-full"; the message quotes the value as it was given.
    if (values.contains("sslmode")) {
        static const QStringList modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
        const QString mode = values.value("sslmode").trimmed().toLower();
        if (!modes.contains(mode)) {
            error = QStringLiteral("Connection string: key \"sslmode\" has the unknown value \"%1\" (disable, allow, "
                                   "prefer, require, verify-ca or verify-full; verify-full checks the server's "
                                   "certificate and name).")
                        .arg(values.value("sslmode"));
            return false;
        }
        target.sslMode = mode;
    }
    // Pointers to the four file fields in kTlsFileKeys order, so that one loop can check and fill
    // each field.
    QString* files[] = {&target.sslRootCert, &target.sslCert, &target.sslKey, &target.sslCrl};
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(kTlsFileKeys[i]);
        if (!values.contains(key))
            continue;
        QString path = values.value(key);
        // A key that is given with an empty value is an error; a key that is absent just leaves
        // its field empty.
        if (path.isEmpty()) {
            error = QStringLiteral("Connection string: key \"%1\" names no file.").arg(key);
            return false;
        }
        // Qt's PostgreSQL driver turns every ';' of its options into a blank.
        if (path.contains(QLatin1Char(';'))) {
            error = QStringLiteral("Connection string: the file of key \"%1\" has a \";\" in its name, which "
                                   "PostgreSQL's driver cannot be given; rename or move the file.")
                        .arg(key);
            return false;
        }
        // With baseDir "/etc/ferrow", "certs/../ca.crt" becomes "/etc/ferrow/ca.crt"; an absolute
        // path, or an empty baseDir, leaves the path as given.
        if (!baseDir.isEmpty() && QDir::isRelativePath(path))
            path = QDir::cleanPath(QDir(baseDir).absoluteFilePath(path));
        *files[i] = path;
    }
    return true;
}

// A value as libpq's connection options read it: in single quotes, with \ before ' and \.
QString conninfoQuoted(QString value)
{
    // Backslashes are doubled first; doing it after the quote step would also double the backslash
    // just put before each quote. For example, a'b\c becomes 'a\'b\\c'.
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Splits "Key=Value;Key=\"Va;lue\";..." into keys and values. A value in double quotes may
// hold ';' and blanks, with "" for a quote; it is kept exactly. An unquoted password is kept
// exactly too; other unquoted values lose the blanks around them. Messages name keys and
// positions only, never a value: a value may be (part of) a password.
bool splitPairs(const QString& text, QMap<QString, QString>& values, QString& error)
{
    // Stored in lower case: a key is matched after lowering, so "HOST" and "Host" are the same
    // key.
    static const QStringList known = {"driver",  "database",    "host",    "port",   "user",
                                      "password", "sslmode", "sslrootcert", "sslcert", "sslkey", "sslcrl"};
    const qsizetype n = text.size();
    qsizetype i = 0;
    int partNo = 0;
    while (i < n) {
        ++partNo;
        // Each pass finds the next '=' and the next ';' from i. A part with no '=' before its ';'
        // (or before the end) is allowed only when it is blank, so "a=b;;c=d" and a trailing ';'
        // pass, while "a=b;junk" fails as part 2.
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            const qsizetype end = semi < 0 ? n : semi;
            if (!text.mid(i, end - i).trimmed().isEmpty()) {
                error = QStringLiteral("Connection string: part %1 is not of the form Key=Value.").arg(partNo);
                return false;
            }
            i = end + 1;
            continue;
        }
        const QString rawKey = text.mid(i, eq - i).trimmed();
        const QString key = rawKey.toLower();
        if (rawKey.isEmpty()) {
            error = QStringLiteral("Connection string: part %1 has no key before \"=\".").arg(partNo);
            return false;
        }
        if (!known.contains(key)) {
            error = QStringLiteral("Connection string: unknown key \"%1\".").arg(rawKey);
            return false;
        }
        if (values.contains(key)) {
            error = QStringLiteral("Connection string: key \"%1\" is given twice.").arg(rawKey);
            return false;
        }
        // j is just past the '='. k skips spaces only, not tabs, to see whether the value opens
        // with a double quote.
        qsizetype j = eq + 1;
        qsizetype k = j;
        while (k < n && text.at(k) == QLatin1Char(' '))
            ++k;
        QString value;
        if (k < n && text.at(k) == QLatin1Char('"')) {
            bool closed = false;
            // Inside quotes, a doubled quote stands for one quote: Key="a""b" gives a"b. Reaching
            // the end with no lone closing quote is an error.
            for (++k; k < n; ++k) {
                if (text.at(k) == QLatin1Char('"')) {
                    if (k + 1 < n && text.at(k + 1) == QLatin1Char('"')) {
                        value.append(QLatin1Char('"'));
                        ++k;
                        continue;
                    }
                    closed = true;
                    ++k;
                    break;
                }
                value.append(text.at(k));
            }
            if (!closed) {
                error = QStringLiteral("Connection string: the quoted value of key \"%1\" has no closing quote.")
                            .arg(rawKey);
                return false;
            }
            // After the closing quote only spaces may come before the ';' or the end. i then moves
            // past that ';', or past n, which ends the loop.
            while (k < n && text.at(k) == QLatin1Char(' '))
                ++k;
            if (k < n && text.at(k) != QLatin1Char(';')) {
                error = QStringLiteral("Connection string: the quoted value of key \"%1\" is followed by "
                                       "more text; end it with \";\".").arg(rawKey);
                return false;
            }
            i = k + 1;
        } else {
            // An unquoted value runs to the ';' found at the start of this part, so it cannot hold
            // one. "Password= pw " keeps both blanks; every other value is trimmed.
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(j, end - j);
            if (key != QLatin1String("password"))
                value = value.trimmed();
            i = end + 1;
        }
        values.insert(key, value);
    }
    return true;
}

} // namespace

bool parseConnectionString(const QString& text, ConnectionSpec& target, QString& error,
                           const QString& baseDir)
{
    // Starts from a default spec, so no field from an earlier parse survives a failure or a
    // shorter string.
    target = ConnectionSpec();
    QMap<QString, QString> values;
    if (!splitPairs(text, values, error))
        return false;
    if (!values.contains("driver")) {
        error = QStringLiteral("Connection string: key \"Driver\" is missing.");
        return false;
    }
    const QString driver = values.value("driver").trimmed().toLower();
    // The driver is matched trimmed and in any case; "postgres" is taken as PostgreSQL too.
    if (driver == "sqlite") {
        target.driver = DriverKind::SQLite;
        // SQLite refuses every server and TLS key, naming it as messages spell it, e.g. "Host".
        for (const char* k : {"host", "port", "user", "password", "sslmode", "sslrootcert", "sslcert", "sslkey", "sslcrl"}) {
            if (values.contains(k)) {
                error = QStringLiteral("Connection string: key \"%1\" does not apply to SQLite.")
                            .arg(keyName(QString::fromLatin1(k)));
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
        // ":memory:" is kept as it is; otherwise, with baseDir "/home/u", "data/f.db" becomes
        // "/home/u/data/f.db", without the path cleaning that TLS files get.
        if (!baseDir.isEmpty() && QDir::isRelativePath(target.database) && target.database != ":memory:")
            target.database = QDir(baseDir).absoluteFilePath(target.database);
        return true;
    }
    target.host = values.value("host");
    if (target.host.isEmpty()) {
        error = QStringLiteral("Connection string: key \"Host\" is missing or empty.");
        return false;
    }
    // Without the key, the port stays 5432. "0", "70000" and "abc" are refused; the message quotes
    // the value as given.
    if (values.contains("port")) {
        bool ok = false;
        const int port = values.value("port").trimmed().toInt(&ok);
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
    // hasPassword tells "Password=" (an empty password) apart from no password key at all.
    if (values.contains("password")) {
        target.password = values.value("password");
        target.hasPassword = true;
    }
    // TLS keys are checked only for PostgreSQL, and only after every other key has passed.
    return parseTlsKeys(values, target, error, baseDir);
}

QString libpqTlsOptions(const ConnectionSpec& target)
{
    QStringList options;
    // sslmode goes first and unquoted, since only the six checked words reach it; then each given
    // file follows, in kTlsFileKeys order.
    if (!target.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + target.sslMode;
    const QString* files[] = {&target.sslRootCert, &target.sslCert, &target.sslKey, &target.sslCrl};
    for (int i = 0; i < 4; ++i)
        if (!files[i]->isEmpty())
            options << QString::fromLatin1(kTlsFileKeys[i]) + QLatin1Char('=') + conninfoQuoted(*files[i]);
    return options.join(QLatin1Char(';'));
}

QString describe(const ConnectionSpec& target)
{
    if (target.driver == DriverKind::SQLite)
        return QStringLiteral("SQLite database %1").arg(target.database);
    // The port goes in through a second arg() so it is formatted as a number, e.g. "PostgreSQL
    // database d on h:5432".
    return QStringLiteral("PostgreSQL database %1 on %2:%3").arg(target.database, target.host).arg(target.port);
}

} // namespace db
