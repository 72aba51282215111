// The workspace's frame and contract record: the picker, loading, the copy from the client,
// saving with its specialists, and the refusals.
#include "ContractEntryTest.h"

#include "contracts/frmContractEntryPrivate.h"
#include "controls/FormattedTextBox.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

namespace contract_entry_test {
namespace {

using ferrow::vbExclamation;
using ferrow::vbOKOnly;

// Drives the contract entry window through its frame and contract record: each test seeds
// customers, employees and contracts through the fixture's helpers, opens the form, acts on named
// widgets by picking, typing and clicking, and then checks both the widgets and the stored rows.
// Messages the form raises go to the fixture's messages recorder instead of a dialog, so tests
// clear it right before the action whose prompts they count. Several tests change or drop tables
// through a second connection or the owner connection while the form is open, so the order of
// seeding, open(), show() and the action is part of what each test checks. The class adds nothing
// to the fixture and only names this group of tests.
class ContractEntryRecord : public ContractEntryTest {};

TEST_F(ContractEntryRecord, PickerOffersTheContractsOfTheLoggedInUser)
{
    // Who sees which contract is the data layer's rule; the window asks it for the user.
    const qint64 manager = employee("Mann", "Mia", true, false, "mia");
    const qint64 other = employee("Other", "Otto", true, false, "otto");
    const qint64 mine = contract(customer("acme"), manager);
    const qint64 theirs = contract(customer("Bravo"), other);
    // Builds the text the picker shows for a contract, the client's name and the contract ID
    // joined by " - ", so a contract 7 for acme reads "acme - 7".
    auto entry = [](const QString& name, qint64 id) { return name + " - " + QString::number(id); };
    // The Admin case expects both contracts, the manager's own first; the manager, logged in as a
    // plain User, expects only the contract they manage.
    const struct {
        qint64 user;
        const char* type;
        QStringList expected;
    } cases[] = {
        {1, "Admin", {entry("acme", mine), entry("Bravo", theirs)}},
        {manager, "User", {entry("acme", mine)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The user is set before open() because the picker's entries are checked straight after
        // opening.
        modMain::SetUser(c.user, "u", c.type);
        open();
        EXPECT_EQ(items(w<QComboBox>("cmbContract")), c.expected);
        // Opening chooses no contract: the picker has no current index and the ID label stays
        // empty until one is picked.
        EXPECT_EQ(w<QComboBox>("cmbContract")->currentIndex(), -1);
        EXPECT_TRUE(lblID().isEmpty());
    }
}

TEST_F(ContractEntryRecord, LoadShowsTheStoredContractAndListsAGoneClientAndManagerOnce)
{
    const qint64 type = insert("CustomerType", {{"Name", "Carrier"}});
    // An inactive client that also carries a DOT number, a type and its own address, so the test
    // can tell which fields come from the client and which from the contract.
    const qint64 inactive = customer("Idle Hauling", {{"InActive", 1}, {"DOTNumber", "DOT-77"}, {"TypeID", type},
                                                      {"Address1", "client street"}});
    const qint64 former = employee("Former", "Fay", false, false);   // no longer a manager
    const qint64 id = contract(inactive, former, {},
                               {{"BillTo", "Billing Dept"}, {"Address1", "1 Main"}, {"State", "TX"},
                                {"PrimaryContact", "Pat"}, {"PrimaryContactState", "OK"}, {"BillAmount", 1250.5},
                                {"EditedBy", "ed"}, {"EditedDate", QDateTime(QDate(2010, 12, 2), QTime(15, 4, 5))}});
    open();
    // Before any contract is shown, the inactive client is not offered in the customer list.
    EXPECT_FALSE(items(w<QComboBox>("cmbCustomer")).contains("Idle Hauling"));
    // Showing the same contract twice checks that the inactive client and the former manager are
    // added to their lists once, not again on every load.
    for (int round = 0; round < 2; ++round) {
        show(id);
        EXPECT_EQ(lblID(), QString::number(id));
        EXPECT_EQ(items(w<QComboBox>("cmbCustomer")).count("Idle Hauling"), 1);
        EXPECT_EQ(w<QComboBox>("cmbCustomer")->currentText(), "Idle Hauling");
        EXPECT_EQ(items(w<QComboBox>("cmbContractManager")).count("Former, Fay"), 1);
        EXPECT_EQ(w<QComboBox>("cmbContractManager")->currentText(), "Former, Fay");
    }
    // The contract's own bill-to block wins over the client's; DOT and type come from the client.
    EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "Billing Dept");
    // Address and contact come from the contract's columns, not from the client's "client street".
    EXPECT_EQ(w<QLineEdit>("txtAddress1")->text(), "1 Main");
    EXPECT_EQ(w<QComboBox>("cmbState")->currentText(), "TX");
    EXPECT_EQ(w<QLineEdit>("txtContact1")->text(), "Pat");
    EXPECT_EQ(w<QComboBox>("cmbContact1State")->currentText(), "OK");
    EXPECT_EQ(w<QLabel>("lblDOT")->text(), "DOT-77");
    EXPECT_EQ(w<QLabel>("lblCustomerType")->text(), "Carrier");
    EXPECT_EQ(w<QComboBox>("cmbStatus")->currentText(), "Active");
    EXPECT_EQ(w<QComboBox>("cmbBillPeriod")->currentText(), "Monthly");
    // The contract date and the entered stamp below are values the test does not pass to
    // contract(), so they come from the fixture's defaults.
    EXPECT_EQ(w<QDateEdit>("dtContractDate")->date(), QDate(2010, 1, 1));
    // The amount is shown as its plain number, with no currency sign or thousands separator.
    EXPECT_EQ(w<ferrow::FormattedTextBox>("txtBillAmount")->text(), "1250.5");
    // Both stamps read as the user, " - ", then the date and a 12-hour time with AM or PM.
    EXPECT_EQ(w<QLabel>("lblEntered")->text(), "setup - 1/2/2010 8:00:00 AM");
    EXPECT_EQ(w<QLabel>("lblEdited")->text(), "ed - 12/2/2010 3:04:05 PM");
}

TEST_F(ContractEntryRecord, ChoosingAClientCopiesItsBillToAndContactsOnly)
{
    const qint64 type = insert("CustomerType", {{"Name", "Broker"}});
    customer("Zulu Freight", {{"DOTNumber", "D-1"}, {"TypeID", type}, {"Address1", "9 Dock Rd"}, {"State", "AL"},
                              {"Phone1", "555-1"}, {"PrimaryContact", "Zed"}, {"SecondaryContact", "Zoe"},
                              {"SecondaryContactState", "WY"}});
    const qint64 manager = employee("Mann", "Mia", true, false);
    // The contract carries its own Address2 so the test can see a client with no Address2 blank it
    // out.
    const qint64 id = contract(customer("First"), manager, {}, {{"Address2", "typed"}});
    open();
    show(id);
    // Picking another client while a stored contract is shown triggers the copy being tested.
    testing_support::pick(form.get(), "cmbCustomer", "Zulu Freight");
    // The bill-to name takes the client's name, since the client row has no separate bill-to.
    EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "Zulu Freight");
    EXPECT_EQ(w<QLineEdit>("txtAddress1")->text(), "9 Dock Rd");
    EXPECT_EQ(w<QLineEdit>("txtAddress2")->text(), "");   // the client's empty column overwrites
    EXPECT_EQ(w<QComboBox>("cmbState")->currentText(), "AL");
    EXPECT_EQ(w<QLineEdit>("txtPhone1")->text(), "555-1");
    EXPECT_EQ(w<QLineEdit>("txtContact1")->text(), "Zed");
    EXPECT_EQ(w<QLineEdit>("txtContact2")->text(), "Zoe");
    EXPECT_EQ(w<QComboBox>("cmbContact2State")->currentText(), "WY");
    EXPECT_EQ(w<QLabel>("lblDOT")->text(), "D-1");
    EXPECT_EQ(w<QLabel>("lblCustomerType")->text(), "Broker");
    // The contract's own terms are left alone.
    EXPECT_EQ(w<QComboBox>("cmbStatus")->currentText(), "Active");
    EXPECT_EQ(w<QComboBox>("cmbContractManager")->currentText(), "Mann, Mia");
    EXPECT_EQ(lblID(), QString::number(id));
}

// Saving from an empty form inserts one contract with two specialists, then shows it in the
// picker; a second save updates that same row.
TEST_F(ContractEntryRecord, SaveWritesANewContractWithItsSpecialistsThenShowsIt)
{
    customer("Acme");
    employee("Mann", "Mia", true, false);
    employee("Target", "Sam", false, true);
    employee("Target", "Sue", false, true);
    // Set before open() so the saver's name is the one stamped in EnteredBy and EditedBy.
    modMain::SetUser(1, "saver", "Admin");
    open();
    testing_support::pick(form.get(), "cmbCustomer", "Acme");
    // The padding is typed on purpose: the stored BillTo is checked below to be trimmed.
    testing_support::type(form.get(), "txtBillTo", "  Acme Billing  ");
    testing_support::pick(form.get(), "cmbStatus", "Active");
    testing_support::pick(form.get(), "cmbBillPeriod", "Quarterly");
    testing_support::pick(form.get(), "cmbContractManager", "Mann, Mia");
    // The amount is set directly in its shown currency form; the stored value below must be the
    // bare number 1250.5.
    w<ferrow::FormattedTextBox>("txtBillAmount")->setText("$1,250.50");
    tick(w<QListWidget>("lstContractSpecialist"), "Target, Sam", true);
    tick(w<QListWidget>("lstContractSpecialist"), "Target, Sue", true);
    testing_support::click(form.get(), "btnSave");

    // On failure the streamed text lists every message the form raised.
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    ASSERT_EQ(count("ServiceContract"), 1);
    // Only one contract exists here, so the unfiltered SELECTs that follow all read that row.
    const qint64 id = scalar("SELECT ID FROM ServiceContract").toLongLong();
    EXPECT_EQ(scalar("SELECT BillTo FROM ServiceContract").toString(), "Acme Billing");
    EXPECT_DOUBLE_EQ(scalar("SELECT BillAmount FROM ServiceContract").toDouble(), 1250.5);
    EXPECT_EQ(scalar("SELECT EnteredBy FROM ServiceContract").toString(), "saver");
    EXPECT_EQ(scalar("SELECT EditedBy FROM ServiceContract").toString(), "saver");
    EXPECT_FALSE(scalar("SELECT EnteredDate FROM ServiceContract").isNull());
    EXPECT_EQ(count("ServiceContractSpecialist", "ServiceContractID = ?", {id}), 2);
    // The form shows the stored contract, chosen in the picker.
    EXPECT_EQ(lblID(), QString::number(id));
    EXPECT_EQ(w<QComboBox>("cmbContract")->currentText(), "Acme - " + QString::number(id));
    EXPECT_EQ(checked(w<QListWidget>("lstContractSpecialist")), QStringList({"Target, Sam", "Target, Sue"}));

    // A later save keeps who entered it and when.
    const QVariant entered = scalar("SELECT EnteredDate FROM ServiceContract");
    // The user changes without reopening the form, so the second save acts on the contract already
    // on screen.
    modMain::SetUser(1, "editor", "Admin");
    testing_support::click(form.get(), "btnSave");
    EXPECT_EQ(scalar("SELECT EnteredBy FROM ServiceContract").toString(), "saver");
    EXPECT_EQ(scalar("SELECT EnteredDate FROM ServiceContract"), entered);
    EXPECT_EQ(scalar("SELECT EditedBy FROM ServiceContract").toString(), "editor");
    // Still one row: the second save updated the contract instead of inserting another.
    EXPECT_EQ(count("ServiceContract"), 1);
}

// Each refusal raises exactly one message, writes no contract and leaves the typed fields as they
// were; after the refusals, the same form with the permission and all lists set saves.
TEST_F(ContractEntryRecord, SaveIsRefusedWithoutPermissionRequiredListsOrANumericAmount)
{
    customer("Acme");
    employee("Mann", "Mia", true, false);
    const qint64 clerk = employee("Clerk", "Cal", false, false, "cal");
    const qint64 writer = employee("Writer", "Wes", false, false, "wes");
    grant(writer, "Service Contract Entry/Edit");

    struct Case {
        const char* what;
        qint64 user;
        QStringList unpicked;   // lists left without a choice
        const char* amount;
        const char* message;
        const char* title;
        int icon;
    };
    // One text serves all four missing-list cases, so the message cannot name which list was
    // missed.
    const char* required = "You must select a customer, status, contract manager, and bill period before saving.";
    // The second case leaves a list unpicked for the clerk and still expects the permission
    // message, showing that permission is checked first; the last case's amount has a letter O
    // where a zero would be.
    const Case cases[] = {
        {"no permission", clerk, {}, "10", "You do not have permission to save this record.", "Invalid Permission",
         vbExclamation},
        {"no permission comes before the required lists", clerk, {"cmbCustomer"}, "10",
         "You do not have permission to save this record.", "Invalid Permission", vbExclamation},
        {"no client", writer, {"cmbCustomer"}, "10", required, "Required Info", 0},
        {"no status", writer, {"cmbStatus"}, "10", required, "Required Info", 0},
        {"no bill period", writer, {"cmbBillPeriod"}, "10", required, "Required Info", 0},
        {"no manager", writer, {"cmbContractManager"}, "10", required, "Required Info", 0},
        {"an amount that is no number", writer, {}, "12O.50", "The bill amount must be a number.",
         "Invalid Bill Amount", vbExclamation},
    };
    // Each case reopens the form, picks all four lists, then clears only the ones the case names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modMain::SetUser(c.user, "u", "User");
        open();
        testing_support::pick(form.get(), "cmbCustomer", "Acme");
        testing_support::pick(form.get(), "cmbStatus", "Active");
        testing_support::pick(form.get(), "cmbBillPeriod", "Monthly");
        testing_support::pick(form.get(), "cmbContractManager", "Mann, Mia");
        for (const QString& name : c.unpicked)
            w<QComboBox>(name)->setCurrentIndex(-1);
        w<ferrow::FormattedTextBox>("txtBillAmount")->setText(c.amount);
        // Cleared here so only the message raised by this save is counted.
        messages.clear();
        testing_support::click(form.get(), "btnSave");
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, c.message);
        EXPECT_EQ(messages.last().title, c.title);
        EXPECT_EQ(messages.last().icon, c.icon);
        EXPECT_EQ(count("ServiceContract"), 0);
        // Picking Acme filled the bill-to with the client's name, and a refused save leaves it
        // there.
        EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "Acme");   // what was typed stays
    }

    // With the permission and every list chosen the same form saves.
    modMain::SetUser(writer, "wes", "User");
    open();
    testing_support::pick(form.get(), "cmbCustomer", "Acme");
    testing_support::pick(form.get(), "cmbStatus", "Active");
    testing_support::pick(form.get(), "cmbBillPeriod", "Monthly");
    testing_support::pick(form.get(), "cmbContractManager", "Mann, Mia");
    // An empty amount is accepted and stored as 0, as the count below checks.
    w<ferrow::FormattedTextBox>("txtBillAmount")->setText("");
    messages.clear();
    testing_support::click(form.get(), "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(count("ServiceContract", "BillAmount = 0"), 1);
}

