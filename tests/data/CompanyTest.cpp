// The company settings: none yet, the first save, later saves, the conflicts, and stored
// numbers read back as numbers.
#include "data/Company.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Counts Company rows, of which the settings keep at most one.
int rows(db::Database& d) { return d.scalar("SELECT COUNT(*) FROM Company").toInt(); }

TEST(Company, FirstSaveInsertsLaterSavesUpdateTheOneRow)
{
    TestDb t;
    // Before any save, loading returns an empty optional.
    EXPECT_FALSE(data::loadCompany(t.db()));

    data::Company c;
    c.name = "Acme Safety";
    c.address.address1 = " 1 Main St ";
    c.address.state = "TX";
    c.keyPressDelay = 2;
    c.taxRate = 0.0825;
    c.filePreviewMaxSize = 1000000;
    // The first save inserts the row, which is given an id.
    ASSERT_EQ(data::saveCompany(c, t.db()), db::SaveOutcome::Saved);
    std::optional<data::Company> loaded = data::loadCompany(t.db());
    ASSERT_TRUE(loaded);
    EXPECT_GT(loaded->id, 0);
    EXPECT_EQ(loaded->address.address1, " 1 Main St ") << "texts are kept as given";
    EXPECT_EQ(loaded->website, "");
    EXPECT_FALSE(t.db().scalar("SELECT Website FROM Company").isNull()) << "empty text, not NULL";
    EXPECT_EQ(loaded->keyPressDelay, 2.0);
    EXPECT_EQ(loaded->taxRate, 0.0825);
    EXPECT_EQ(loaded->filePreviewMaxSize, 1000000.0);

    loaded->address.city = "Austin";
    // Saving the loaded copy updates the same row; the count stays at 1.
    ASSERT_EQ(data::saveCompany(*loaded, t.db()), db::SaveOutcome::Saved);
    EXPECT_EQ(rows(t.db()), 1);
    EXPECT_EQ(data::loadCompany(t.db())->address.city, "Austin");
}

TEST(Company, SaveOverAnotherCopysSettingsWritesNothing)
{
    TestDb t;
    data::Company first;
    first.name = "Mine";
    data::Company stale = first;
    {
        auto other = t.openSecond();
        data::Company theirs;
        theirs.name = "Theirs";
        // The other connection stores settings first, so saving the never-loaded first finds a row
        // already there.
        ASSERT_EQ(data::saveCompany(theirs, *other), db::SaveOutcome::Saved);
    }
    EXPECT_EQ(data::saveCompany(first, t.db()), db::SaveOutcome::ChangedElsewhere)
        << "the first settings were stored meanwhile";
    EXPECT_EQ(rows(t.db()), 1);

    stale = *data::loadCompany(t.db());
    auto other = t.openSecond();
    // Raising RowVersion behind stale's back makes its version out of date.
    other->exec("UPDATE Company SET Name = 'Changed', RowVersion = RowVersion + 1");
    stale.name = "Mine";
    EXPECT_EQ(data::saveCompany(stale, t.db()), db::SaveOutcome::ChangedElsewhere);
    other->exec("DELETE FROM Company");
    // Once the row is deleted, the save reports DeletedElsewhere and does not insert it again.
    EXPECT_EQ(data::saveCompany(stale, t.db()), db::SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(rows(t.db()), 0);
}

TEST(Company, NullsAndNumbersThatAreNoNumbersReadAsUnset)
{
    TestDb t;
    // KeyPressDelay 1.0 and FilePreviewMaxSize 0 read back as numbers; a stored 0 is not unset,
    // while a NULL TaxRate is.
    t.db().exec("INSERT INTO Company (Name, State, TaxRate, KeyPressDelay, FilePreviewMaxSize) VALUES (NULL, ?, NULL, ?, ?)",
                {"ZZ", 1.0, 0});
    std::optional<data::Company> c = data::loadCompany(t.db());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "");
    EXPECT_FALSE(c->taxRate.has_value());
    EXPECT_EQ(c->keyPressDelay, 1.0);
    EXPECT_EQ(c->filePreviewMaxSize, 0.0);
    if (!t.isPostgres()) {
        // SQLite keeps whatever text it is given in a number column.
        t.db().exec("UPDATE Company SET KeyPressDelay = ?, TaxRate = ?", {"soon", ""});
        c = data::loadCompany(t.db());
        EXPECT_FALSE(c->keyPressDelay.has_value());
        EXPECT_FALSE(c->taxRate.has_value());
    }
}

} // namespace
