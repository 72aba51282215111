#pragma once
// The database driver's own connection handle under Qt's, for what Qt does not offer: SQLite's
// extended result codes and stored-file access, libpq's cancel and result fields.
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <initializer_list>

namespace db {

namespace detail {

// The handle, by the names its type is registered under (null: a connection of another
// driver, or none).
template <class T> T* driverHandle(const QSqlDatabase& d, std::initializer_list<const char*> typeNames)
{
    if (!d.isValid() || !d.driver())
        return nullptr;
    const QVariant h = d.driver()->handle();
    if (!h.isValid())
        return nullptr;
    for (const char* name : typeNames)
        if (qstrcmp(h.typeName(), name) == 0)
            return *static_cast<T* const*>(h.constData());
    return nullptr;
}

} // namespace detail

inline sqlite3* sqliteHandle(const QSqlDatabase& d) { return detail::driverHandle<sqlite3>(d, {"sqlite3*"}); }
inline PGconn* postgresHandle(const QSqlDatabase& d)
{
    return detail::driverHandle<PGconn>(d, {"PGconn*", "pg_conn*"});
}

} // namespace db