TEST_F(ContractEntryRecord, BillAmountReadsTheFormsItIsShownIn)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blank or spaces read as 0, a dollar sign and commas are ignored, parentheses or a leading
    // minus make the value negative, and trailing letters or a second decimal point are refused.
    const Case cases[] = {{"", true, 0},          {"  ", true, 0},         {"1250.5", true, 1250.5},
                          {"$1,250.50", true, 1250.5}, {"($1,250.50)", true, -1250.5}, {"-12", true, -12},
                          {"abc", false, 0},      {"12abc", false, 0},     {"1.2.3", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Preset to -1 so a case that succeeds must actually write the value; the value is
        // compared only when parsing succeeds.
        double v = -1;
        EXPECT_EQ(contract_entry::parseAmount(c.text, v), c.ok);
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.value);
    }
}

TEST_F(ContractEntryRecord, SpecialistsAreRewrittenAndOneNoLongerFlaggedIsKept)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    const qint64 sam = employee("Target", "Sam", false, true);
    const qint64 sue = employee("Target", "Sue", false, true);
    const qint64 old = employee("Past", "Pam", false, false);   // flag since removed
    const qint64 acme = customer("Acme");
    // Contract a holds Sam and Pam, and Pam's employee row no longer carries the specialist flag;
    // b holds Sue.
    const qint64 a = contract(acme, manager, {sam, old});
    const qint64 b = contract(acme, manager, {sue});
    open();
    show(a);
    // A specialist who has lost the flag still appears, ticked, for the contract that holds them.
    EXPECT_EQ(checked(w<QListWidget>("lstContractSpecialist")), QStringList({"Target, Sam", "Past, Pam"}));
    // Switching to b and back checks that the ticks are rebuilt for each contract rather than
    // carried over.
    show(b);
    EXPECT_EQ(checked(w<QListWidget>("lstContractSpecialist")), QStringList({"Target, Sue"}));
    show(a);
    // Unticking Sam and ticking Sue while Pam stays ticked; the save must store exactly the ticked
    // ones.
    tick(w<QListWidget>("lstContractSpecialist"), "Target, Sam", false);
    tick(w<QListWidget>("lstContractSpecialist"), "Target, Sue", true);
    testing_support::click(form.get(), "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    QList<qint64> stored;
    QSqlQuery q = database().query(
        "SELECT EmployeeID FROM ServiceContractSpecialist WHERE ServiceContractID = ? ORDER BY EmployeeID", {a});
    while (q.next())
        stored << q.value(0).toLongLong();
    // Ordered by EmployeeID: Sam, Sue and Pam were created in that order, so dropping Sam leaves
    // Sue before Pam.
    EXPECT_EQ(stored, QList<qint64>({sue, old}));
    // Saving a leaves b's single specialist row untouched.
    EXPECT_EQ(count("ServiceContractSpecialist", "ServiceContractID = ?", {b}), 1);
}

