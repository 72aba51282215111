#include "db/Schema.h"

namespace db::schema {

// Placeholder: the full table list is being written.
const QList<Table>& tables()
{
    static const QList<Table> all = {
        {"Employee", {{"ID", Type::Id}, {"Username", Type::Text, 50}, {"Password", Type::Text, 255},
                      {"FirstName", Type::Text, 50}, {"LastName", Type::Text, 50},
                      {"Inactive", Type::Bit}, {"EnteredDate", Type::DateTime}}, {}},
    };
    return all;
}

} // namespace db::schema
