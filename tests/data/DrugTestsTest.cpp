/*
 * Checks drug and alcohol test records through the shared records fixture. It covers the driver
 * list a test's editor picks from, then a save followed by a load and a second save. The round
 * trip shows how the yes/no flags are stored, that notes never set become empty text, and that an
 * invoice set by billing outlives later saves. Rows are built with the fixture's addContract,
 * addRow and addLookup helpers, each returning the new row's ID.
 */
#include "RecordsFixture.h"
#include "data/DrugTests.h"

#include <gtest/gtest.h>

using namespace records_fixture;
using testing_support::TestDb;

TEST(DrugTests, DriversOfTheContractByNameWithTheirJoiningTexts)
{
    TestDb t;
    const qint64 contract = addContract(t.db());
    const qint64 other = addContract(t.db(), "Other Co");
    const auto driver = [&](qint64 c, const QVariant& last, const QVariant& first, const QVariant& middle) {
        return addRow(t.db(), "Driver", {{"ContractID", c}, {"LastName", last}, {"FirstName", first}, {"MiddleName", middle}});
    };
    // noMiddle and twin share a name; noMiddle is inserted first with the lower ID, so it must be
    // listed before twin.
    const qint64 noMiddle = driver(contract, "Young", "Ann", QVariant());
    // Lowercase "adams" still sorts before "Young" because names compare ignoring case.
    const qint64 full = driver(contract, "adams", "Bo", "K");
    const qint64 twin = driver(contract, "Young", "Ann", QVariant());
    driver(other, "Else", "Someone", QVariant());

    const data::LookupList drivers = data::contractDrivers(contract, t.db());
    // The other contract's driver is left out, which leaves three.
    ASSERT_EQ(drivers.size(), 3);
    EXPECT_EQ(drivers[0].id, full);
    EXPECT_EQ(drivers[0].name, "adams, Bo K");
    EXPECT_EQ(drivers[1].id, noMiddle);
    EXPECT_EQ(drivers[1].name, "Young, Ann ");
    EXPECT_EQ(drivers[2].id, twin);
}

TEST(DrugTests, RoundTripStoresTicksAsOneAndZeroAndKeepsTheInvoice)
{
    TestDb t;
    data::DrugTest test;
    test.contractID = addContract(t.db());
    test.driverID = addRow(t.db(), "Driver", {{"ContractID", test.contractID}, {"LastName", QString("Young")}});
    test.driverName = "Young, Ann ";
    test.testTypeID = addLookup(t.db(), "DrugAlcoholTestType", "Random");
    test.testDate = QDate(2024, 2, 29);
    test.positive = true;
    test.billable = false;
    ASSERT_EQ(data::saveDrugTest(test, "jsmith", kNow, t.db()), db::SaveOutcome::Saved);
    EXPECT_EQ(t.db().scalar("SELECT TestPositive FROM DrugAlcoholTest").toInt(), 1);
    EXPECT_EQ(t.db().scalar("SELECT Billable FROM DrugAlcoholTest").toInt(), 0);
    // Notes never set are stored as empty text.
    EXPECT_EQ(t.db().scalar("SELECT Notes FROM DrugAlcoholTest").toString(), "");
    EXPECT_FALSE(t.db().scalar("SELECT Notes FROM DrugAlcoholTest").isNull());

    // Billing marks it; later saves leave the invoice as billing set it.
    t.db().exec("UPDATE DrugAlcoholTest SET InvoiceID = 77, Billable = NULL, TestPositive = NULL");
    data::DrugTest back = *data::loadDrugTest(test.key.id, t.db());
    EXPECT_EQ(back.invoiceID, 77);
    // The flags set to NULL by the update load as false.
    EXPECT_FALSE(back.positive);
    EXPECT_FALSE(back.billable);
    EXPECT_EQ(back.driverID, test.driverID);
    EXPECT_EQ(back.driverName, "Young, Ann ");
    EXPECT_EQ(back.testDate, QDate(2024, 2, 29));
    back.billable = true;
    back.notes = "re-test";
    ASSERT_EQ(data::saveDrugTest(back, "jsmith", kNow, t.db()), db::SaveOutcome::Saved);
    EXPECT_EQ(t.db().scalar("SELECT InvoiceID FROM DrugAlcoholTest").toInt(), 77);
    EXPECT_EQ(t.db().scalar("SELECT Billable FROM DrugAlcoholTest").toInt(), 1);
    // TestPositive was NULL before this save; it is written back as 0 because the load read it as
    // false.
    EXPECT_EQ(t.db().scalar("SELECT TestPositive FROM DrugAlcoholTest").toInt(), 0);
}
