/*
 * Checks that readLookup returns each row's ID and name in the order the query sorts them, here
 * names ordered through the dialect's ci wrapper, and that the states list is not empty.
 */
#include "data/Lookup.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

TEST(Lookup, ReadsIdsAndNamesInQueryOrder)
{
    TestDb t;
    t.db().exec("INSERT INTO VehicleType (Name) VALUES (?), (?)", {QString("Tractor"), QString("Box Truck")});
    const data::LookupList items =
        data::readLookup(t.db(), db::Sql("SELECT ID, Name FROM VehicleType ORDER BY " + t.db().dialect().ci("Name")));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "Box Truck");
    EXPECT_EQ(items[1].name, "Tractor");
    EXPECT_GT(items[0].id, 0);
    EXPECT_FALSE(data::states(t.db()).isEmpty());
}
