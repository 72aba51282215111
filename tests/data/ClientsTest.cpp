// Clients with their prices: load, save in one change, the save over another copy's change,
// the task price list and the client lists.
#include "data/Clients.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QMap>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Fixed Monday and Tuesday stamps keep the entered and edited times apart.
const QDateTime kMonday(QDate(2010, 12, 6), QTime(9, 30));
const QDateTime kTuesday(QDate(2010, 12, 7), QTime(14, 0));

class Clients : public ::testing::Test {
protected:
    // audit has a billable amount of 150, while File Review has a NULL amount, so it has no
    // default price.
    void SetUp() override
    {
        carrier = t.db().insert("INSERT INTO CustomerType (Name) VALUES (?) RETURNING ID", {"Carrier"});
        audit = task("audit", 150);
        review = task("File Review", QVariant());
    }
    qint64 task(const QString& name, const QVariant& amount)
    {
        // The description is the name plus " work", which the task-price test checks as "audit
        // work".
        return t.db().insert("INSERT INTO ContactTaskType (Name, Description, BillableAmount) VALUES (?, ?, ?) "
                             "RETURNING ID",
                             {name, name + " work", amount});
    }
    // The sample leaves the primary contact's third field empty and sets only the state of the
    // secondary contact, so both a partly empty and a nearly empty contact must round-trip.
    data::Client sample() const
    {
        data::Client c;
        c.name = "Acme Freight";
        c.address.address1 = "1 Dock Rd";
        c.address.city = "Dayton";
        c.address.state = "OH";
        c.address.zip = "45402";
        c.phone1 = "555-1";
        c.email = "office@acme.example";
        c.website = "acme.example";
        c.dotNumber = "DOT-7";
        c.typeID = carrier;
        c.hazmat = true;
        c.notes = "line one\nline two";
        c.primaryContact = {"Pat", "555-2", "", "555-3", "pat@acme.example", "2 Dock Rd", "Dayton", "OH", "45402"};
        c.secondaryContact.state = "IN";
        return c;
    }
    // Maps TaskID to Price for a single client, read straight from CustomerPricing.
    QMap<qint64, double> storedPrices(qint64 clientID)
    {
        QMap<qint64, double> out;
        QSqlQuery q = t.db().query("SELECT TaskID, Price FROM CustomerPricing WHERE CustomerID = ?", {clientID});
        while (q.next())
            out[db::toId(q.value(0))] = db::toDouble(q.value(1));
        return out;
    }
    int clientCount() { return t.db().scalar("SELECT COUNT(*) FROM Customer").toInt(); }

    TestDb t;
    qint64 carrier = 0, audit = 0, review = 0;
};

TEST_F(Clients, ANewClientIsStoredWithItsPricesAndLoadsAsSaved)
{
    // A price of 0 for review is stored as a row and not dropped.
    const data::SaveResult saved = data::saveClient(sample(), {{audit, 120.5}, {review, 0}}, "jsmith", kMonday);
    ASSERT_EQ(saved.outcome, db::SaveOutcome::Saved);
    ASSERT_GT(saved.id, 0);

    const std::optional<data::Client> c = data::loadClient(saved.id);
    ASSERT_TRUE(c);
    data::Client expected = sample();
    EXPECT_EQ(c->id, saved.id);
    EXPECT_EQ(c->name, expected.name);
    EXPECT_EQ(c->address.city, expected.address.city);
    EXPECT_EQ(c->address.state, expected.address.state);
    EXPECT_EQ(c->website, expected.website);
    EXPECT_EQ(c->dotNumber, expected.dotNumber);
    EXPECT_EQ(c->typeID, carrier);
    EXPECT_EQ(c->typeName, "Carrier");
    EXPECT_TRUE(c->hazmat);
    EXPECT_FALSE(c->inactive);
    EXPECT_EQ(c->notes, expected.notes);
    EXPECT_EQ(c->primaryContact, expected.primaryContact);
    EXPECT_EQ(c->secondaryContact, expected.secondaryContact);
    EXPECT_EQ(c->enteredBy, "jsmith");
    EXPECT_EQ(c->enteredDate, kMonday);
    EXPECT_EQ(c->editedBy, "jsmith");
    EXPECT_EQ(c->editedDate, kMonday);
    EXPECT_GE(c->rowVersion, 0);
    EXPECT_EQ(storedPrices(saved.id), (QMap<qint64, double>{{audit, 120.5}, {review, 0.0}}));
    // An empty contact column is stored as empty text, not NULL.
    EXPECT_FALSE(t.db().scalar("SELECT PrimaryContactPhone2 FROM Customer WHERE ID = ?", {saved.id}).isNull());
}

