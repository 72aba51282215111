// The client editor: saving a client with its task prices, the checks that stop a save, and
// the save over another user's change.
#include "contracts/frmCustomerEntry.h"
#include "app/Register.h"
#include "core/Forms.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Record.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"
#include "support/Clock.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

namespace {

// The fixed clock returns this moment, so saved EnteredDate and EditedDate must equal it exactly.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

using testing_support::FixedClock;

// Each test gets a fresh TestDb with two client types and three task types priced 150, 75.5 and
// 25, a clock fixed at kNow and user jsmith signed in as Admin; the IDs of Carrier and of the
// three tasks are kept for expected price maps.
class CustomerEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unsaved changes are dropped unless a test answers otherwise; the question is recorded.
        msgs.setDefaultAnswer(ferrow::vbDiscard);
        // setClock takes the fixed clock; TearDown passes nullptr to drop it.
        ferrow::setClock(std::make_unique<FixedClock>(kNow));
        modMain::UserID = 1;
        modMain::UserName = "jsmith";
        modMain::UserType = "Admin";
        auto& d = tdb.db();
        // Only Carrier's ID is kept; Broker is inserted without keeping its ID.
        carrierType = d.insert("INSERT INTO CustomerType (Name) VALUES (?) RETURNING ID", {"Carrier"});
        d.insert("INSERT INTO CustomerType (Name) VALUES (?) RETURNING ID", {"Broker"});
        // Description is the name plus " work", and BillableAmount is the default price the grid
        // shows in column 3, e.g. 150 for Audit.
        auto task = [&](const char* name, double amount) {
            return d.insert("INSERT INTO ContactTaskType (Name, Description, BillableAmount) VALUES (?, ?, ?) "
                            "RETURNING ID",
                            {name, QString(name) + " work", amount});
        };
        audit = task("Audit", 150);
        training = task("Driver Training", 75.5);
        review = task("File Review", 25);
    }
    void TearDown() override
    {
        // The window is destroyed before the clock and the user are reset.
        form.reset();
        ferrow::setClock(nullptr);
        modMain::UserID = 0;
        modMain::UserName.clear();
        modMain::UserType.clear();
    }

    void open() { form = std::make_unique<frmCustomerEntry>(); }

    // A stored client with prices, entered by someone else a while ago.
    qint64 storeClient(const QString& name, const QMap<qint64, double>& prices)
    {
        auto& d = tdb.db();
        // The entered and edited pairs are set to old and an earlier time, so a save shows as
        // EditedBy turning to jsmith while the entered pair must stay as stored.
        const qint64 id = db::insertRecord(d, "Customer",
                                           {{"Name", name}, {"TypeID", carrierType}, {"City", "Dayton"},
                                            {"EnteredBy", "old"}, {"EnteredDate", QDateTime(QDate(2009, 1, 5), QTime(8, 0))},
                                            {"EditedBy", "old"}, {"EditedDate", QDateTime(QDate(2009, 1, 5), QTime(8, 0))}});
        // One CustomerPricing row per map entry; QMap keys are unique, so each task gets at most
        // one price here.
        for (auto it = prices.begin(); it != prices.end(); ++it)
            d.exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?)", {id, it.key(), it.value()});
        return id;
    }

    ferrow::FlexGrid* grid() { return child<ferrow::FlexGrid>(form.get(), "vsfgPrice"); }
    // Column 1 holds the task name; with no match it records a non-fatal failure and returns -1,
    // which setPrice and shownPrice pass on to the grid.
    int gridRow(const QString& task)
    {
        for (int r = 1; r < grid()->rows(); ++r)
            if (grid()->textMatrix(r, 1) == task)
                return r;
        ADD_FAILURE() << "no grid row for " << task.toStdString();
        return -1;
    }
    // Column 4 is the client's own price; column 3 shows the default.
    void setPrice(const QString& task, const QString& text) { grid()->setTextMatrix(gridRow(task), 4, text); }
    QString shownPrice(const QString& task) { return grid()->textMatrix(gridRow(task), 4); }

    QMap<qint64, double> storedPrices(qint64 customerId)
    {
        QMap<qint64, double> out;
        QSqlQuery q = tdb.db().query("SELECT TaskID, Price FROM CustomerPricing WHERE CustomerID = ?", {customerId});
        while (q.next()) {
            // A second row for the same task fails the test instead of quietly overwriting the
            // first, which catches a save that leaves duplicates.
            EXPECT_FALSE(out.contains(db::toId(q.value(0)))) << "two prices for one task type";
            out[db::toId(q.value(0))] = db::toDouble(q.value(1));
        }
        return out;
    }
    qint64 customerCount() { return tdb.db().scalar("SELECT COUNT(*) FROM Customer").toLongLong(); }
    QString lineText(const char* name) { return child<QLineEdit>(form.get(), name)->text(); }

    TestDb tdb;
    MessageRecorder msgs;
    std::unique_ptr<frmCustomerEntry> form;
    // 0 until SetUp fills them with the inserted row IDs.
    qint64 carrierType = 0, audit = 0, training = 0, review = 0;
};

