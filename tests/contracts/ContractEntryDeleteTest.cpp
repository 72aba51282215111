// Deleting records from the workspace's tabs, and the order in which the per-tab commands
// check the contract, the permission and the selected row.
#include "ContractEntryTest.h"
#include "core/UnsavedChanges.h"

namespace contract_entry_test {
namespace {

using T = frmContractEntry;

// Each test runs as one clerk employee on one contract for the customer Acme. SetUp fills user and
// contractID, and the helpers below rely on both.
class ContractEntryDelete : public ContractEntryTest {
protected:
    // The base SetUp runs first so that employee, customer and contract can be used.
    // modMain::SetUser then makes the new employee the current user, so later grant(user, ...)
    // calls change what the form allows.
    void SetUp() override
    {
        ContractEntryTest::SetUp();
        user = employee("Clerk", "Cal", true, false, "cal");
        contractID = contract(customer("Acme"), user);
        modMain::SetUser(user, "cal", "User");
    }
    // Puts ContractID first in the field list, so every row made here belongs to the fixture's
    // contract. The returned value is used as the row's ID, as in the count(..., "ID = ?", {id})
    // checks.
    qint64 record(const QString& table, db::Fields f)
    {
        f.prepend({"ContractID", contractID});
        return insert(table, f);
    }
    // Shows the contract on the tab and selects the grid's first record.
    ferrow::FlexGrid* onTab(int tab, const QString& gridName)
    {
        // A form that the test already opened is reused, not replaced.
        if (!form)
            open();
        show(contractID);
        selectTab(tab);
        ferrow::FlexGrid* g = grid(gridName);
        // A grid with only its header row has no record to choose, so its current row is left as
        // it was.
        if (g->rows() > 1)
            g->setRow(1);
        return g;
    }

    qint64 user = 0;
    qint64 contractID = 0;
};

// Each tab's Delete button is clicked three times. Without the permission it is refused and
// nothing is asked. With the permission and a No answer, the record and the grid stay. With a Yes
// answer, the row leaves both the table and the grid and the status line is set.
TEST_F(ContractEntryDelete, EachTabDeletesItsRecordAfterPermissionAndConfirmation)
{
    // index is the suffix of the button name: index 4 gives "btnDelete_4". The question and the
    // status line are templates whose %1 is replaced by the inserted ID.
    struct Case {
        int index;
        int tab;
        const char* grid;
        const char* permission;
        const char* table;
        db::Fields fields;
        QString question;   // with the shown cell; %1 stands for the record's ID
        QString deleted;    // the status line after the delete
    };
    const QList<Case> cases = {
        {0, T::TabVehicles, "vsfgVehicle", "Delete Vehicle", "Vehicle", {{"Unit", "T-12"}},
         "Are you sure you want to permanently delete vehicle: T-12?", "Vehicle T-12 deleted."},
        {1, T::TabDrivers, "vsfgDriver", "Delete Driver", "Driver",
         {{"LastName", "Smith"}, {"FirstName", "John"}, {"Terminated", 0}},
         "Are you sure you want to permanently delete driver: Smith, John  ?", "Driver Smith, John deleted."},
        {2, T::TabAccidents, "vsfgAccident", "Delete Accident", "Accident", {{"Recordable", 1}},
         "Are you sure you want to permanently delete accident: %1?", "Accident %1 deleted."},
        {3, T::TabInspections, "vsfgRoadside", "Delete Roadside Inspection", "RoadsideInspection", {},
         "Are you sure you want to permanently delete Roadside Inspection: %1?", "Roadside Inspection %1 deleted."},
        {4, T::TabDrugTests, "vsfgDrug", "Delete Drug & Alcohol Test", "DrugAlcoholTest", {{"InvoiceID", 5}},
         "Are you sure you want to permanently delete Drug & Alcohol Test: %1?", "Drug & Alcohol Test %1 deleted."},
        {5, T::TabRegDocs, "vsfgRegDocs", "Delete Registration Document", "RegistrationDoc", {},
         "Are you sure you want to permanently delete Registration Document: %1?", "Registration Document %1 deleted."},
        {6, T::TabScores, "vsfgScores", "Delete Safety Score", "SafetyScore", {},
         "Are you sure you want to permanently delete Safety Score: %1?", "Safety Score %1 deleted."},
        {7, T::TabContacts, "vsfgContacts", "Delete Client Contact", "CustomerContact", {},
         "Are you sure you want to permanently delete Client Contact: %1?", "Client Contact %1 deleted."},
        {8, T::TabNotes, "vsfgNotes", "Delete Contract Note", "ContractNote", {},
         "Are you sure you want to permanently delete Contract Note: %1?", "Contract Note %1 deleted."},
        {9, T::TabReports, "vsfgOnsiteContract", "Delete Contract Onsite Report", "OnsiteContract", {},
         "Are you sure you want to permanently delete Contract Report: %1?", "Contract Report %1 deleted."},
        {10, T::TabBilling, "vsfgBilling", "Delete Invoice", "Invoice", {},
         "Are you sure you want to permanently delete Invoice: %1?", "Invoice %1 deleted."},
    };
    // Granted before any open(), so the billing tab is there when the form for the last case
    // opens.
    grant(user, "Contract Billing Info View");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permission);
        const qint64 id = record(c.table, c.fields);
        const QString button = "btnDelete_" + QString::number(c.index);
        // Because open() runs here, onTab finds form set and skips its own open().
        open();
        ferrow::FlexGrid* g = onTab(c.tab, c.grid);
        // Header plus this case's record. Every case uses a different table, so records from
        // earlier cases never show here.
        ASSERT_EQ(g->rows(), 2);

