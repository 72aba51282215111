// Reading and writing one record of a contract: values come back in the same C++ types on both
// databases, the audit columns, the optimistic check, and what is refused.
#include "data/Records.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// A fixed save time, so the audit columns can be compared exactly after reading back.
const QDateTime kMonday(QDate(2010, 12, 6), QTime(9, 30, 0));

class Records : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every record needs a contract as its parent. RETURNING ID gives the new key, which each
        // test uses as contractID.
        contract = t.db().insert("INSERT INTO ServiceContract (Status) VALUES (?) RETURNING ID", {QString("Active")});
    }
    TestDb t;
    qint64 contract = 0;
};

TEST_F(Records, ReadGivesEachColumnTypeOneCppTypeAndNullsTheirEmptyForm)
{
    // The row is written with raw SQL, so this test checks only how readRecord maps column types,
    // independent of writeRecord.
    const qint64 id = t.db().insert("INSERT INTO Accident (ContractID, DriverID, AccidentDate, NumberInjured, Recordable, "
                                    "EnteredBy, EnteredDate) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID",
                                    {contract, 12, QDate(2010, 3, 4), 2, 1, QString("ann"), kMonday});
    const auto r = data::readRecord("Accident", id, t.db());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->id, id);
    EXPECT_EQ(r->contractID, contract);
    // A row that has never been edited reads as version 0.
    EXPECT_EQ(r->version, 0);
    EXPECT_EQ(r->enteredBy, "ann");
    EXPECT_EQ(r->enteredDate, kMonday);
    // A NULL editor reads as an empty string and a NULL edit time as an invalid QDateTime.
    EXPECT_EQ(r->editedBy, "");
    EXPECT_FALSE(r->editedDate.isValid());
    // Comparing against QVariant(qint64) checks the type as well as the value: integer columns
    // come back as qint64, and Recordable stored as 1 comes back as bool true.
    EXPECT_EQ(r->values.value("DriverID"), QVariant(qint64(12)));
    EXPECT_EQ(r->values.value("AccidentDate").toDate(), QDate(2010, 3, 4));
    EXPECT_EQ(r->values.value("NumberInjured"), QVariant(qint64(2)));
    EXPECT_EQ(r->values.value("Recordable"), QVariant(true));
    // NULL columns: no vehicle, no date, unticked, empty text.
    EXPECT_TRUE(r->values.value("VehicleID").isNull());
    // A NULL tick box reads as false and NULL text as an empty string, while a NULL key such as
    // VehicleID stays null.
    EXPECT_EQ(r->values.value("HazMatRelease"), QVariant(false));
    EXPECT_EQ(r->values.value("CityState"), QVariant(QString("")));
    // The key is not among the values; it is returned only through r->id.
    EXPECT_FALSE(r->values.value("ID").isValid());

    // An ID with no row gives an empty optional, not an exception.
    EXPECT_FALSE(data::readRecord("Accident", id + 1, t.db()).has_value());
}

TEST_F(Records, InsertThenUpdateWritesOneRowEnteredOnceEditedEachTime)
{
    data::ContractRecord r;
    r.contractID = contract;
    // An invalid QDate for PAIDue is expected to be stored as NULL, which the count of PAIDue IS
    // NULL rows checks further down.
    r.values = {{"Unit", "T-1"}, {"GVWR", 2.5}, {"PAIDue", QDate()}, {"NotInService", true}};
    // writeRecord fills in r.id and r.version in place, so the same object can be written again as
    // an update.
    ASSERT_EQ(data::writeRecord("Vehicle", r, "ann", kMonday, t.db()), db::SaveOutcome::Saved);
    ASSERT_GT(r.id, 0);
    EXPECT_EQ(r.version, 0);

    r.values["Unit"] = "T-2";
    // With r.id set, the write updates the same row. The version goes from 0 to 1, the entered
    // fields keep the first user and time, and the edited fields take the second.
    ASSERT_EQ(data::writeRecord("Vehicle", r, "bob", kMonday.addDays(1), t.db()), db::SaveOutcome::Saved);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Vehicle").toInt(), 1);

    const auto back = data::readRecord("Vehicle", r.id, t.db());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->values.value("Unit").toString(), "T-2");
    EXPECT_EQ(back->values.value("GVWR").toDouble(), 2.5);
    EXPECT_FALSE(back->values.value("PAIDue").toDate().isValid());
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Vehicle WHERE PAIDue IS NULL").toInt(), 1);
    EXPECT_EQ(back->enteredBy, "ann");
    EXPECT_EQ(back->enteredDate, kMonday);
    EXPECT_EQ(back->editedBy, "bob");
    EXPECT_EQ(back->editedDate, kMonday.addDays(1));
    EXPECT_EQ(back->version, 1);
}