TEST_F(Clients, ASaveRewritesThePricesAndKeepsWhoEnteredTheClient)
{
    // A second client with its own price shows that a save touches only its own client's prices.
    const qint64 other = data::saveClient(sample(), {{audit, 99}}, "jsmith", kMonday).id;
    const qint64 id = data::saveClient(sample(), {{audit, 5}, {review, 7}}, "jsmith", kMonday).id;
    data::Client c = *data::loadClient(id);
    c.address.city = "Akron";
    // The price list is replaced whole: {audit 5, review 7} becomes {review -2}, and a negative
    // price is kept.
    const data::SaveResult saved = data::saveClient(c, {{review, -2}}, "ann", kTuesday);
    EXPECT_EQ(saved.outcome, db::SaveOutcome::Saved);
    EXPECT_EQ(saved.id, id);
    const data::Client after = *data::loadClient(id);
    EXPECT_EQ(after.address.city, "Akron");
    EXPECT_EQ(after.enteredBy, "jsmith");
    EXPECT_EQ(after.enteredDate, kMonday);
    EXPECT_EQ(after.editedBy, "ann");
    EXPECT_EQ(after.editedDate, kTuesday);
    // Each successful update raises the row version beyond the one that was loaded.
    EXPECT_GT(after.rowVersion, c.rowVersion);
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{review, -2.0}}));
    EXPECT_EQ(storedPrices(other), (QMap<qint64, double>{{audit, 99.0}}));
    EXPECT_EQ(clientCount(), 2);
}

