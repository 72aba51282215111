#pragma once
// The database schema, defined once and rendered for SQLite and PostgreSQL.
#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db::schema {

enum class Type {
    Id,        // identity primary key "ID"
    Int,       // 32-bit integer (also foreign IDs)
    BigInt,    // 64-bit integer
    Bit,       // yes/no as 0/1
    Double,    // floating point (money, hours, scores)
    Text,      // text of at most `size` characters (size 0: unlimited)
    Memo,      // long text
    Date,      // a date without a time of day
    DateTime,  // a date and a time of day
    Blob       // binary contents
};

struct Column {
    QString name;
    Type type = Type::Text;
    int size = 0;
    bool notNull = false;
    QString defaultSql; // an SQL literal: "0", "''"
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
    QString where; // partial index condition, portable SQL ("Username <> ''")
    bool caseInsensitive = false; // columns compared without regard to case
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    // Tables with an identity ID carry a hidden RowVersion column for the optimistic
    // "changed by another user" check.
    bool hasId() const;
};

// Bump when the table list changes; upgrade() adds what an older database lacks.
constexpr int kSchemaVersion = 4;

const QList<Table>& tables();
const Table* findTable(const QString& name);

// DDL for one table and its indexes in the given dialect.
QStringList createStatements(const Table& table, const Dialect& dialect);

// Version stored in the database: 0 when the database is empty (no SchemaVersion table).
int storedVersion(Database& database);

enum class UpgradeResult { Created, Upgraded, UpToDate };
// Creates the schema in an empty database (with its seed rows) or brings an older one up
// to date. Throws DbError when the database is of a newer version than this program knows.
UpgradeResult createOrUpgrade(Database& database);

// The reference rows the database supplies (permissions, states, statuses, ...). Rows
// already present are kept; missing ones are added.
void seed(Database& database);

} // namespace db::schema
