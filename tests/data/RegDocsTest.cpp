/*
 * Registration documents go through saveRegDoc and loadRegDoc: a round trip with its audit text,
 * an update that keeps the same row, a stale copy refused by its row version, and document types
 * sorted by name and then ID. Each test builds its own TestDb and takes its contract, type rows
 * and fixed save time from the records fixture.
 */
#include "RecordsFixture.h"
#include "data/RegDocs.h"
#include "db/Values.h"

#include <gtest/gtest.h>

using namespace records_fixture;
using testing_support::TestDb;

TEST(RegDocs, RoundTripThenUpdateKeepsTheEntry)
{
    TestDb t;
    const qint64 contract = addContract(t.db());
    const qint64 title = addLookup(t.db(), "RegistrationDocType", "Title");

    data::RegDoc doc;
    doc.contractID = contract;
    doc.typeID = title;
    doc.expDate = QDate(2025, 1, 31);
    // Notes of a single space are expected back unchanged, so saving does not trim them or turn
    // them into NULL.
    doc.notes = " ";
    ASSERT_EQ(data::saveRegDoc(doc, "jsmith", kNow, t.db()), db::SaveOutcome::Saved);
    ASSERT_GT(doc.key.id, 0);

    std::optional<data::RegDoc> back = data::loadRegDoc(doc.key.id, t.db());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->contractID, contract);
    EXPECT_EQ(back->typeID, title);
    EXPECT_EQ(back->expDate, QDate(2025, 1, 31));
    EXPECT_EQ(back->notes, " ");
    // The audit text is the user, then " - ", then the save time in month/day/year 12-hour form.
    // On a first save the edited text equals the entered text.
    EXPECT_EQ(back->audit.enteredText(), "jsmith - 3/5/2024 9:30:15 AM");
    EXPECT_EQ(back->audit.editedText(), back->audit.enteredText());

    back->notes = "Renewed";
    // The second save keeps key.id. Only the edited part changes, to the second user and the time
    // one day later.
    ASSERT_EQ(data::saveRegDoc(*back, "lnguyen", kNow.addDays(1), t.db()), db::SaveOutcome::Saved);
    EXPECT_EQ(back->key.id, doc.key.id);
    const data::RegDoc again = *data::loadRegDoc(doc.key.id, t.db());
    EXPECT_EQ(again.notes, "Renewed");
    EXPECT_EQ(again.audit.enteredText(), "jsmith - 3/5/2024 9:30:15 AM");
    EXPECT_EQ(again.audit.editedText(), "lnguyen - 3/6/2024 9:30:15 AM");
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM RegistrationDoc").toInt(), 1);
    EXPECT_FALSE(data::loadRegDoc(doc.key.id + 1, t.db()));
}

TEST(RegDocs, ASaveOverAnotherCopysChangeWritesNothing)
{
    TestDb t;
    data::RegDoc doc;
    doc.contractID = addContract(t.db());
    doc.typeID = addLookup(t.db(), "RegistrationDocType", "Title");
    doc.notes = "first";
    // The result is not checked; this save only gives doc its key and row version.
    data::saveRegDoc(doc, "a", kNow, t.db());

    data::RegDoc other = *data::loadRegDoc(doc.key.id, t.db());
    other.notes = "other copy";
    ASSERT_EQ(data::saveRegDoc(other, "b", kNow, t.db()), db::SaveOutcome::Saved);

    doc.notes = "mine";
    const data::RecordKey before = doc.key;
    // doc still holds the row version from before the other copy was saved, so it is refused and
    // its key is left as it was.
    EXPECT_EQ(data::saveRegDoc(doc, "a", kNow, t.db()), db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(doc.key.rowVersion, before.rowVersion);
    EXPECT_EQ(data::loadRegDoc(doc.key.id, t.db())->notes, "other copy");

    t.db().exec("DELETE FROM RegistrationDoc WHERE ID = ?", {doc.key.id});
    // The other copy is current, but its row is gone, so the result is DeletedElsewhere rather
    // than ChangedElsewhere.
    EXPECT_EQ(data::saveRegDoc(other, "b", kNow, t.db()), db::SaveOutcome::DeletedElsewhere);
}

TEST(RegDocs, TypesOfEqualNamesFollowTheirIDs)
{
    TestDb t;
    // "permit" and "Permit" are equal when case is ignored, so the lower ID comes first; "Cab
    // Card" sorts ahead of both.
    const qint64 b = addLookup(t.db(), "RegistrationDocType", "permit");
    const qint64 a1 = addLookup(t.db(), "RegistrationDocType", "Cab Card");
    const qint64 b2 = addLookup(t.db(), "RegistrationDocType", "Permit");
    const data::LookupList types = data::regDocTypes(t.db());
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types[0].id, a1);
    EXPECT_EQ(types[1].id, b);
    EXPECT_EQ(types[2].id, b2);
}
