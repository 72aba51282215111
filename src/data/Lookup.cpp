#include "data/Lookup.h"

#include "db/Values.h"

namespace data {

LookupList readLookup(db::Database& database, const db::Sql& sql)
{
    LookupList items;
    QSqlQuery q = database.query(sql);
    while (q.next())
        items.append({db::toId(q.value(0)), db::toText(q.value(1))});
    return items;
}

LookupList states(db::Database& database)
{
    LookupList items;
    QSqlQuery q = database.query("SELECT State FROM State ORDER BY State");
    while (q.next())
        items.append({0, db::toText(q.value(0))});
    return items;
}

} // namespace data
