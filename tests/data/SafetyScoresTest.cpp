/*
 * Saves a safety score whose eight values include negative, fractional, zero and very large
 * numbers, and expects each to load back equal. It then sets one column to NULL directly.
 */
#include "RecordsFixture.h"
#include "data/SafetyScores.h"

#include <gtest/gtest.h>

using namespace records_fixture;
using testing_support::TestDb;

TEST(SafetyScores, ScoresComeBackAsStoredAndNullStaysEmpty)
{
    TestDb t;
    data::SafetyScore s;
    s.contractID = addContract(t.db());
    s.scoreDate = QDate(2024, 1, 15);
    s.scores = {-3.0, 0.25, 1000.0, 0.0, 72.5, 85.0, 1e9, 12.125};
    s.notes = "Quarterly";
    ASSERT_EQ(data::saveSafetyScore(s, "jsmith", kNow, t.db()), db::SaveOutcome::Saved);

    data::SafetyScore back = *data::loadSafetyScore(s.key.id, t.db());
    EXPECT_EQ(back.scoreDate, QDate(2024, 1, 15));
    EXPECT_EQ(back.scores, s.scores);
    EXPECT_EQ(back.notes, "Quarterly");

    t.db().exec("UPDATE SafetyScore SET Score3 = NULL");
    // A NULL Score3 is expected to load as an empty third optional.
    EXPECT_FALSE(data::loadSafetyScore(s.key.id, t.db())->scores[2].has_value());
}
