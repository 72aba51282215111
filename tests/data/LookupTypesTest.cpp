// The seven lookup-type tables: list order, loading with NULLs, saves with their stamps and
// conflicts, and the delete that refuses a kind in use (also one being written right now).
#include "data/LookupTypes.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QSqlQuery>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using testing_support::TestDb;

namespace {

// Indexed by the test parameter, so the Range(0, 7) instantiation below has to match this array's
// length or GetParam would index past its end.
const data::LookupTable kTables[] = {
    data::tables::CustomerType,        data::tables::CustomerContactType, data::tables::ContactTaskType,
    data::tables::DrugAlcoholTestType, data::tables::RegistrationDocType, data::tables::VehicleType,
    data::tables::EmployeeTimeType,
};

// Each test runs once per table with its own TestDb. SetUp empties the chosen table first, so row
// counts and MAX(ID) see only the rows the test itself adds.
class LookupTypes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { d().exec(QStringLiteral("DELETE FROM %1").arg(table().table)); }
    const data::LookupTable& table() const { return kTables[GetParam()]; }
    db::Database& d() { return t.db(); }
    // Saves a fresh record through saveLookupType and returns its ID by taking the table's largest
    // ID, which relies on the new row getting the highest ID.
    qint64 add(const QString& name)
    {
        data::LookupTypeRecord r;
        r.name = name;
        EXPECT_EQ(data::saveLookupType(table(), r, "alice", now, d()), db::SaveOutcome::Saved);
        return d().scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table().table)).toLongLong();
    }
    int rows() { return d().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table().table)).toInt(); }
    // Writes one row into the table's in-use table, with the in-use column holding the ID; this is
    // the kind of reference that deleteLookupType refuses to delete past.
    void use(qint64 id)
    {
        d().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table().inUseTable, table().inUseColumn), {id});
    }

    TestDb t;
    const QDateTime now{QDate(2010, 12, 2), QTime(15, 4, 5)};
};

// The rows are added as beta, Alpha, Beta. Ignoring case, Alpha sorts first and the two betas tie,
// so ID breaks the tie and the earlier lowercase beta comes second.
TEST_P(LookupTypes, ListedByNameIgnoringCaseThenId)
{
    const qint64 b2 = add("beta");
    const qint64 a = add("Alpha");
    const qint64 b1 = add("Beta");
    const data::LookupList list = data::lookupTypeList(table(), d());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, a);
    EXPECT_EQ(list[1].id, b2) << "equal names in the order they were made";
    EXPECT_EQ(list[2].id, b1);
    EXPECT_EQ(list[2].name, "Beta");
}

TEST_P(LookupTypes, SaveStampsEnteredOnceAndEditedEveryTime)
{
    data::LookupTypeRecord r;
    r.name = "Van";
    // The leading and trailing spaces and the embedded newline must come back exactly, so the save
    // does no trimming.
    r.description = "  two\n lines ";
    r.billableAmount = 12.5;
    r.qbItemName = "Item A";
    ASSERT_EQ(data::saveLookupType(table(), r, "alice", now, d()), db::SaveOutcome::Saved);
    const qint64 id = data::lookupTypeList(table(), d()).first().id;

    std::optional<data::LookupTypeRecord> loaded = data::loadLookupType(table(), id, d());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->description, "  two\n lines ");
    EXPECT_EQ(loaded->enteredBy, "alice");
    EXPECT_EQ(loaded->enteredDate, now);
    EXPECT_EQ(loaded->editedDate, now);
    // Only tables with taskFields store the billable amount and item name; the others load them as
    // zero and empty text.
    EXPECT_EQ(loaded->billableAmount, table().taskFields ? 12.5 : 0.0);
    EXPECT_EQ(loaded->qbItemName, table().taskFields ? "Item A" : "");

    // A second save of the loaded copy, by another user three days later: the entered stamps stay,
    // the edited ones move, and no second row is added.
    data::LookupTypeRecord changed = *loaded;
    changed.name = "Bus";
    const QDateTime later = now.addDays(3);
    ASSERT_EQ(data::saveLookupType(table(), changed, "bob", later, d()), db::SaveOutcome::Saved);
    loaded = data::loadLookupType(table(), id, d());
    EXPECT_EQ(loaded->name, "Bus");
    EXPECT_EQ(loaded->enteredBy, "alice");
    EXPECT_EQ(loaded->enteredDate, now);
    EXPECT_EQ(loaded->editedBy, "bob");
    EXPECT_EQ(loaded->editedDate, later);
    EXPECT_EQ(rows(), 1);

    // A row written without stamps or description (by another program) loads empty.
    d().exec(QStringLiteral("INSERT INTO %1 (Name) VALUES (?)").arg(table().table), {"Bare"});
    const qint64 bare = d().scalar(QStringLiteral("SELECT ID FROM %1 WHERE Name = 'Bare'").arg(table().table)).toLongLong();
    loaded = data::loadLookupType(table(), bare, d());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->description, "");
    EXPECT_EQ(loaded->enteredBy, "");
    EXPECT_FALSE(loaded->enteredDate.isValid());
    // An ID past every row gives an empty optional rather than a record.
    EXPECT_FALSE(data::loadLookupType(table(), bare + 100, d()));
}

