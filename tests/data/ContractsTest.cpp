// Service contracts with their specialists: load, save in one change, the save over another
// copy's change, the copy from the client, the picker and the lists of the contract's terms.
#include "data/Contracts.h"
#include "db/Record.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Two fixed times on different days, so the entered and edited stamps can be told apart.
const QDateTime kMonday(QDate(2010, 12, 6), QTime(9, 30));
const QDateTime kTuesday(QDate(2010, 12, 7), QTime(14, 0));

QStringList names(const data::LookupList& items)
{
    QStringList out;
    for (const data::LookupItem& i : items)
        out << i.name;
    return out;
}

class Contracts : public ::testing::Test {
protected:
    // Adds one client and three employees: a contract manager and two specialists whose last names
    // differ only in case.
    void SetUp() override
    {
        acme = db::insertRecord(t.db(), "Customer", {{"Name", "Acme"}, {"InActive", 0}});
        manager = employee("Mann", "Mia", true, false);
        sam = employee("Target", "Sam", false, true);
        sue = employee("target", "Sue", false, true);
    }
    // Flags are stored as 1 or 0; last is a QVariant so a test can store a NULL last name.
    qint64 employee(const QVariant& last, const QVariant& first, bool manager, bool specialist)
    {
        return db::insertRecord(t.db(), "Employee",
                                {{"LastName", last}, {"FirstName", first}, {"ContractManager", manager ? 1 : 0},
                                 {"ContractSpecialist", specialist ? 1 : 0}});
    }
    // Builds an unsaved contract for acme with both specialists; fields not set here keep their
    // defaults.
    data::Contract sample() const
    {
        data::Contract c;
        c.customerID = acme;
        c.status = "Active";
        c.address.billTo = "Acme Billing";
        c.address.city = "Tulsa";
        c.address.state = "OK";
        c.address.primaryContact = {"Pat", "555-1", "", "", "", "", "", "TX", ""};
        c.contractDate = QDate(2010, 1, 1);
        c.billPeriodID = 1;
        c.billAmount = 1250.5;
        c.contractManagerID = manager;
        c.specialists = {sam, sue};
        return c;
    }
    // Reads the link rows directly, ordered by EmployeeID, so the check does not go through
    // loadContract.
    QList<qint64> storedSpecialists(qint64 id)
    {
        QList<qint64> out;
        QSqlQuery q = t.db().query(
            "SELECT EmployeeID FROM ServiceContractSpecialist WHERE ServiceContractID = ? ORDER BY EmployeeID", {id});
        while (q.next())
            out << db::toId(q.value(0));
        return out;
    }

    TestDb t;
    qint64 acme = 0, manager = 0, sam = 0, sue = 0;
};

TEST_F(Contracts, ANewContractIsStoredWithItsSpecialistsAndLoadsAsSaved)
{
    const data::SaveResult saved = data::saveContract(sample(), "jsmith", kMonday);
    ASSERT_EQ(saved.outcome, db::SaveOutcome::Saved);
    const std::optional<data::Contract> c = data::loadContract(saved.id);
    ASSERT_TRUE(c);
    const data::Contract expected = sample();
    EXPECT_EQ(c->id, saved.id);
    EXPECT_EQ(c->customerID, acme);
    EXPECT_EQ(c->status, "Active");
    EXPECT_EQ(c->address, expected.address);
    EXPECT_EQ(c->contractDate, QDate(2010, 1, 1));
    EXPECT_EQ(c->billPeriodID, 1);
    EXPECT_EQ(c->billAmount, std::optional<double>(1250.5));
    EXPECT_EQ(c->contractManagerID, manager);
    EXPECT_EQ(c->specialists, QList<qint64>({sam, sue}));
    // The first save sets both the entered and the edited user.
    EXPECT_EQ(c->enteredBy, "jsmith");
    EXPECT_EQ(c->enteredDate, kMonday);
    EXPECT_EQ(c->editedBy, "jsmith");
}