TEST_F(CustomerEntry, SavesANewClientWithItsPricesAndEmptiesTheWindow)
{
    open();
    click(form.get(), "btnNew");
    // Spaces around the name let the test see the save trim it to Acme Freight.
    type(form.get(), "txtName", "  Acme Freight  ");
    type(form.get(), "txtCity", "Dayton");
    pick(form.get(), "cmbState", "OH");
    pick(form.get(), "cmbType", "Carrier");
    // Only the second contact's state is chosen; the first stays unchosen and is stored as empty
    // text.
    pick(form.get(), "cmbContact2State", "IN");
    type(form.get(), "txtContact1", "Pat O'Neil");
    child<QCheckBox>(form.get(), "chkHasmat")->setChecked(true);
    setPrice("Audit", "120.5");
    setPrice("File Review", "0");            // a price of its own, billed at 0
    setPrice("Driver Training", "");         // no row: the default applies
    click(form.get(), "btnSave");
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("|").toStdString();

    // Exactly one client row is expected, checked by the q.next() at the end.
    QSqlQuery q = tdb.db().query("SELECT * FROM Customer");
    ASSERT_TRUE(q.next());
    const qint64 id = db::toId(q.value("ID"));
    EXPECT_EQ(db::toText(q.value("Name")), "Acme Freight");
    EXPECT_EQ(db::toText(q.value("City")), "Dayton");
    EXPECT_EQ(db::toText(q.value("State")), "OH");
    EXPECT_EQ(db::toText(q.value("PrimaryContactState")), "");   // empty text, not NULL
    EXPECT_FALSE(q.value("PrimaryContactState").isNull());
    EXPECT_EQ(db::toText(q.value("SecondaryContactState")), "IN");
    EXPECT_EQ(db::toText(q.value("PrimaryContact")), "Pat O'Neil");
    EXPECT_EQ(db::toId(q.value("TypeID")), carrierType);
    EXPECT_TRUE(db::toBit(q.value("HASMAT")));
    EXPECT_FALSE(db::toBit(q.value("InActive")));
    EXPECT_EQ(db::toText(q.value("EnteredBy")), "jsmith");
    EXPECT_EQ(db::toText(q.value("EditedBy")), "jsmith");
    EXPECT_EQ(db::toDateTime(q.value("EnteredDate")), kNow);
    EXPECT_EQ(db::toDateTime(q.value("EditedDate")), kNow);
    EXPECT_FALSE(q.next());
    // Driver Training has no row: an empty price cell writes nothing, while 0 writes a row.
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 120.5}, {review, 0.0}}));

    // Nothing chosen afterwards: the picker lists the new name, the grid shows default prices.
    auto* picker = child<QComboBox>(form.get(), "cmbCustomer");
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_GE(picker->findText("Acme Freight"), 0);
    EXPECT_EQ(lineText("txtID"), "");
    EXPECT_EQ(lineText("txtName"), "");
    EXPECT_EQ(shownPrice("Audit"), "");
    // Column 3 still shows Audit's default 150 while the client price cell is empty.
    EXPECT_EQ(grid()->textMatrix(gridRow("Audit"), 3), "150");
}

