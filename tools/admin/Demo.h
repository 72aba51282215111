#pragma once
#include "db/Database.h"

namespace demo {
// Loads a small demo firm; refuses when clients or contracts exist unless force is set.
void loadDemo(db::Database& database, bool force);
}
