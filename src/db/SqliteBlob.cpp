/*
 * Reads and writes one SQLite value in pieces with sqlite3_blob calls, on the raw connection
 * behind a Database. It also reads that connection's length limit. The constructor opens a blob
 * handle in schema main, read-write or read-only. write and read then work on that handle at byte
 * offsets, and the destructor closes it. Every failure goes through fail, which classifies
 * SQLite's code and system errno as other statements are classified, then throws DbError.
 */
#include "db/SqliteBlob.h"

#include "db/DriverHandle.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace db {

namespace {

// Throws rather than returning null, so neither the constructor nor sqliteMaxLength calls SQLite
// without a connection.
sqlite3* sqliteHandle(Database& database)
{
    if (sqlite3* handle = db::sqliteHandle(database.handle()))
        return handle;
    throw DbError("The SQLite connection gives no access to stored files");
}

} // namespace

SqliteBlob::SqliteBlob(Database& database, const char* table, const char* column, qint64 rowId, bool forWriting)
    : connection_(sqliteHandle(database))
{
    sqlite3_blob* blob = nullptr;
    // If opening fails, fail throws before blob_ is set; the object is never made, so no
    // destructor runs.
    if (sqlite3_blob_open(static_cast<sqlite3*>(connection_), "main", table, column, rowId, forWriting ? 1 : 0,
                          &blob) != SQLITE_OK)
        fail("Could not open the stored document");
    blob_ = blob;
}

SqliteBlob::~SqliteBlob()
{
    if (blob_)
        sqlite3_blob_close(static_cast<sqlite3_blob*>(blob_));
}

void SqliteBlob::write(const char* data, qint64 n, qint64 offset)
{
    // SQLite fails a write that reaches past the value's current size rather than growing it, and
    // fails any write on a handle opened read-only.
    if (sqlite3_blob_write(static_cast<sqlite3_blob*>(blob_), data, int(n), int(offset)) != SQLITE_OK)
        fail("Could not write the stored document");
}

void SqliteBlob::read(char* data, qint64 n, qint64 offset)
{
    // A read reaching past the value's end fails as a whole rather than returning fewer bytes.
    if (sqlite3_blob_read(static_cast<sqlite3_blob*>(blob_), data, int(n), int(offset)) != SQLITE_OK)
        fail("Could not read the stored document");
}

void SqliteBlob::fail(const QString& what)
{
    sqlite3* connection = static_cast<sqlite3*>(connection_);
    // Text and codes are read straight after the failing call, before another SQLite call on the
    // connection could replace them.
    const QString text = QString::fromUtf8(sqlite3_errmsg(connection));
    // A full disk, a read-only file, a disk turned read-only or failing is told as the program
    // tells it for any statement.
    const DbError::Kind kind = classify(DriverKind::SQLite, QString::number(sqlite3_extended_errcode(connection)),
                                        text, sqlite3_system_errno(connection));
    // Only a failure classified as plain Failed keeps the caller's own sentence; any recognised
    // kind takes failureText's wording, with SQLite's text kept as the detail.
    throw DbError(kind == DbError::Kind::Failed ? what : failureText(kind), text, kind);
}

qint64 sqliteMaxLength(Database& database)
{
    // Passing -1 reads the limit without changing it.
    return qint64(sqlite3_limit(sqliteHandle(database), SQLITE_LIMIT_LENGTH, -1));
}

} // namespace db
