#pragma once
// Drug and alcohol tests of a contract's drivers. The driver's name is stored beside its ID as
// the list showed it at the save; grids, reports and billing show that copy. Billing bills the
// tests whose Billable is 1 and writes InvoiceID, which the editor never writes.
#include "data/Lookup.h"
#include "db/Database.h"

namespace data {

inline const QString kDrugTestTable = QStringLiteral("DrugAlcoholTest");

// The test types by name; types of equal names in the order of their IDs.
LookupList drugTestTypes(db::Database& database = db::current());

} // namespace data