TEST_F(ContractEntryRecord, AStoredStateTheListLacksSurvivesASave)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    // The contract stores states that the state lists are not expected to offer.
    const qint64 id = contract(customer("Acme"), manager, {},
                               {{"State", "ON"}, {"PrimaryContactState", "QC"}, {"SecondaryContactState", "TX"}});
    open();
    show(id);
    // The combo box still shows the stored value when it is not one of its own entries.
    EXPECT_EQ(w<QComboBox>("cmbState")->currentText(), "ON");
    testing_support::click(form.get(), "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    // The three states are joined with SQL's || so one query checks that all three were written
    // back unchanged.
    EXPECT_EQ(scalar("SELECT State || '/' || PrimaryContactState || '/' || SecondaryContactState "
                     "FROM ServiceContract WHERE ID = ?", {id}).toString(), "ON/QC/TX");
}

TEST_F(ContractEntryRecord, ContractNotFoundKeepsTheContractOnScreenInThePicker)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    const qint64 shown = contract(customer("Acme"), manager);
    const qint64 gone = contract(customer("Bravo"), manager);
    open();
    show(shown);
    // The typing makes the shown contract dirty, so choosing another contract first asks whether
    // to save it.
    testing_support::type(form.get(), "txtBillTo", "typed, not saved");
    // The other contract is deleted while its entry is still in the picker.
    database().exec("DELETE FROM ServiceContract WHERE ID = ?", {gone});
    testing_support::pick(form.get(), "cmbContract", "Bravo - " + QString::number(gone));

    // The typing is kept when the user lets it go and the contract chosen is gone.
    ASSERT_EQ(messages.shown().size(), 2);
    // The first message is the save prompt for the shown contract, the second the not-found notice
    // for the one picked.
    EXPECT_EQ(messages.shown().first().text, "Save changes to contract " + QString::number(shown) + "?");
    EXPECT_EQ(messages.last().text, "Contract not found!");
    EXPECT_EQ(messages.last().title, "Not Found");
    EXPECT_EQ(lblID(), QString::number(shown));
    EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "typed, not saved");
    // The picker goes back to the shown contract instead of naming the one that could not be
    // loaded.
    EXPECT_EQ(w<QComboBox>("cmbContract")->currentText(), "Acme - " + QString::number(shown));
    // So a save writes the contract the picker names.
    testing_support::click(form.get(), "btnSave");
    // The save writes the typed text to the contract that stayed on screen.
    EXPECT_EQ(scalar("SELECT BillTo FROM ServiceContract WHERE ID = ?", {shown}).toString(), "typed, not saved");
}

