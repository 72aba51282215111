#pragma once
// The database schema, defined once and rendered for SQLite and PostgreSQL.
#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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

// Bump when the schema changes; createOrUpgrade adds what an older database lacks, and runs
// the one-time steps of each version newer than the stored one.
//   7: the triggers that keep the runs of invoiced months true (db/InvoicedRuns.h), with
//      every run rebuilt once.
//   8: those triggers cut a run under every isolation level and for a line REPLACE removes
//      (SQLite), with every run rebuilt once more (runs the earlier triggers missed).
//   9: the login log keeps the workstation of each attempt (EmployeeLoginLog.Workstation).
constexpr int kSchemaVersion = 9;

const QList<Table>& tables();
const Table* findTable(const QString& name);

// DDL for one table and its indexes in the given dialect.
QStringList createStatements(const Table& table, const Dialect& dialect);

// Version stored in the database: 0 when the database is empty (no SchemaVersion table).
int storedVersion(Database& database);

enum class UpgradeResult { Created, Upgraded, UpToDate };
// What a long upgrade is doing, for the console: a sentence to show, and how far the step it
// tells of has come (done of total; total 0 when the step has no measure).
using UpgradeNote = std::function<void(const QString& line, qint64 done, qint64 total)>;
// Creates the schema in an empty database (with its seed rows) or brings an older one up
// to date, in one transaction. Throws DbError when the database is of a newer version than
// this program knows. The upgrade shuts out every change of a running program first (on
// SQLite the write lock, on PostgreSQL an exclusive lock on the version table, which every
// change reads first), so no change begun meanwhile is written into the new schema.
// (Checked first without a lock: a database already up to date is left alone.) rightsGiven,
// when given, receives a sentence for each role whose rights it changed (db/Grants.h).
UpgradeResult createOrUpgrade(Database& database, const UpgradeNote& note = {}, QStringList* rightsGiven = nullptr);

// The reference rows the database supplies (permissions, states, statuses, ...) that versions
// after fromVersion introduced: all of them for a new database (0). Each row is added once,
// when its version first reaches the database, and only where no row of that name or ID is
// there; an upgrade never adds again what the firm has removed or renamed since.
void seed(Database& database, int fromVersion = 0);

} // namespace db::schema
