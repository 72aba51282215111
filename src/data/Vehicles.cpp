#include "data/Vehicles.h"

namespace data {

LookupList contractVehicles(qint64 contractID, db::Database& database)
{
    return readLookup(database, db::Sql("SELECT ID, Unit FROM Vehicle WHERE ContractID = ? ORDER BY " +
                                            database.dialect().asc(database.dialect().ci("Unit")) + ", ID",
                                        {contractID}));
}

} // namespace data