TEST_F(ContractEntryRecord, SaveOverAnotherCopysChangeOrDeleteWritesNothing)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    const qint64 changed = contract(customer("Acme"), manager);
    const qint64 deleted = contract(customer("Bravo"), manager);
    // A second connection makes the conflicting change, as another copy of the program would.
    auto other = tdb.openSecond();
    struct Case {
        const char* what;
        qint64 id;
        const char* sql;
        db::SaveOutcome outcome;
    };
    // One case bumps RowVersion as another copy's save would; the other deletes the row outright.
    const Case cases[] = {
        {"changed", changed, "UPDATE ServiceContract SET RowVersion = RowVersion + 1 WHERE ID = ?",
         db::SaveOutcome::ChangedElsewhere},
        {"deleted", deleted, "DELETE FROM ServiceContract WHERE ID = ?", db::SaveOutcome::DeletedElsewhere},
    };
    // The message waits for the user with no transaction open, so no lock is held meanwhile.
    bool askedInTransaction = false;
    // setMessageHandler returns the handler it replaces, so after this assignment recorder holds
    // the fixture's handler; the lambda captures recorder by reference and therefore forwards to
    // that handler once it runs.
    ferrow::MessageHandler recorder;
    recorder = ferrow::setMessageHandler([&](const ferrow::MessageRequest& r) {
        // Notes whether any message is shown while this connection is inside a transaction.
        askedInTransaction = askedInTransaction || database().inTransaction();
        return recorder(r);
    });
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(c.id);
        testing_support::type(form.get(), "txtBillTo", "mine");
        // The conflicting change lands after the typing and before the save.
        other->exec(c.sql, {c.id});
        messages.clear();
        testing_support::click(form.get(), "btnSave");
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_FALSE(askedInTransaction);
        EXPECT_EQ(messages.last().text, db::saveConflictMessage(c.outcome));
        // Nothing with the typed bill-to reaches the database in either case.
        EXPECT_EQ(count("ServiceContract", "BillTo = ?", {"mine"}), 0);
        // The changed contract still exists and the deleted one stays deleted; the save does not
        // recreate it.
        EXPECT_EQ(count("ServiceContract", "ID = ?", {c.id}), c.outcome == db::SaveOutcome::DeletedElsewhere ? 0 : 1);
        // The typing stays on screen so the user does not lose it.
        EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "mine");
    }
    // Restores the fixture's handler so the wrapper does not outlive this test.
    ferrow::setMessageHandler(recorder);
}

