#include "RecordsFixture.h"
#include "data/DrugTests.h"
#include "data/RegDocs.h"

#include <gtest/gtest.h>

using namespace records_fixture;
using testing_support::TestDb;

// Names compare without regard to case; equal names follow their IDs, so the entry chosen by
// its position is the one stored.
TEST(RecordTypes, ByNameThenID)
{
    const struct {
        const char* table;
        data::LookupList (*read)(db::Database&);
    } lists[] = {{"RegistrationDocType", data::regDocTypes}, {"DrugAlcoholTestType", data::drugTestTypes}};
    for (const auto& l : lists) {
        TestDb t;
        const qint64 b = addLookup(t.db(), l.table, "permit");
        const qint64 a = addLookup(t.db(), l.table, "Cab Card");
        const qint64 b2 = addLookup(t.db(), l.table, "Permit");
        const data::LookupList items = l.read(t.db());
        ASSERT_EQ(items.size(), 3) << l.table;
        EXPECT_EQ(items[0].id, a) << l.table;
        EXPECT_EQ(items[1].id, b) << l.table;
        EXPECT_EQ(items[2].id, b2) << l.table;
    }
}