TEST_F(CustomerEntry, SavingAClientRewritesItsPricesAndKeepsTheEnteredPair)
{
    // A second client with its own Audit price shows that the save rewrites only this client's
    // rows.
    const qint64 other = storeClient("Other Lines", {{audit, 99}});
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}, {training, 7}});
    // A state the state list does not hold survives the save.
    tdb.db().exec("UPDATE Customer SET State = ? WHERE ID = ?", {"Ontario", id});
    open();
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    EXPECT_EQ(lineText("txtID"), QString::number(id));
    EXPECT_EQ(lineText("txtCity"), "Dayton");
    EXPECT_EQ(child<QComboBox>(form.get(), "cmbType")->currentText(), "Carrier");
    // Stored prices show as plain numbers, 5 and 7, and a task without a row shows nothing.
    EXPECT_EQ(shownPrice("Audit"), "5");
    EXPECT_EQ(shownPrice("Driver Training"), "7");
    EXPECT_EQ(shownPrice("File Review"), "");

    type(form.get(), "txtCity", "Akron");
    setPrice("Audit", "$1,250.75");     // as the grid shows money
    setPrice("Driver Training", "");    // back to the default price
    setPrice("File Review", "-2");      // a credit is kept as typed
    click(form.get(), "btnSave");
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("|").toStdString();

    QSqlQuery q = tdb.db().query("SELECT * FROM Customer WHERE ID = ?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(db::toText(q.value("City")), "Akron");
    EXPECT_EQ(db::toText(q.value("State")), "Ontario");
    // The entered pair keeps storeClient's values; only the edited pair moves to jsmith and kNow.
    EXPECT_EQ(db::toText(q.value("EnteredBy")), "old");
    EXPECT_EQ(db::toDateTime(q.value("EnteredDate")), QDateTime(QDate(2009, 1, 5), QTime(8, 0)));
    EXPECT_EQ(db::toText(q.value("EditedBy")), "jsmith");
    EXPECT_EQ(db::toDateTime(q.value("EditedDate")), kNow);
    // Still two clients: saving a chosen client updates it instead of inserting one.
    EXPECT_EQ(customerCount(), 2);
    // $1,250.75 became 1250.75, Driver Training's row is gone and File Review holds -2.
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 1250.75}, {review, -2.0}}));
    EXPECT_EQ(storedPrices(other), (QMap<qint64, double>{{audit, 99.0}}));

    // Saved again unchanged: the same rows, written anew.
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    // Choosing the client again reloads it, so the grid shows 1250.75 as stored, without $ or
    // comma.
    EXPECT_EQ(shownPrice("Audit"), "1250.75");
    click(form.get(), "btnSave");
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 1250.75}, {review, -2.0}}));
}

TEST_F(CustomerEntry, APriceThatIsNoNumberStopsTheSaveAndNamesTheTask)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}});
    // One pass for a new client and one for the stored client; the window is rebuilt each pass and
    // msgs cleared, so shown() counts only this pass.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing client" : "new client");
        msgs.clear();
        open();
        if (existing) {
            pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
            type(form.get(), "txtCity", "Akron");
        } else {
            click(form.get(), "btnNew");
            type(form.get(), "txtName", "Acme Freight");
            pick(form.get(), "cmbType", "Carrier");
        }
        setPrice("Audit", "12");
        // Two dots make no number; the valid Audit price set before it is not saved either.
        setPrice("File Review", "12..5");
        click(form.get(), "btnSave");

        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_TRUE(msgs.last().text.contains("\"File Review\"")) << msgs.last().text.toStdString();
        // Still one client: the new one was not inserted.
        EXPECT_EQ(customerCount(), 1);
        EXPECT_EQ(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Dayton");
        EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
        // The typing stays on screen to be corrected.
        EXPECT_EQ(shownPrice("File Review"), "12..5");
        // A new client keeps an empty ID because nothing was stored.
        EXPECT_EQ(lineText("txtID"), existing ? QString::number(id) : QString());
    }
}

