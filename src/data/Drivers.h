#pragma once
// Drivers of a client under a service contract.
#include "data/Lookup.h"
#include "db/Database.h"

namespace data {

inline const QString kDriverTable = QStringLiteral("Driver");

// How a driver is named in the pick lists of other records, and so in their stored driver
// texts: last name, ", ", first name, " ", middle name (a missing part adds nothing, the
// joining texts stay).
QString driverListName(const QString& firstName, const QString& lastName, const QString& middleName);

// Every driver of the contract, by last, first and middle name, then ID (terminated drivers
// included), named as above.
LookupList contractDrivers(qint64 contractID, db::Database& database = db::current());

// Whether the driver is still stored (on any contract): a record naming a deleted driver
// must not be saved against it again.
bool driverExists(qint64 driverID, db::Database& database = db::current());

} // namespace data
