#include "data/Lookup.h"

#include "db/TextRows.h"
#include "db/Values.h"

namespace data {

LookupList readLookup(db::Database& database, const db::Sql& sql)
{
    // Pickers list thousands of entries: read without a QVariant per value.
    LookupList items;
    db::TextRows rows(database, sql);
    while (rows.next())
        items.append({rows.utf8(0).toLongLong(), rows.text(1)});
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