// A comma that does not group thousands makes no number ("12,50" was once stored as 1250),
// and an amount past a billion is no price.
TEST_F(CustomerEntry, ACommaOutOfPlaceOrAHugeAmountIsNoPrice)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}});
    // Each value is tried alone: in 12,50 and 1,5 the comma does not group thousands, and
    // 1,000,000,000 is grouped correctly but is refused for its size.
    for (const char* price : {"12,50", "1,5", "1,000,000,000"}) {
        msgs.clear();
        open();
        pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
        setPrice("Audit", price);
        click(form.get(), "btnSave");
        ASSERT_EQ(msgs.shown().size(), 1) << price;
        EXPECT_TRUE(msgs.last().text.contains("\"Audit\"")) << msgs.last().text.toStdString();
        EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}})) << price;
    }
    open();
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    // Correct grouping is accepted, so 1,250.50 is stored as 1250.5.
    setPrice("Audit", "1,250.50");
    click(form.get(), "btnSave");
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 1250.5}}));
}

TEST_F(CustomerEntry, NameAndTypeAreRequired)
{
    struct Case {
        const char* name;
        bool chooseType;
    } const cases[] = {{"", true}, {"Acme Freight", false}, {"   ", true}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(form.get(), "btnNew");
        // Cleared after btnNew, so only messages from this case's save are counted.
        msgs.clear();
        type(form.get(), "txtName", c.name);
        type(form.get(), "txtCity", "Dayton");
        if (c.chooseType)
            pick(form.get(), "cmbType", "Carrier");
        click(form.get(), "btnSave");
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().text, "Customer Name and Type are required before saving.");
        EXPECT_EQ(msgs.last().title, "Required Fields");
        EXPECT_EQ(customerCount(), 0);
        // The refused save leaves the typed city on screen.
        EXPECT_EQ(lineText("txtCity"), "Dayton");
    }
}

TEST_F(CustomerEntry, SaveWritesNothingWithoutClientEntryEdit)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}});
    // Registers the application's windows so forms::loadByName can build frmCustomerEntry by name.
    app::registerForms();
    struct Case {
        const char* what;
        const char* userType;
        bool viewOnly;
    } const cases[] = {
        {"user without the permission", "Clerk", false},
        // The menu opens the window this way for a user who holds "Client View" alone.
        {"window opened through Client View", "Admin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msgs.clear();
        // Clerk lacks Client Entry Edit in the first case; in the second, Admin is refused only
        // because viewOnly is passed.
        modMain::UserType = c.userType;
        QWidget* w = forms::loadByName("frmCustomerEntry", {{"viewOnly", c.viewOnly}});
        ASSERT_NE(w, nullptr);
        pick(w, "cmbCustomer", "Blue Ridge Haulers");
        type(w, "txtCity", "Akron");
        // Row 1, column 4 is the first task's client price.
        child<ferrow::FlexGrid>(w, "vsfgPrice")->setTextMatrix(1, 4, "9");
        click(w, "btnSave");
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().text, "You do not have permission to save this record.");
        EXPECT_EQ(msgs.last().title, "Invalid Permission");
        EXPECT_EQ(msgs.last().icon, ferrow::vbExclamation);
        EXPECT_EQ(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Dayton");
        EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
        EXPECT_EQ(child<QLineEdit>(w, "txtCity")->text(), "Akron");
        // closeAll must report success before the next case loads another window.
        EXPECT_TRUE(forms::closeAll());
        settle();
    }
}