TEST_F(ContractEntryRecord, ChoosingTheShownContractAgainShowsItAsStoredNow)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    const qint64 id = contract(customer("Acme"), manager, {}, {{"BillTo", "ours"}});
    const qint64 gone = contract(customer("Bravo"), manager);
    open();
    // The form must be visible for the picker's popup to open.
    form->show();
    testing_support::pick(form.get(), "cmbContract", "Acme - " + QString::number(id));
    testing_support::type(form.get(), "txtBillTo", "mine");
    // The other connection changes the bill-to and bumps RowVersion, so the save below meets
    // ChangedElsewhere.
    tdb.openSecond()->exec("UPDATE ServiceContract SET BillTo = 'theirs', RowVersion = RowVersion + 1 WHERE ID = ?",
                           {id});
    testing_support::click(form.get(), "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere));

    // The user opens the picker and chooses the same contract.
    auto* picker = w<QComboBox>("cmbContract");
    // Opening the popup and pressing Return chooses the item already current, the same contract,
    // as a user reselecting it would.
    picker->showPopup();
    // Lets pending events run so the popup and its view are ready for the key.
    testing_support::settle();
    QTest::keyClick(picker->view(), Qt::Key_Return);
    testing_support::settle();
    // The typing is still unsaved, so reselecting asks to save before loading.
    EXPECT_EQ(messages.last().text, "Save changes to contract " + QString::number(id) + "?");
    // The reload shows the bill-to as the other connection stored it.
    EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "theirs");
    testing_support::type(form.get(), "txtBillTo", "mine again");
    messages.clear();
    testing_support::click(form.get(), "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    // After the reload the save goes through and stores the new text.
    EXPECT_EQ(scalar("SELECT BillTo FROM ServiceContract WHERE ID = ?", {id}).toString(), "mine again");

    // Choosing another contract loads it once: one "not found" for one that is gone.
    database().exec("DELETE FROM ServiceContract WHERE ID = ?", {gone});
    picker->showPopup();
    testing_support::settle();
    // Down moves from Acme's entry to the next one, Bravo's contract, deleted just above.
    QTest::keyClick(picker->view(), Qt::Key_Down);
    QTest::keyClick(picker->view(), Qt::Key_Return);
    testing_support::settle();
    // Exactly one message: the pick loads the missing contract once and reports it once.
    EXPECT_EQ(messages.texts(), QStringList({"Contract not found!"}));
}

