#pragma once
// Vehicles (units) a client runs under a service contract.
#include "data/Lookup.h"
#include "db/Database.h"

namespace data {

inline const QString kVehicleTable = QStringLiteral("Vehicle");

// Every vehicle of the contract as the pick lists offer it: its unit, in the order of unit
// and ID (out-of-service vehicles included).
LookupList contractVehicles(qint64 contractID, db::Database& database = db::current());

} // namespace data
