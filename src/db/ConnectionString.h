#pragma once
#include <QString>

namespace db {

enum class DriverKind { SQLite, PostgreSQL };

// A parsed connection string:
//   Driver=SQLite;Database=PATH
//   Driver=PostgreSQL;Host=H;Port=P;Database=D;User=U[;Password=W]
struct ConnectionSpec {
    DriverKind driver = DriverKind::SQLite;
    QString database;
    QString host;
    int port = 5432;
    QString user;
    QString password;
    bool hasPassword = false;
};

// Parses text into target. On failure returns false and sets error to a message that names
// the offending key. A relative SQLite path is taken relative to baseDir when one is given.
bool parseConnectionString(const QString& text, ConnectionSpec& target, QString& error,
                           const QString& baseDir = QString());

// A readable description for messages ("SQLite database /x/y.db", "PostgreSQL server h:p").
QString describe(const ConnectionSpec& target);

} // namespace db