TEST_F(Records, AnUpdateOverAnotherChangeOrDeleteWritesNothing)
{
    data::ContractRecord r;
    r.contractID = contract;
    r.values = {{"Note", "first"}};
    ASSERT_EQ(data::writeRecord("ContractNote", r, "ann", kMonday, t.db()), db::SaveOutcome::Saved);

    // This stands in for another user's save: it changes the note and bumps RowVersion, so r's
    // version becomes stale.
    t.db().exec("UPDATE ContractNote SET Note = ?, RowVersion = RowVersion + 1 WHERE ID = ?", {QString("theirs"), r.id});
    data::ContractRecord mine = r;
    mine.values["Note"] = "mine";
    // The stale write returns ChangedElsewhere, leaves mine.version unchanged and keeps the other
    // user's text.
    EXPECT_EQ(data::writeRecord("ContractNote", mine, "ann", kMonday, t.db()), db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(mine.version, r.version);
    EXPECT_EQ(t.db().scalar("SELECT Note FROM ContractNote").toString(), "theirs");

    t.db().exec("DELETE FROM ContractNote");
    // Once the row is gone, the same write reports DeletedElsewhere and does not insert it again.
    EXPECT_EQ(data::writeRecord("ContractNote", mine, "ann", kMonday, t.db()), db::SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM ContractNote").toInt(), 0);
}

TEST_F(Records, ValuesAreStoredAsTheirColumnsHoldThem)
{
    data::ContractRecord r;
    r.contractID = contract;
    // The expected storage: 2.6 in an integer column becomes 3 (rounded, not cut off), null text
    // becomes an empty string and not NULL, a null integer or key stays NULL, and true becomes 1.
    r.values = {{"NumberInjured", 2.6}, {"NumberFatal", QVariant()}, {"CityState", QVariant()},
                {"DriverID", QVariant()}, {"Recordable", true}};
    ASSERT_EQ(data::writeRecord("Accident", r, "ann", kMonday, t.db()), db::SaveOutcome::Saved);
    QSqlQuery q = t.db().query("SELECT NumberInjured, NumberFatal, CityState, DriverID, Recordable FROM Accident");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_FALSE(q.value(2).isNull());
    EXPECT_EQ(q.value(2).toString(), "");
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(4).toInt(), 1);
}

TEST_F(Records, RecordsWithoutAContractOrWithUnknownColumnsAreRefused)
{
    data::ContractRecord noContract;
    noContract.values = {{"Note", "x"}};
    // A record left at its default contractID is refused with DbError.
    EXPECT_THROW(data::writeRecord("ContractNote", noContract, "ann", kMonday, t.db()), db::DbError);

    data::ContractRecord unknown;
    unknown.contractID = contract;
    unknown.values = {{"Nonsense", "x"}};
    // A column name that the table does not have is refused.
    EXPECT_THROW(data::writeRecord("ContractNote", unknown, "ann", kMonday, t.db()), db::DbError);
    data::ContractRecord frame;
    frame.contractID = contract;
    frame.values = {{"EnteredBy", "someone else"}};
    // The audit columns cannot be set through values. The final count of 0 shows that none of the
    // three refused writes left a row.
    EXPECT_THROW(data::writeRecord("ContractNote", frame, "ann", kMonday, t.db()), db::DbError);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM ContractNote").toInt(), 0);
}

} // namespace