TEST_F(Contracts, ASaveRewritesTheSpecialistsAndKeepsWhoEnteredIt)
{
    const qint64 id = data::saveContract(sample(), "jsmith", kMonday).id;
    // A second contract with the same specialists; rewriting the first contract's specialists must
    // leave these rows alone.
    const qint64 other = data::saveContract(sample(), "jsmith", kMonday).id;
    data::Contract c = *data::loadContract(id);
    c.specialists = {sue};
    c.billAmount.reset();   // a box left empty
    ASSERT_EQ(data::saveContract(c, "ann", kTuesday).outcome, db::SaveOutcome::Saved);
    const data::Contract after = *data::loadContract(id);
    EXPECT_EQ(after.specialists, QList<qint64>({sue}));
    // An empty amount is saved as 0, whereas a NULL column loads as empty, as
    // NullColumnsLoadAsNothingStored shows.
    EXPECT_EQ(after.billAmount, std::optional<double>(0));
    EXPECT_EQ(after.enteredBy, "jsmith");
    EXPECT_EQ(after.enteredDate, kMonday);
    EXPECT_EQ(after.editedBy, "ann");
    EXPECT_EQ(after.editedDate, kTuesday);
    EXPECT_EQ(storedSpecialists(other), QList<qint64>({sam, sue}));
}

TEST_F(Contracts, ASaveOverAnotherCopysChangeOrDeleteWritesNothing)
{
    struct Case {
        const char* what;
        const char* sql;
        db::SaveOutcome outcome;
    };
    const Case cases[] = {
        {"changed", "UPDATE ServiceContract SET RowVersion = RowVersion + 1 WHERE ID = ?",
         db::SaveOutcome::ChangedElsewhere},
        {"deleted", "DELETE FROM ServiceContract WHERE ID = ?", db::SaveOutcome::DeletedElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = data::saveContract(sample(), "jsmith", kMonday).id;
        data::Contract loaded = *data::loadContract(id);
        // A second connection changes or deletes the row after this copy has loaded it.
        t.openSecond()->exec(c.sql, {id});
        loaded.address.billTo = "mine";
        // Cleared so that a specialist rewrite that got through would show below.
        loaded.specialists = {};
        EXPECT_EQ(data::saveContract(loaded, "ann", kTuesday).outcome, c.outcome);
        EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM ServiceContract WHERE BillTo = 'mine'").toInt(), 0);
        // The specialist rows are still as first saved, so the refused save touched nothing.
        EXPECT_EQ(storedSpecialists(id), QList<qint64>({sam, sue}));
    }
}

TEST_F(Contracts, AFailedSpecialistWriteUndoesTheContractRow)
{
    const qint64 id = data::saveContract(sample(), "jsmith", kMonday).id;
    data::Contract c = *data::loadContract(id);
    c.address.billTo = "after";
    // Dropping the link table through the owner connection makes every specialist write fail.
    t.ownerDb().exec("DROP TABLE ServiceContractSpecialist");
    EXPECT_THROW(data::saveContract(c, "ann", kTuesday), db::DbError);
    // A new contract fails the same way, and its row must not stay behind.
    EXPECT_THROW(data::saveContract(sample(), "ann", kTuesday), db::DbError);
    EXPECT_EQ(t.db().scalar("SELECT BillTo FROM ServiceContract WHERE ID = ?", {id}).toString(), "Acme Billing");
    // Still one contract: neither the edit nor the insert survived.
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM ServiceContract").toInt(), 1);
}

TEST_F(Contracts, NullColumnsLoadAsNothingStored)
{
    // Inserts in SQL a row whose columns are all NULL.
    const qint64 id = t.db().insert("INSERT INTO ServiceContract (Status) VALUES (NULL) RETURNING ID");
    const std::optional<data::Contract> c = data::loadContract(id);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->customerID, 0);
    EXPECT_FALSE(c->contractDate.isValid());
    EXPECT_FALSE(c->billAmount);
    EXPECT_EQ(c->address, data::BillingAddress{});
    EXPECT_TRUE(c->specialists.isEmpty());
    // An ID with no row gives no contract.
    EXPECT_FALSE(data::loadContract(424242));
}