TEST_F(ContractEntryRecord, ALoadCutShortByAFailureLetsNoSaveMixTwoContracts)
{
    // Mia manages contract a and is its one specialist, so a's specialist row is what a mixed save
    // could wrongly copy onto B.
    const qint64 mia = employee("Mann", "Mia", true, true);
    const qint64 former = employee("Former", "Fay", false, false);   // looked up by name when B loads
    const qint64 a = contract(customer("Acme"), mia, {mia}, {{"BillTo", "A's bill-to"}});
    const qint64 b = contract(customer("Bravo"), former, {}, {{"BillTo", "B's bill-to"}});
    open();
    show(a);
    // The database fails while B is being put on screen, after its ID and some of its fields.
    tdb.ownerDb().exec("DROP TABLE Employee");
    show(b);
    ASSERT_EQ(messages.shown().size(), 1);
    // The failure is reported as a critical message.
    EXPECT_EQ(messages.last().icon, ferrow::vbCritical);
    // The ID label already shows B, which is why the save below must not treat the screen as B.
    EXPECT_EQ(lblID(), QString::number(b));
    // What the window holds now is part A, part B: a save must not store it as B.
    messages.clear();
    testing_support::click(form.get(), "btnSave");
    // The save is answered with a message, and the checks below show B's manager, bill-to and
    // specialists unchanged and a's specialist still in place.
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(scalar("SELECT ContractManagerID FROM ServiceContract WHERE ID = ?", {b}).toLongLong(), former);
    EXPECT_EQ(scalar("SELECT BillTo FROM ServiceContract WHERE ID = ?", {b}).toString(), "B's bill-to");
    EXPECT_EQ(count("ServiceContractSpecialist", "ServiceContractID = ?", {b}), 0);
    EXPECT_EQ(count("ServiceContractSpecialist", "ServiceContractID = ?", {a}), 1);
}

