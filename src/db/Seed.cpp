#include "db/Schema.h"

namespace db::schema {

void seed(Database&) {}

} // namespace db::schema
