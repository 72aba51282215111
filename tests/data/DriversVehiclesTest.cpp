// The contract's drivers and vehicles as the pick lists of other records offer them.
#include "data/Drivers.h"
#include "data/Vehicles.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Joins each item's name in the list's own order, so one comparison checks both the texts and
// their order.
QStringList names(const data::LookupList& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.name;
    return out;
}

TEST(DriversVehicles, AContractsDriversByNameEachNamedLastFirstMiddle)
{
    TestDb t;
    auto add = [&](qint64 contract, const QVariant& first, const QVariant& last, const QVariant& middle) {
        // The RETURNING clause makes insert hand back the new row's ID, which the test later
        // matches against the list.
        return t.db().insert("INSERT INTO Driver (ContractID, FirstName, LastName, MiddleName) VALUES (?, ?, ?, ?) RETURNING ID",
                             {contract, first, last, middle});
    };
    // "lee" and "Lee" differ only in case, so they tie on name; twin1 is inserted first, gets the
    // lower ID and must come first.
    const qint64 twin1 = add(1, "Ann", "lee", "B");
    // A NULL middle name still leaves the space after the first name, giving "Adams, Zed ".
    add(1, "Zed", "Adams", QVariant());
    const qint64 twin2 = add(1, "Ann", "Lee", "B");
    add(2, "Other", "Contract", "");
    const data::LookupList drivers = data::contractDrivers(1, t.db());
    // Names compare without regard to case; equal names keep the lower ID first.
    EXPECT_EQ(names(drivers), QStringList({"Adams, Zed ", "lee, Ann B", "Lee, Ann B"}));
    EXPECT_EQ(drivers[1].id, twin1);
    EXPECT_EQ(drivers[2].id, twin2);
}

TEST(DriversVehicles, AContractsVehiclesByUnitThenID)
{
    TestDb t;
    // All three are marked not in service, yet all are listed; the empty unit sorts first, and
    // "t-1" precedes "T-2" because case is ignored.
    for (const char* unit : {"T-2", "", "t-1"})
        t.db().exec("INSERT INTO Vehicle (ContractID, Unit, NotInService) VALUES (?, ?, ?)", {1, QString(unit), 1});
    // Contract 2's vehicle must not show up in contract 1's list.
    t.db().exec("INSERT INTO Vehicle (ContractID, Unit) VALUES (?, ?)", {2, QString("B-1")});
    EXPECT_EQ(names(data::contractVehicles(1, t.db())), QStringList({"", "t-1", "T-2"}));
}

} // namespace
