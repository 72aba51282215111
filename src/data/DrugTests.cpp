/*
 * Reads the drug and alcohol test types as a lookup list, ordered by name and then ID.
 */
#include "data/DrugTests.h"

namespace data {

LookupList drugTestTypes(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database, db::Sql("SELECT ID, Name FROM DrugAlcoholTestType ORDER BY " + d.asc(d.ci("Name")) +
                                        ", ID"));
}

} // namespace data