// Each case saves and loads a fresh client, then disturbs it before saving the loaded copy with a
// new city and a review price.
TEST_F(Clients, ASaveOverAnotherCopysChangeOrDeleteWritesNothing)
{
    struct Case {
        const char* what;
        const char* sql;
        db::SaveOutcome outcome;
    };
    const Case cases[] = {
        {"changed", "UPDATE Customer SET City = 'Toledo', RowVersion = RowVersion + 1 WHERE ID = ?",
         db::SaveOutcome::ChangedElsewhere},
        {"deleted", "DELETE FROM Customer WHERE ID = ?", db::SaveOutcome::DeletedElsewhere},
        // A client that was never loaded whole has no version to save over.
        {"not loaded", nullptr, db::SaveOutcome::ChangedElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = data::saveClient(sample(), {{audit, 5}}, "jsmith", kMonday).id;
        data::Client loaded = *data::loadClient(id);
        if (c.sql)
            t.openSecond()->exec(c.sql, {id});
        else
            loaded.rowVersion = -1;
        loaded.address.city = "Akron";
        const data::SaveResult saved = data::saveClient(loaded, {{review, 1}}, "ann", kTuesday);
        EXPECT_EQ(saved.outcome, c.outcome);
        // No row holds Akron and the prices are still {audit 5}, so neither the client row nor the
        // prices were written, and no transaction is left open.
        EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM Customer WHERE City = 'Akron'").toInt(), 0);
        EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
        EXPECT_FALSE(t.db().inTransaction());
    }
}

TEST_F(Clients, AFailedPriceWriteLeavesNoClientRow)
{
    const qint64 id = data::saveClient(sample(), {{audit, 5}}, "jsmith", kMonday).id;
    // Renaming the pricing table through the owner connection makes every price write throw.
    t.ownerDb().exec("ALTER TABLE CustomerPricing RENAME TO CustomerPricingAway");
    data::Client changed = *data::loadClient(id);
    changed.address.city = "Akron";
    EXPECT_THROW(data::saveClient(changed, {{audit, 9}}, "ann", kTuesday), db::DbError);
    EXPECT_THROW(data::saveClient(sample(), {{audit, 9}}, "ann", kTuesday), db::DbError);
    t.ownerDb().exec("ALTER TABLE CustomerPricingAway RENAME TO CustomerPricing");
    // The count of 1 and the unchanged city show that both the failed update and the failed insert
    // were undone along with their price writes.
    EXPECT_EQ(clientCount(), 1);
    EXPECT_EQ(data::loadClient(id)->address.city, "Dayton");
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
}

TEST_F(Clients, TaskPricesListEveryTaskTypeByNameWithTheClientsOwnPrice)
{
    const qint64 id = data::saveClient(sample(), {{review, 7.25}}, "jsmith", kMonday).id;
    const qint64 other = data::saveClient(sample(), {{audit, 1}}, "jsmith", kMonday).id;
    // other exists only to give audit a price under a different client.
    Q_UNUSED(other);
    // Client 0 stands for no client, so every clientPrice must be empty in that pass.
    for (const qint64 client : {id, qint64(0)}) {
        SCOPED_TRACE(client);
        QMap<QString, data::TaskPrice> byName;
        QStringList names;
        for (const data::TaskPrice& p : data::taskPrices(client)) {
            names << p.name;
            byName[p.name] = p;
        }
        // Names without regard to case; the seeded drug test task type is listed too.
        EXPECT_EQ(names, QStringList({"audit", "Drug & Alcohol Test", "File Review"}));
        EXPECT_EQ(byName["audit"].taskID, audit);
        EXPECT_EQ(byName["audit"].description, "audit work");
        EXPECT_EQ(byName["audit"].defaultPrice, std::optional<double>(150));
        EXPECT_EQ(byName["audit"].clientPrice, std::nullopt);   // the other client's price is not this one's
        EXPECT_EQ(byName["File Review"].defaultPrice, std::nullopt);
        // review's 7.25 belongs to id alone.
        EXPECT_EQ(byName["File Review"].clientPrice, client ? std::optional<double>(7.25) : std::nullopt);
    }
}

TEST_F(Clients, ListsAndAMissingClient)
{
    auto named = [&](const QString& name, bool inactive) {
        data::Client c = sample();
        c.name = name;
        c.inactive = inactive;
        return data::saveClient(c, {}, "jsmith", kMonday).id;
    };
    named("bravo", false);
    named("Alpha", true);
    named("Charlie", false);
    auto names = [](const data::LookupList& items) {
        QStringList out;
        for (const data::LookupItem& i : items)
            out << i.name;
        return out;
    };
    // Names sort without regard to case, so Alpha, bravo, Charlie; activeClients drops the
    // inactive Alpha.
    EXPECT_EQ(names(data::clients()), QStringList({"Alpha", "bravo", "Charlie"}));
    EXPECT_EQ(names(data::activeClients()), QStringList({"bravo", "Charlie"}));
    EXPECT_EQ(names(data::customerTypes()), QStringList({"Carrier"}));
    // An id with no row loads as an empty optional.
    EXPECT_FALSE(data::loadClient(424242));
}

TEST_F(Clients, NullColumnsLoadAsEmptyTextAndNoFlags)
{
    // A row whose only value, Name, is NULL tests how every column reads when unset.
    const qint64 id = t.db().insert("INSERT INTO Customer (Name) VALUES (NULL) RETURNING ID");
    const std::optional<data::Client> c = data::loadClient(id);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->name.isEmpty());
    EXPECT_TRUE(c->typeName.isEmpty());
    EXPECT_EQ(c->typeID, 0);
    EXPECT_FALSE(c->hazmat || c->iftaApplicable || c->passengerCarrier || c->inactive);
    EXPECT_EQ(c->primaryContact, data::ContactPerson{});
    EXPECT_FALSE(c->enteredDate.isValid());
}

} // namespace
