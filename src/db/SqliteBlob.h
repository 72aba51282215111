#pragma once
// A value of a SQLite table read and written in pieces through SQLite's incremental blob calls
// on the connection Qt opened, so a large file never has to be held whole in memory (Qt's
// driver binds and reads a blob only whole). For SQLite connections only.
#include "db/Database.h"

namespace db {

class SqliteBlob {
public:
    // Opens the value of `column` in the row of that rowid; throws DbError when it cannot (no
    // such row, not a SQLite connection).
    SqliteBlob(Database& database, const char* table, const char* column, qint64 rowId, bool forWriting);
    ~SqliteBlob();
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    // n bytes at offset; the value keeps its size (a blob is made as large as it will be first).
    void write(const char* data, qint64 n, qint64 offset);
    void read(char* data, qint64 n, qint64 offset);

private:
    [[noreturn]] void fail(const QString& what);
    void* connection_ = nullptr;
    void* blob_ = nullptr;
};

// The most bytes SQLite keeps in one value on this connection (its SQLITE_LIMIT_LENGTH).
qint64 sqliteMaxLength(Database& database);

} // namespace db