        // Cleared so that shown() counts only the dialogs from the next click.
        messages.clear();
        testing_support::click(form.get(), button);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, "You do not have permission to delete this record.");
        EXPECT_EQ(messages.last().title, "Invalid Permission");
        EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);

        grant(user, c.permission);
        messages.clear();
        messages.answer({ferrow::vbNo});
        testing_support::click(form.get(), button);
        ASSERT_EQ(messages.shown().size(), 1);
        // The question quotes the record's shown cell. For a driver that cell is "Smith, John  ",
        // with its two trailing spaces, hence "John  ?". For an accident with ID 7 the question
        // reads "...accident: 7?".
        EXPECT_EQ(messages.last().text, QString(c.question).replace("%1", QString::number(id)));
        EXPECT_EQ(messages.last().title, "Delete Confirmation");
        EXPECT_EQ(messages.last().buttons, ferrow::vbYesNo);
        // The No answer leaves both the stored row and the grid row in place.
        EXPECT_EQ(count(c.table, "ID = ?", {id}), 1);
        EXPECT_EQ(g->rows(), 2);

        // The same button again, now answered Yes.
        messages.answer({ferrow::vbYes});
        testing_support::click(form.get(), button);
        EXPECT_EQ(count(c.table, "ID = ?", {id}), 0);
        EXPECT_EQ(g->rows(), 1);   // rebuilt from the database
        // Same substitution as the question: for invoice 12 the status is "Invoice 12 deleted.".
        EXPECT_EQ(core::lastStatus(), QString(c.deleted).replace("%1", QString::number(id)));
    }
}

// Nothing is shown without a contract. With a contract, the permission refusal comes before any
// check of the selected row. With the permission but no record row, the click does nothing at all.
TEST_F(ContractEntryDelete, ChecksComeInOrderContractPermissionRow)
{
    record("Vehicle", {{"Unit", "T-1"}});
    open();
    // No contract on screen: nothing, not even the refusal.
    testing_support::click(form.get(), "btnDelete_0");
    EXPECT_TRUE(messages.empty());
    // The permission is asked before the row is looked at.
    show(contractID);
    selectTab(T::TabVehicles);
    // After show and selectTab no row is current, yet the refusal below still appears.
    ASSERT_EQ(grid("vsfgVehicle")->row(), -1);
    testing_support::click(form.get(), "btnDelete_0");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Invalid Permission");
    // With the permission, no record row selected: nothing.
    grant(user, "Delete Vehicle");
    messages.clear();
    // The first click is made with row -1 and the second with row 0, the header. Neither counts as
    // a record, so no question is asked and the vehicle stays.
    testing_support::click(form.get(), "btnDelete_0");
    grid("vsfgVehicle")->setRow(0);
    testing_support::click(form.get(), "btnDelete_0");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(count("Vehicle"), 1);
}

// The row is removed through a second database connection after the grid was filled, so the grid
// still lists it when Delete is answered Yes. The status then says the record was already gone,
// and the grid is reloaded to its header alone.
TEST_F(ContractEntryDelete, ARecordAnotherUserDeletedMeanwhileIsSaidToBeGone)
{
    grant(user, "Delete Vehicle");
    const qint64 id = record("Vehicle", {{"Unit", "T-1"}});
    onTab(T::TabVehicles, "vsfgVehicle");
    tdb.openSecond()->exec("DELETE FROM Vehicle WHERE ID = ?", {id});
    messages.answer({ferrow::vbYes});
    testing_support::click(form.get(), "btnDelete_0");
    EXPECT_EQ(core::lastStatus(), "Vehicle T-1 had already been deleted by another user.");
    EXPECT_EQ(grid("vsfgVehicle")->rows(), 1);
}

// Dropping InvoiceItems through the owner connection makes the invoice delete fail. The error is
// shown with the critical icon, the invoice row and its grid line remain, and the form takes input
// afterwards.
TEST_F(ContractEntryDelete, AFailingInvoiceDeleteIsReportedAndTheInvoiceStays)
{
    grant(user, "Contract Billing Info View");
    grant(user, "Delete Invoice");
    record("Invoice", {{"InvoiceDate", QDate(2010, 1, 1)}, {"QBID", "TX-1"}});
    open();
    onTab(T::TabBilling, "vsfgBilling");
    tdb.ownerDb().exec("DROP TABLE InvoiceItems");
    messages.answer({ferrow::vbYes});
    testing_support::click(form.get(), "btnDelete_10");
    EXPECT_EQ(messages.last().icon, ferrow::vbCritical);
    EXPECT_EQ(count("Invoice"), 1);
    EXPECT_EQ(grid("vsfgBilling")->rows(), 2);
    EXPECT_TRUE(form->isEnabled());
}

} // namespace
} // namespace contract_entry_test