TEST_F(Contracts, ACopyFromTheClientTakesItsNameAsBillToAndItsContacts)
{
    const qint64 type = db::insertRecord(t.db(), "CustomerType", {{"Name", "Broker"}});
    const qint64 zulu = db::insertRecord(
        t.db(), "Customer",
        {{"Name", "Zulu Freight"}, {"DOTNumber", "D-1"}, {"TypeID", type}, {"Address1", "9 Dock Rd"},
         {"State", "AL"}, {"Phone1", "555-1"}, {"Website", "not copied"}, {"PrimaryContact", "Zed"},
         {"SecondaryContactState", "WY"}});
    const std::optional<data::ClientCopy> copy = data::copyFromClient(zulu);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->dotNumber, "D-1");
    // The client's type is copied as its name.
    EXPECT_EQ(copy->typeName, "Broker");
    data::BillingAddress expected;
    // The client's name becomes the bill-to name; fields left out of expected, such as Website,
    // must not be copied.
    expected.billTo = "Zulu Freight";
    expected.address1 = "9 Dock Rd";
    expected.state = "AL";
    expected.phone1 = "555-1";
    expected.primaryContact.name = "Zed";
    expected.secondaryContact.state = "WY";
    EXPECT_EQ(copy->address, expected);
    EXPECT_FALSE(data::copyFromClient(424242));
}

TEST_F(Contracts, ThePickerOffersAdminEveryContractAndOthersTheirOwn)
{
    const qint64 bravo = db::insertRecord(t.db(), "Customer", {{"Name", "Bravo"}});
    const qint64 other = employee("Other", "Otto", true, true);
    auto contract = [&](qint64 client, qint64 managedBy, QList<qint64> specialists) {
        data::Contract c = sample();
        c.customerID = client;
        c.contractManagerID = managedBy;
        c.specialists = specialists;
        return data::saveContract(c, "setup", kMonday).id;
    };
    const qint64 c1 = contract(bravo, manager, {});
    const qint64 c2 = contract(acme, manager, {manager});   // managed and served: listed once
    const qint64 c3 = contract(9999, other, {});            // its client row is gone
    const qint64 c4 = contract(bravo, other, {other, sam});
    // Each picker name is the client name, " - " and the contract ID, which the loop below parses
    // back.
    auto entry = [](const QString& name, qint64 id) { return name + " - " + QString::number(id); };
    struct Case {
        const char* what;
        qint64 user;
        const char* type;
        QStringList expected;
    };
    // Only "Admin", compared case-sensitively, sees every contract, ordered by client name and
    // then ID, with a missing client first as an empty name. Other users see only the contracts
    // they manage or serve.
    const Case cases[] = {
        {"Admin sees all, no client first", 1, "Admin",
         {entry("", c3), entry("Acme", c2), entry("Bravo", c1), entry("Bravo", c4)}},
        {"a manager sees what he manages or serves", manager, "User", {entry("Acme", c2), entry("Bravo", c1)}},
        {"a specialist sees what he serves", sam, "User", {entry("Bravo", c4)}},
        {"\"admin\" in another case is an ordinary user", other, "admin", {entry("", c3), entry("Bravo", c4)}},
        {"a user on no contract sees none", sue + 100, "User", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const data::LookupList picker = data::contractPicker(c.user, c.type);
        EXPECT_EQ(names(picker), c.expected);
        if (!picker.isEmpty())
            EXPECT_EQ(picker.first().name.section(" - ", -1).toLongLong(), picker.first().id);
    }
}

TEST_F(Contracts, TheTermsListsOrderByName)
{
    employee(QVariant(), "Nobody", true, false);   // no last name: listed first
    EXPECT_EQ(names(data::contractManagers()), QStringList({", Nobody", "Mann, Mia"}));
    // Both last names read "target" without regard to case.
    EXPECT_EQ(names(data::contractSpecialists()), QStringList({"Target, Sam", "target, Sue"}));
    EXPECT_EQ(names(data::contractStatuses()), QStringList({"Active", "Inactive"}));
    // These are fixed lists, each in alphabetical order.
    EXPECT_EQ(names(data::billPeriods()), QStringList({"Annually", "Monthly", "Quarterly"}));
}

} // namespace
