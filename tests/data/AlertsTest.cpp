// The alert settings: their order, NULL switches and counts, a save and its conflict.
#include "data/Alerts.h"
#include "db/Record.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Each test starts from an empty alert table in its own TestDb.
class Alerts : public ::testing::Test {
protected:
    void SetUp() override { t.db().exec("DELETE FROM AutomationServer_Alert"); }
    // One value fills all five switch columns and one fills both day columns, so a row is all on,
    // all off or all NULL.
    qint64 add(const QString& category, const QString& item, const QVariant& bit, const QVariant& days)
    {
        return db::insertRecord(t.db(), "AutomationServer_Alert",
                                {{"Category", category}, {"Item", item}, {"EmailContractManager", bit},
                                 {"EmailContractSpecialist", bit}, {"EmailClient", bit}, {"CreateIssue", bit},
                                 {"AutoCloseIssue", bit}, {"DaysInAdvance", days}, {"CreateIssueDaysInAdvance", days}});
    }
    // Reads one column of one row by ID; col is pasted into the SQL text, so it must be a column
    // name.
    QVariant column(qint64 id, const QString& col)
    {
        return t.db().scalar("SELECT " + col + " FROM AutomationServer_Alert WHERE ID = ?", {id});
    }
    TestDb t;
};

TEST_F(Alerts, ListedByCategoryThenItemIgnoringCaseWithNullsKept)
{
    // A NULL typed as Int, inserted as SQL NULL into the switch and day columns.
    const QVariant null(QMetaType(QMetaType::Int));
    const qint64 tag = add("Vehicle", "Tag", 1, 30);
    const qint64 medical = add("driver", "Medical", null, null);
    const qint64 license = add("Driver", "License", 0, 0);
    // "driver" and "Driver" tie when case is ignored, so their items decide: License before
    // Medical, then Vehicle's Tag.
    const QList<data::Alert> list = data::alerts(t.db());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, license);
    EXPECT_EQ(list[1].id, medical);
    EXPECT_EQ(list[2].id, tag);
    EXPECT_EQ(list[2].emailClient, true);
    EXPECT_EQ(list[2].daysInAdvance, 30);
    EXPECT_EQ(list[0].emailClient, false);
    EXPECT_EQ(list[0].daysInAdvance, 0);
    EXPECT_FALSE(list[1].emailClient.has_value()) << "NULL stays apart from off";
    EXPECT_FALSE(list[1].daysInAdvance.has_value());
    // rowVersion matches db::recordVersion for the same row.
    EXPECT_EQ(list[1].rowVersion, db::recordVersion(t.db(), "AutomationServer_Alert", medical));
}

TEST_F(Alerts, SaveWritesSwitchesAsOneOrZeroAndRefusesAStaleRow)
{
    // The switches start NULL, so the save must write them as 0.
    const qint64 id = add("Vehicle", "Tag", QVariant(QMetaType(QMetaType::Int)), 30);
    data::Alert a = data::alerts(t.db()).first();
    a.item = "Tag renewal";
    a.autoCloseIssue = true;
    a.daysInAdvance.reset();
    a.createIssueDaysInAdvance = 7;
    ASSERT_EQ(data::saveAlert(a, t.db()), db::SaveOutcome::Saved);
    EXPECT_EQ(column(id, "EmailContractManager").toInt(), 0) << "was NULL";
    EXPECT_FALSE(column(id, "EmailContractManager").isNull());
    EXPECT_EQ(column(id, "AutoCloseIssue").toInt(), 1);
    EXPECT_TRUE(column(id, "DaysInAdvance").isNull());
    EXPECT_EQ(column(id, "CreateIssueDaysInAdvance").toInt(), 7);
    EXPECT_EQ(column(id, "Item").toString(), "Tag renewal");

    a.notes = "mine";   // a's version is the one before the save
    EXPECT_EQ(data::saveAlert(a, t.db()), db::SaveOutcome::ChangedElsewhere);
    // The refused save wrote nothing, so Notes is still as the first save left it.
    EXPECT_EQ(column(id, "Notes").toString(), "");
}

} // namespace
