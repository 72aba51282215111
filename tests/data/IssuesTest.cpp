// Issues: deleting one issue, and the automatic issue that
// the first save of an accident or inspection raises in the same transaction.
#include "data/Accidents.h"
#include "data/Inspections.h"
#include "data/Issues.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// A fixed save time, so the due date of a raised issue can be checked exactly against its date.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

class Issues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets one Active contract, and its ID is the ContractID for every issue and
        // record here.
        contract = t.db().insert("INSERT INTO ServiceContract (Status) VALUES (?) RETURNING ID", {QString("Active")});
    }
    // Only literal table names are passed, since the name is joined straight into the SQL.
    int count(const QString& table) { return t.db().scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    TestDb t;
    qint64 contract = 0;
};

// The first delete of an existing ID returns true, and a repeat of that ID returns false; the
// other contract issue must survive.
TEST_F(Issues, DeleteRemovesTheOneIssue)
{
    const qint64 a = t.db().insert("INSERT INTO Issues (ContractID, Description) VALUES (?, ?) RETURNING ID", {contract, QString("a")});
    t.db().insert("INSERT INTO Issues (ContractID, Description) VALUES (?, ?) RETURNING ID", {contract, QString("b")});
    EXPECT_TRUE(data::deleteIssue(a, t.db()));
    EXPECT_FALSE(data::deleteIssue(a, t.db()));
    EXPECT_EQ(count("Issues"), 1);
}

// Expected ItemDesc follows the table: driver name for an accident, and "9/8/2010 - " plus the
// driver name, trailing blank kept, for an inspection.
TEST_F(Issues, AutomaticIssuesByTheRecordsPaperwork)
{
    struct Case {
        const char* what;
        bool inspection;
        data::ContractRecord record;
        bool raises;
        QString itemDesc;
    };
    auto record = [this](QVariantMap values) {
        data::ContractRecord r;
        r.contractID = contract;
        r.values = values;
        return r;
    };
    QList<Case> cases = {
        {"recordable, no report", false, record({{"Recordable", true}, {"AccidentReport", false}, {"DriverName", "Lee, Ann "}}), true, "Lee, Ann "},
        {"recordable with report", false, record({{"Recordable", true}, {"AccidentReport", true}}), false, ""},
        {"not recordable", false, record({{"Recordable", false}, {"AccidentReport", false}}), false, ""},
        {"no copy", true, record({{"HaveCopy", false}, {"InspectionDate", QDate(2010, 9, 8)}, {"DriverName", "Lee, Ann "}}), true, "9/8/2010 - Lee, Ann "},
        {"copy", true, record({{"HaveCopy", true}, {"InspectionDate", QDate(2010, 9, 8)}}), false, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied per case so the count and the single-row reads below see only this case's issue.
        t.db().exec("DELETE FROM Issues");
        // Starts at -1 so a save that never writes the out-value fails the check below; a save
        // with no issue must set 0.
        qint64 raised = -1;
        // Both saves go through c.record, so the second one updates the record the first inserted.
        auto save = [&] {
            return c.inspection ? data::saveInspection(c.record, "ann", kNow, t.db(), &raised)
                                : data::saveAccident(c.record, "ann", kNow, t.db(), &raised);
        };
        ASSERT_EQ(save(), db::SaveOutcome::Saved);
        ASSERT_EQ(count("Issues"), c.raises ? 1 : 0);
        EXPECT_EQ(raised, c.raises ? t.db().scalar("SELECT ID FROM Issues").toLongLong() : 0);
        if (c.raises) {
            QSqlQuery q = t.db().query("SELECT * FROM Issues");
            ASSERT_TRUE(q.next());
            // The issue's ItemID must equal the id the first save wrote back into c.record.
            EXPECT_EQ(db::toId(q.value("ItemID")), c.record.id);
            EXPECT_EQ(db::toId(q.value("ContractID")), contract);
            EXPECT_EQ(db::toText(q.value("ItemDesc")), c.itemDesc);
            EXPECT_EQ(db::toText(q.value("Status")), "Open");
            EXPECT_EQ(db::toText(q.value("Priority")), "Medium");
            EXPECT_EQ(db::toDate(q.value("DueDate")), kNow.date());
        }
        // A later save of the same record never adds another.
        ASSERT_EQ(save(), db::SaveOutcome::Saved);
        EXPECT_EQ(count("Issues"), c.raises ? 1 : 0);
        // The repeat save reports 0 even though an issue from the first save is still there.
        EXPECT_EQ(raised, 0);
    }
}

TEST_F(Issues, ARecordAndItsIssueAreStoredTogetherOrNotAtAll)
{
    // An issue that cannot be written takes the accident with it.
    t.ownerDb().exec("DROP TABLE Issues");
    data::ContractRecord accident;
    accident.contractID = contract;
    accident.values = {{"Recordable", true}, {"Description", "x"}};
    EXPECT_THROW(data::saveAccident(accident, "ann", kNow, t.db()), db::DbError);
    // The rollback also leaves the record's id unset and the connection outside any transaction.
    EXPECT_EQ(accident.id, 0);
    EXPECT_EQ(count("Accident"), 0);
    EXPECT_FALSE(t.db().inTransaction());
}

} // namespace