TEST_F(CustomerEntry, ASaveOverAnotherUsersChangeOrDeleteWritesNothing)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted meanwhile" : "changed meanwhile");
        msgs.clear();
        // Each pass stores a fresh client under its own name, so the picker finds only this pass's
        // client.
        const qint64 id = storeClient(deleted ? "Gone Trucking" : "Blue Ridge Haulers", {{audit, 5}});
        open();
        pick(form.get(), "cmbCustomer", deleted ? "Gone Trucking" : "Blue Ridge Haulers");
        type(form.get(), "txtCity", "Akron");
        setPrice("Audit", "9");

        // A second connection changes the row after the window has loaded it.
        auto second = tdb.openSecond();
        if (deleted) {
            second->exec("DELETE FROM CustomerPricing WHERE CustomerID = ?", {id});
            // The price rows go first, then the client row, so the client ends up with no prices
            // at all.
            db::deleteRecord(*second, "Customer", id);
        } else {
            // updateRecord gets the version just read, so its save succeeds and the version the
            // window loaded is no longer current.
            const int version = db::recordVersion(*second, "Customer", id);
            ASSERT_EQ(db::updateRecord(*second, "Customer", id, version, {{"City", "Toledo"}}), db::SaveOutcome::Saved);
        }
        // Closed before the save, so the second connection holds nothing while the window writes.
        second.reset();

        const qint64 before = customerCount();
        click(form.get(), "btnSave");
        ASSERT_EQ(msgs.shown().size(), 1);
        // A deleted row and a changed row each have their own message from
        // db::saveConflictMessage.
        const auto outcome = deleted ? db::SaveOutcome::DeletedElsewhere : db::SaveOutcome::ChangedElsewhere;
        EXPECT_EQ(msgs.last().text, db::saveConflictMessage(outcome));
        EXPECT_EQ(msgs.last().title, db::saveConflictTitle());
        EXPECT_EQ(customerCount(), before);
        if (deleted) {
            // The deleted client's prices stay gone; the save did not insert them again.
            EXPECT_TRUE(storedPrices(id).isEmpty());
        } else {
            // The other user's Toledo stays, and so does the Audit price of 5.
            EXPECT_EQ(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Toledo");
            EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
        }
        EXPECT_EQ(lineText("txtCity"), "Akron");   // the user's typing is kept
    }
}

TEST_F(CustomerEntry, ASaveMeetingALockHeldPastTheWaitSaysBusyAndKeepsTheTyping)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}});
    // The program's connection gives up after a second; the test's own holds the client.
    const std::unique_ptr<db::Database> program = tdb.openSecond(1000);
    // The window built next uses program as its connection, so its writes wait on tdb.db()'s
    // transaction.
    db::setCurrent(program.get());
    open();
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    type(form.get(), "txtCity", "Akron");
    setPrice("Audit", "9");
    // A no-op update inside an open transaction holds the client's row lock until the rollback,
    // longer than program will wait.
    tdb.db().begin();
    tdb.db().exec("UPDATE Customer SET RowVersion = RowVersion WHERE ID = ?", {id});
    msgs.clear();
    click(form.get(), "btnSave");
    // The rollback comes only after the save returns, so the save met the lock for its whole wait.
    tdb.db().rollback();

    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, db::busyRecordMessage());
    EXPECT_TRUE(msgs.last().text.contains("busy") && msgs.last().text.contains("Nothing was saved"));
    EXPECT_EQ(msgs.last().icon, ferrow::vbExclamation);
    // Not Akron: nothing from the refused save reached the row.
    EXPECT_NE(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Akron");
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
    EXPECT_EQ(lineText("txtCity"), "Akron");   // the user's typing is kept

    msgs.clear();
    // With the lock gone the same click saves without a conflict message, so the busy attempt left
    // the window's loaded version current.
    click(form.get(), "btnSave");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("\n").toStdString();
    EXPECT_EQ(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Akron");
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 9.0}}));
    // The window is destroyed and the default connection restored before program goes out of
    // scope.
    form.reset();
    db::setCurrent(&tdb.db());
}

TEST_F(CustomerEntry, ChoosingTheShownClientAgainShowsItAsStoredNow)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}});
    open();
    // Shown so the picker's popup can open and take the key press.
    form->show();
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    type(form.get(), "txtCity", "Akron");
    // Changes the city and raises RowVersion from another connection, so the next save is refused
    // as changed elsewhere.
    tdb.openSecond()->exec("UPDATE Customer SET City = 'Toledo', RowVersion = RowVersion + 1 WHERE ID = ?", {id});
    click(form.get(), "btnSave");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere));

    // The user opens the picker and chooses the same client.
    auto* picker = child<QComboBox>(form.get(), "cmbCustomer");
    // Choosing the client already shown, through the popup as a user would, must reload it from
    // the database.
    picker->showPopup();
    settle();
    QTest::keyClick(picker->view(), Qt::Key_Return);
    settle();
    // The unsaved Akron raises the save question; the default answer set in SetUp discards it, so
    // the reload shows Toledo.
    EXPECT_EQ(msgs.last().text, "Save changes to client Blue Ridge Haulers?");
    EXPECT_EQ(lineText("txtCity"), "Toledo");
    type(form.get(), "txtCity", "Akron");
    msgs.clear();
    click(form.get(), "btnSave");
    // This save succeeds because the reload took the current version.
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Akron");
}

