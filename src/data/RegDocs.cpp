/*
 * Lists the registration document types for pick lists, ordered by name through the dialect's
 * wrappers, with ID breaking ties.
 */
#include "data/RegDocs.h"

namespace data {

LookupList regDocTypes(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database, db::Sql("SELECT ID, Name FROM RegistrationDocType ORDER BY " + d.asc(d.ci("Name")) +
                                        ", ID"));
}

} // namespace data
