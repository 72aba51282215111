// The data layer says what it wrote once, after the commit, and nothing of what it rolled back;
// without a sink an announcement costs nothing and fails nowhere.
#include "data/CalendarEvents.h"
#include "data/Changes.h"
#include "data/ContractRecords.h"
#include "data/RecordDeletes.h"
#include "db/Record.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>
#include <stdexcept>

using testing_support::TestDb;

namespace {

struct Heard {
    data::Change change;
    bool inTransaction;   // whether the connection was still inside a transaction
    int rows;             // the rows of CalendarEvents another connection sees then
};

class Changes : public ::testing::Test {
protected:
    void SetUp() override
    {
        second = t.openSecond();
        data::setChangeSink([this](const data::Change& c) {
            heard.append({c, t.db().inTransaction(),
                          second->scalar("SELECT COUNT(*) FROM CalendarEvents").toInt()});
        });
    }
    void TearDown() override { data::setChangeSink(nullptr); }
    qint64 addEvent(db::Database& d)
    {
        return db::insertRecord(d, "CalendarEvents", {{"Description", QString("Inventory")}});
    }

    TestDb t;
    std::unique_ptr<db::Database> second;
    QList<Heard> heard;
};

TEST_F(Changes, HeardOnceTheOutermostTransactionCommittedAndNeverAfterARollback)
{
    {
        db::Transaction outer(t.db());
        const qint64 id = addEvent(t.db());
        {
            db::Transaction inner(t.db());
            data::announceSaved(inner, data::RecordKind::CalendarEvent, 0, {id});
            inner.commit();
        }
        EXPECT_TRUE(heard.isEmpty()) << "nothing is said before the outermost commit";
        outer.commit();
    }
    ASSERT_EQ(heard.size(), 1);
    EXPECT_FALSE(heard[0].change.deleted);
    EXPECT_EQ(heard[0].change.kind, data::RecordKind::CalendarEvent);
    EXPECT_FALSE(heard[0].inTransaction);
    EXPECT_EQ(heard[0].rows, 1) << "another connection sees the row when the change is heard";

    // Rolled back, by a failure or by a guard left without commit: nothing is said, and the
    // next transaction does not carry it along.
    try {
        db::Transaction failing(t.db());
        data::announceSaved(failing, data::RecordKind::CalendarEvent, 0, {addEvent(t.db())});
        throw std::runtime_error("a later step failed");
    } catch (const std::runtime_error&) {
    }
    {
        db::Transaction next(t.db());
        next.commit();
    }
    EXPECT_EQ(heard.size(), 1);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM CalendarEvents").toInt(), 1);
}

// Operations announce by themselves: a write and a delete of a record under a contract name its
// contract, a record deleted by another copy first is no deletion of this one's.
TEST_F(Changes, OperationsSayWhatTheyWroteUnderWhichContract)
{
    const qint64 client = db::insertRecord(t.db(), "Customer", {{"Name", QString("Acme")}});
    const qint64 contract = db::insertRecord(t.db(), "ServiceContract", {{"CustomerID", client}});
    const qint64 vehicle = db::insertRecord(t.db(), "Vehicle", {{"ContractID", contract}});
    ASSERT_TRUE(data::deleteRecord(data::RecordList::Vehicles, vehicle));
    EXPECT_FALSE(data::deleteRecord(data::RecordList::Vehicles, vehicle));
    data::CalendarEvent e;
    e.description = "Audit";
    ASSERT_EQ(data::writeCalendarEvent(e, "anna", QDateTime(QDate(2010, 12, 2), QTime(9, 0))),
              db::SaveOutcome::Saved);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_TRUE(heard[0].change.deleted);
    EXPECT_EQ(heard[0].change.kind, data::RecordKind::Vehicle);
    EXPECT_EQ(heard[0].change.contractID, contract);
    EXPECT_EQ(heard[0].change.ids, QList<qint64>{vehicle});
    EXPECT_FALSE(heard[1].change.deleted);
    EXPECT_EQ(heard[1].change.kind, data::RecordKind::CalendarEvent);
    EXPECT_EQ(heard[1].change.ids, QList<qint64>{e.id});
}

TEST(ChangesWithoutASink, AnOperationWritesAsEver)
{
    TestDb t;
    data::setChangeSink(nullptr);
    EXPECT_FALSE(data::announcing());
    data::CalendarEvent e;
    e.description = "Audit";
    EXPECT_EQ(data::writeCalendarEvent(e, "anna", QDateTime(QDate(2010, 12, 2), QTime(9, 0))),
              db::SaveOutcome::Saved);
    EXPECT_TRUE(data::deleteCalendarEvent(e.id));
}

} // namespace