TEST_F(CustomerEntry, AFailedPriceWriteLeavesTheClientAsItWas)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}});
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing client" : "new client");
        msgs.clear();
        open();
        if (existing) {
            pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
        } else {
            click(form.get(), "btnNew");
            type(form.get(), "txtName", "Acme Freight");
            pick(form.get(), "cmbType", "Carrier");
        }
        type(form.get(), "txtCity", "Akron");
        setPrice("Audit", "9");
        // The prices cannot be written: the client row written before them must go too.
        tdb.ownerDb().exec("ALTER TABLE CustomerPricing RENAME TO CustomerPricingAway");
        // The save runs while CustomerPricing is missing, so writing the prices fails.
        click(form.get(), "btnSave");
        // Restored before the checks, which read CustomerPricing.
        tdb.ownerDb().exec("ALTER TABLE CustomerPricingAway RENAME TO CustomerPricing");

        ASSERT_EQ(msgs.shown().size(), 1);
        // Still one client: a new client's row was undone too, and the stored client keeps Dayton.
        EXPECT_EQ(customerCount(), 1);
        EXPECT_EQ(tdb.db().scalar("SELECT City FROM Customer WHERE ID = ?", {id}).toString(), "Dayton");
        EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}}));
        EXPECT_EQ(lineText("txtCity"), "Akron");
        EXPECT_EQ(lineText("txtID"), existing ? QString::number(id) : QString());
    }
}

TEST_F(CustomerEntry, ALoadCutShortByAFailureLetsNoSaveDropThePrices)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {{audit, 5}, {review, 0}});
    open();
    // The database fails while the client is being shown: its fields are there, its prices not.
    tdb.ownerDb().exec("ALTER TABLE ContactTaskType RENAME TO ContactTaskTypeAway");
    // Loading the client throws db::DbError out of pick, after the fields were filled.
    EXPECT_THROW(pick(form.get(), "cmbCustomer", "Blue Ridge Haulers"), db::DbError);
    tdb.ownerDb().exec("ALTER TABLE ContactTaskTypeAway RENAME TO ContactTaskType");
    EXPECT_EQ(lineText("txtID"), QString::number(id));
    // Only the header row: no price rows were loaded.
    EXPECT_EQ(grid()->rows(), 1);

    // An empty price grid is not the client's prices: a save must not store it.
    click(form.get(), "btnSave");
    EXPECT_EQ(msgs.shown().size(), 1);
    // The save is refused with one message, and both stored prices, the zero one too, remain.
    EXPECT_EQ(storedPrices(id), (QMap<qint64, double>{{audit, 5.0}, {review, 0.0}}));
}

TEST_F(CustomerEntry, StoredTextShowsAsTypedNeverAsMarkup)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {});
    // Markup in the stored names, to see whether the labels take it as plain text.
    tdb.db().exec("UPDATE Customer SET EnteredBy = ?, EditedBy = ? WHERE ID = ?", {"<b>old</b>", "<i>ed</i>", id});
    open();
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    for (const char* name : {"lblEntered", "lblEdited"}) {
        SCOPED_TRACE(name);
        auto* label = child<QLabel>(form.get(), name);
        // What the label shows (its selectable text) is the stored text, tags and all.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Selects all of it; a label showing rich text would give the rendered words without tags
        // and differ from text().
        label->setSelection(0, int(label->text().size()));
        EXPECT_EQ(label->selectedText(), label->text());
        EXPECT_TRUE(label->text().startsWith('<'));
    }
}

// The document manager as the client editor reaches it.
class FakeDocManager : public QWidget, public core::DocumentOwnerView {
public:
    // Each call is recorded in order in one list shared by all instances, since the editor builds
    // its own instance through the form registry.
    void SetType(const QString& kind) override { calls << "SetType " + kind; }
    void SetID(qint64 id) override { calls << QString("SetID %1").arg(id); }
    static inline QStringList calls;
};

