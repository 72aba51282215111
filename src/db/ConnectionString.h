#pragma once
#include <QString>

namespace db {

enum class DriverKind { SQLite, PostgreSQL };

// A parsed connection string:
//   Driver=SQLite;Database=PATH
//   Driver=PostgreSQL;Host=H;Port=P;Database=D;User=U[;Password=W]
//                    [;sslmode=M][;sslrootcert=F][;sslcert=F][;sslkey=F][;sslcrl=F]
// The ssl keys are PostgreSQL's own (libpq's) and mean what its documentation says: with
// sslmode=verify-full the server must show a certificate signed by the authority in sslrootcert
// for the name in Host before anything else, a password included, is sent.
struct ConnectionSpec {
    DriverKind driver = DriverKind::SQLite;
    QString database;
    QString host;
    int port = 5432;
    QString user;
    QString password;
    bool hasPassword = false;
    // libpq's TLS keys as given (lower case), files made absolute; empty when not given.
    QString sslMode, sslRootCert, sslCert, sslKey, sslCrl;
};

// Parses text into target. On failure returns false and sets error to a message that names
// the offending key. A relative SQLite path is taken relative to baseDir when one is given.
bool parseConnectionString(const QString& text, ConnectionSpec& target, QString& error,
                           const QString& baseDir = QString());

// The TLS keys as libpq connection options ("sslmode=verify-full;sslrootcert='/etc/ferrow/ca.crt'"):
// semicolon separated as Qt's PostgreSQL driver takes them, each value quoted as libpq reads it.
// Empty when none is given.
QString libpqTlsOptions(const ConnectionSpec& target);

// A readable description for messages ("SQLite database /x/y.db", "PostgreSQL server h:p").
QString describe(const ConnectionSpec& target);

} // namespace db
