#pragma once
// Demo data: a small compliance firm with its staff, clients, contracts and their records,
// so a new installation is worth opening.
#include "db/Database.h"

namespace demo {

// Loads the demo firm in one transaction. Refuses (throws db::DbError) when the database
// already holds clients or contracts, unless force is true: then the tables the demo fills
// are emptied first (logins other than the demo's own are kept). The database must have
// the current schema.
void loadDemo(db::Database& database, bool force);

} // namespace demo