TEST_F(CustomerEntry, DocsAsksItsPermissionThenOpensTheClientsDocuments)
{
    const qint64 id = storeClient("Blue Ridge Haulers", {});
    open();
    // Clerk lacks the permission to view the documents.
    modMain::UserType = "Clerk";
    click(form.get(), "btnDocuments");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, "You do not have permission to view this record.");
    // With the permission but without the document manager in this version: said, not dropped.
    modMain::UserType = "Admin";
    msgs.clear();
    // Unregistered to stand for a build without the document manager.
    forms::unregisterForm("frmDocManager");
    click(form.get(), "btnDocuments");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, "This window is not available in this version of Ferrow.");

    // The registered factory returns the fake, whose calls show what the editor asks of it.
    forms::registerForm("frmDocManager", [] { return new FakeDocManager; });
    msgs.clear();
    click(form.get(), "btnDocuments");
    // With no client chosen, only SetType is called.
    EXPECT_EQ(FakeDocManager::calls, QStringList({"SetType Customer"}));
    pick(form.get(), "cmbCustomer", "Blue Ridge Haulers");
    FakeDocManager::calls.clear();
    click(form.get(), "btnDocuments");
    // With a client chosen, SetID follows with that client's ID.
    EXPECT_EQ(FakeDocManager::calls, QStringList({"SetType Customer", "SetID " + QString::number(id)}));
    EXPECT_TRUE(msgs.empty());
    forms::closeAll();
    settle();
    // Unregistered again so the fake does not reach other tests.
    forms::unregisterForm("frmDocManager");
}

TEST_F(CustomerEntry, OnlyAClientPriceCellCanBeEdited)
{
    open();
    click(form.get(), "btnNew");
    // The header row 0 and data rows 1 and 3, across all five columns.
    for (int row : {0, 1, 3}) {
        for (int col = 0; col < 5; ++col) {
            bool cancel = false;
            emit grid()->BeforeEdit(row, col, cancel);
            // cancel starts false; the handler must set it everywhere except data rows in column
            // 4, the client price.
            EXPECT_EQ(cancel, !(row >= 1 && col == 4)) << "row " << row << " col " << col;
        }
    }
}

} // namespace

namespace {

// What a new user tripped over: the one editable price column hidden off to the right, one
// long client name widening the whole window, Tab typed into the notes instead of moving on.
TEST_F(CustomerEntry, TheWindowKeepsItsShapeAndTabMovesOn)
{
    // A 300-character description to try to widen the grid.
    tdb.db().exec("UPDATE ContactTaskType SET Description = ? WHERE ID = ?", {QString(300, 'd'), review});
    // Twelve copies of the phrase, trimmed of the last space, make one long client name.
    const QString longName = QString("Very Long Client Name ").repeated(12).trimmed();
    storeClient(longName, {});
    open();
    form->show();
    settle();
    pick(form.get(), "cmbCustomer", longName);
    settle();
    const int width = form->width();
    // The window's minimum width stays within 700 pixels whatever the content.
    EXPECT_LE(form->minimumSizeHint().width(), 700);

    child<QTabWidget>(form.get(), "SSTab1")->setCurrentIndex(1);
    settle();
    ferrow::FlexGrid* g = grid();
    // The right edge of the price column, in viewport coordinates, must lie inside the grid's
    // visible width.
    const int right = g->columnViewportPosition(4) + g->columnWidth(4);
    EXPECT_GT(g->columnWidth(4), 20);
    EXPECT_LE(right, g->viewport()->width()) << "the Client Price column is in sight";
    // Switching tabs did not resize the window.
    EXPECT_EQ(form->width(), width);

    child<QTabWidget>(form.get(), "SSTab1")->setCurrentIndex(0);
    auto* notes = child<QPlainTextEdit>(form.get(), "txtNotes");
    form->activateWindow();
    notes->setFocus();
    settle();
    // Ctrl+Tab types a tab into the notes; a plain Tab then moves focus and leaves the text as it
    // was.
    QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(notes->toPlainText(), "\t");
    QTest::keyClick(notes, Qt::Key_Tab);
    settle();
    EXPECT_EQ(notes->toPlainText(), "\t") << "Tab moves on";
}

} // namespace