TEST_P(LookupTypes, SaveOfARowChangedOrDeletedElsewhereWritesNothing)
{
    // The same check runs twice on one table. The second connection either deletes the row or
    // renames it and bumps RowVersion, and either change makes the held copy stale.
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        const qint64 id = add("Tractor");
        data::LookupTypeRecord mine = *data::loadLookupType(table(), id, d());
        {
            // The second connection goes out of scope at the block's end, before the first one
            // saves.
            auto other = t.openSecond();
            if (deleted)
                other->exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table().table), {id});
            else
                other->exec(QStringLiteral("UPDATE %1 SET Name = 'Trailer', RowVersion = RowVersion + 1 WHERE ID = ?")
                                .arg(table().table),
                            {id});
        }
        mine.name = "Mine";
        EXPECT_EQ(data::saveLookupType(table(), mine, "alice", now, d()),
                  deleted ? db::SaveOutcome::DeletedElsewhere : db::SaveOutcome::ChangedElsewhere);
        // In either case the stale save writes nothing, so no row carries the new name.
        EXPECT_EQ(d().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Name = 'Mine'").arg(table().table)).toInt(), 0);
    }
}

TEST_P(LookupTypes, DeleteRefusesAKindInUse)
{
    const qint64 used = add("Used");
    const qint64 unused = add("Unused");
    use(used);
    if (table().taskFields)   // a client's own price for the task type does not keep it
        d().exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (1, ?, 9)", {unused});
    EXPECT_EQ(data::deleteLookupType(table(), used, d()), data::LookupDeleteOutcome::InUse);
    EXPECT_EQ(data::deleteLookupType(table(), unused, d()), data::LookupDeleteOutcome::Deleted);
    // A second delete of the same ID reports AlreadyGone instead of failing.
    EXPECT_EQ(data::deleteLookupType(table(), unused, d()), data::LookupDeleteOutcome::AlreadyGone);
    EXPECT_EQ(rows(), 1);
    // Only the used row remains, and the InUse refusal leaves no transaction open on the
    // connection.
    EXPECT_FALSE(d().inTransaction());
}

// Names each instance after its table, so a failure shows which table it came from.
INSTANTIATE_TEST_SUITE_P(AllTables, LookupTypes, ::testing::Range(0, 7),
                         [](const auto& info) { return std::string(kTables[info.param].table); });

// A record that another copy is writing, not yet committed when the delete starts, still
// keeps the type: the delete waits for it instead of judging by what it could see.
TEST(LookupTypeDelete, WaitsForARecordBeingWrittenThatUsesTheType)
{
    TestDb t;
    data::LookupTypeRecord r;
    r.name = "Tractor";
    data::saveLookupType(data::tables::VehicleType, r, "alice", QDateTime::currentDateTime(), t.db());
    const qint64 id = t.db().scalar("SELECT ID FROM VehicleType WHERE Name = 'Tractor'").toLongLong();

    // The promise is set once the second connection has inserted its vehicle but before it
    // commits, and the delete starts only after that.
    std::promise<void> written;
    std::future<void> writtenSignal = written.get_future();
    std::thread other([&] {
        auto second = t.openSecond();
        db::Transaction tx(*second);
        second->exec("INSERT INTO Vehicle (TypeID, Unit) VALUES (?, 'T1')", {id});
        written.set_value();
        // Keeps the insert uncommitted for 400 ms while the delete runs on the first connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tx.commit();
    });
    writtenSignal.wait();
    const data::LookupDeleteOutcome outcome = data::deleteLookupType(data::tables::VehicleType, id, t.db());
    other.join();
    // Had the delete gone only by the rows committed when it started, it would report Deleted and
    // the count below would be zero.
    EXPECT_EQ(outcome, data::LookupDeleteOutcome::InUse);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM VehicleType").toInt(), 1);
}

} // namespace