TEST_F(ContractEntryRecord, StoredTextShowsAsTypedNeverAsMarkup)
{
    // Tags are stored in the type name, the DOT number and EnteredBy, the three values shown in
    // labels.
    const qint64 type = insert("CustomerType", {{"Name", "<i>Carrier</i>"}});
    const qint64 id = contract(customer("Acme", {{"DOTNumber", "<b>DOT</b> 77"}, {"TypeID", type}}),
                               employee("Mann", "Mia", true, false), {}, {{"EnteredBy", "<u>setup</u>"}});
    open();
    show(id);
    for (const char* name : {"lblDOT", "lblCustomerType", "lblEntered"}) {
        SCOPED_TRACE(name);
        auto* label = w<QLabel>(name);
        // What the label shows (its selectable text) is the stored text, tags and all.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setSelection(0, int(label->text().size()));
        EXPECT_EQ(label->selectedText(), label->text());
        // The label starts with the stored tag, so the text was kept verbatim.
        EXPECT_TRUE(label->text().startsWith('<'));
    }
}

TEST_F(ContractEntryRecord, AFailedSpecialistWriteUndoesTheContractRow)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    const qint64 id = contract(customer("Acme"), manager, {}, {{"BillTo", "before"}});
    open();
    show(id);
    testing_support::type(form.get(), "txtBillTo", "after");
    // Dropping the specialist table makes the save fail after the contract row has been written.
    tdb.ownerDb().exec("DROP TABLE ServiceContractSpecialist");
    testing_support::click(form.get(), "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().icon, ferrow::vbCritical);
    // The contract row still reads "before", so its update was undone along with the failed
    // specialist write.
    EXPECT_EQ(scalar("SELECT BillTo FROM ServiceContract WHERE ID = ?", {id}).toString(), "before");
    EXPECT_EQ(lblID(), QString::number(id));
    // The form keeps the contract and the typed text after the failure.
    EXPECT_EQ(w<QLineEdit>("txtBillTo")->text(), "after");
}

