#pragma once
// A contract's registration documents: what kind, when it expires, notes.
#include "data/Lookup.h"
#include "db/Database.h"

namespace data {

inline const QString kRegDocTable = QStringLiteral("RegistrationDoc");

// The document types by name; types of equal names in the order of their IDs.
LookupList regDocTypes(db::Database& database = db::current());

} // namespace data
