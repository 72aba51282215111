#pragma once
// Lookup lists: the (ID, name) pairs the windows offer in their drop-down lists. Each group of
// tables names its own lists (data::customerTypes(), ...); they all read through readLookup.
#include "db/Database.h"

#include <QList>
#include <QString>

namespace data {

struct LookupItem {
    qint64 id = 0;
    QString name;
};
using LookupList = QList<LookupItem>;

// Runs a query whose first column is the ID and second the shown name.
LookupList readLookup(db::Database& database, const db::Sql& sql);

// The State table's codes, in order (the ID of each item is 0).
LookupList states(db::Database& database = db::current());

} // namespace data