TEST_F(ContractEntryRecord, OpeningHidesBillingWithoutItsPermission)
{
    const qint64 viewer = employee("View", "Vic", false, false, "vic");
    // The first round runs without the billing permission, the second after granting it.
    for (bool billing : {false, true}) {
        SCOPED_TRACE(billing);
        if (billing)
            grant(viewer, "Contract Billing Info View");
        modMain::SetUser(viewer, "vic", "User");
        open();
        // The billing tab and its frame follow the permission, while the vehicles tab is enabled
        // either way.
        EXPECT_EQ(w<QTabWidget>("SSTab1")->isTabEnabled(frmContractEntry::TabBilling), billing);
        EXPECT_EQ(w<QWidget>("frameBilling")->isHidden(), !billing);
        EXPECT_TRUE(w<QTabWidget>("SSTab1")->isTabEnabled(frmContractEntry::TabVehicles));
        // Dropping the form makes the next open() build a new one that reads the permission again.
        form.reset();
    }
}

TEST_F(ContractEntryRecord, LoadContractByIDIgnoresZeroAndUnlistedIDs)
{
    const qint64 id = contract(customer("Acme"), employee("Mann", "Mia", true, false));
    open();
    show(id);
    // Zero, a negative ID and one with no contract all leave the shown contract, its ID label and
    // the picker as they were.
    for (const qint64 arg : {qint64(0), qint64(-1), qint64(424242)}) {
        SCOPED_TRACE(arg);
        form->LoadContractByID(arg);
        EXPECT_EQ(lblID(), QString::number(id));
        EXPECT_EQ(w<QComboBox>("cmbContract")->currentText(), "Acme - " + QString::number(id));
    }
    // None of these IDs raises a message, not even a not-found notice.
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace contract_entry_test
