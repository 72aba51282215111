// The workspace and the windows it opens: the record editors (Add, Edit, the double-click, and
// the wait until they are gone), the issue editor (New Issue), the document manager (Docs) and
// the reports; and the records other windows announce as saved or deleted. Stand-in windows
// registered under the real class names record what the workspace asks.
#include "ContractEntryTest.h"
#include "core/Changes.h"

#include <QCheckBox>
#include <QCloseEvent>

namespace contract_entry_test {
namespace {

using T = frmContractEntry;
using data::RecordKind;

// What the stand-in windows were asked, in order.
QStringList calls;

// A plain widget holding the RecordKind it was made for.
class FakeWindow : public QWidget {
public:
    explicit FakeWindow(RecordKind kind) : kind_(kind) {}
    RecordKind kind_;
};

template <class I> class FakeEditor : public FakeWindow, public I {
public:
    using FakeWindow::FakeWindow;
    void SetContractID(qint64 id) override { calls << QString("SetContractID %1").arg(id); }
    void LoadRecord(qint64 id) override { calls << QString("LoadRecord %1").arg(id); }
    RecordKind recordKind() const override { return kind_; }
};

// Also logs CreateNewLease, which the grid-driven Add is expected to call after SetContractID.
class FakeOnsiteEditor : public FakeEditor<core::OnsiteReportEditor> {
public:
    FakeOnsiteEditor() : FakeEditor(RecordKind::OnsiteReport) {}
    void CreateNewLease() override { calls << "CreateNewLease"; }
};

// The using line keeps the one-argument SetContractID callable; otherwise the four-argument
// overload would hide it. The four-argument form logs its values joined by '|', for example
// "SetContractID 3|Vehicle|9|T-12".
class FakeIssueEditor : public FakeEditor<core::IssueEditor> {
public:
    FakeIssueEditor() : FakeEditor(RecordKind::Issue) {}
    using FakeEditor::SetContractID;
    void SetContractID(qint64 contractID, const QString& category, qint64 itemID, const QString& description) override
    {
        calls << QString("SetContractID %1|%2|%3|%4").arg(contractID).arg(category).arg(itemID).arg(description);
    }
};

// Logs SetType and SetID, the calls Docs makes on the document manager.
class FakeDocManager : public QWidget, public core::DocumentOwnerView {
public:
    void SetType(const QString& kind) override { calls << "SetType " + kind; }
    void SetID(qint64 id) override { calls << QString("SetID %1").arg(id); }
};

// Each record tab: the index of its buttons, its editor and a record to open.
struct TabCase {
    // Suffix of this tab's button names. Issues uses 20 and has no Add button.
    int index;
    int tab;
    const char* grid;
    const char* permission;
    const char* editor;
    RecordKind kind;
    const char* table;
};

// Billing is absent: its Add and Edit open no window.
const TabCase kTabs[] = {
    {0, T::TabVehicles, "vsfgVehicle", "Vehicle Entry/Edit", "frmVehicleEntry", RecordKind::Vehicle, "Vehicle"},
    {1, T::TabDrivers, "vsfgDriver", "Driver Entry/Edit", "frmDriverEntry", RecordKind::Driver, "Driver"},
    {2, T::TabAccidents, "vsfgAccident", "Accident Entry/Edit", "frmAccidentEntry", RecordKind::Accident, "Accident"},
    {3, T::TabInspections, "vsfgRoadside", "Roadside Inspection Entry/Edit", "frmRoadsideInspectionEntry",
     RecordKind::Inspection, "RoadsideInspection"},
    {4, T::TabDrugTests, "vsfgDrug", "Drug & Alcohol Test Entry/Edit", "frmDrugTestEntry", RecordKind::DrugTest,
     "DrugAlcoholTest"},
    {5, T::TabRegDocs, "vsfgRegDocs", "Registration Document Entry/Edit", "frmRegDocEntry", RecordKind::RegDoc,
     "RegistrationDoc"},
    {6, T::TabScores, "vsfgScores", "Safety Score Entry/Edit", "frmSafetyScoreEntry", RecordKind::SafetyScore,
     "SafetyScore"},
    {7, T::TabContacts, "vsfgContacts", "Client Contact Entry/Edit", "frmCustomerContactEntry", RecordKind::Contact,
     "CustomerContact"},
    {8, T::TabNotes, "vsfgNotes", "Contract Note Entry/Edit", "frmContractNotesEntry", RecordKind::Note,
     "ContractNote"},
    {9, T::TabReports, "vsfgOnsiteContract", "Contract Onsite Report Entry/Edit", "frmOnsiteContract",
     RecordKind::OnsiteReport, "OnsiteContract"},
    {20, T::TabIssues, "vsfgIssue", "Issue Entry/Edit", "frmIssueEntry", RecordKind::Issue, "Issues"},
};

// Same clerk and contract as the delete tests. TearDown also removes every window factory the test
// registered.
class ContractEntryHandOff : public ContractEntryTest {
protected:
    void SetUp() override
    {
        ContractEntryTest::SetUp();
        user = employee("Clerk", "Cal", true, false, "cal");
        contractID = contract(customer("Acme"), user);
        modMain::SetUser(user, "cal", "User");
        // calls is shared by every FakeEditor, so it is emptied before each test.
        calls.clear();
    }
    // Closes all windows and settles before unregistering the factories, so no window outlives its
    // factory. Names registered by one test never reach the next.
    void TearDown() override
    {
        forms::closeAll();
        testing_support::settle();
        for (const QString& name : registered)
            forms::unregisterForm(name);
        ContractEntryTest::TearDown();
    }

    // Every record editor and the document manager are there.
    void registerWindows()
    {
        for (const TabCase& c : kTabs) {
            // The kind is copied into a local so the plain editor's lambda can capture it by
            // value. The onsite report and issue kinds get their own subclasses.
            const RecordKind kind = c.kind;
            if (kind == RecordKind::OnsiteReport)
                add(c.editor, [] { return new FakeOnsiteEditor; });
            else if (kind == RecordKind::Issue)
                add(c.editor, [] { return new FakeIssueEditor; });
            else
                add(c.editor, [kind] { return new FakeEditor<core::RecordEditor>(kind); });
        }
        add("frmDocManager", [] { return new FakeDocManager; });
    }
    // Registers the factory and remembers the name for TearDown.
    void add(const QString& name, forms::Factory factory)
    {
        forms::registerForm(name, std::move(factory));
        registered << name;
    }

    // Accidents get Recordable 1 and drivers Terminated 0, so the records pass the grids' default
    // recordable-only and active-only filters and appear at row 1.
    qint64 record(const QString& table, db::Fields f = {})
    {
        f.prepend({"ContractID", contractID});
        if (table == "Accident")
            f << qMakePair(QString("Recordable"), QVariant(1));
        if (table == "Driver")
            f << qMakePair(QString("Terminated"), QVariant(0));
        return insert(table, f);
    }
    // The workspace on the contract, the tab selected and its first record chosen.
    ferrow::FlexGrid* onTab(int tab, const QString& gridName)
    {
        if (!form) {
            open();
        }
        show(contractID);
        selectTab(tab);
        ferrow::FlexGrid* g = grid(gridName);
        if (g->rows() > 1)
            g->setRow(1);
        return g;
    }
    // Asserts that a window of that class exists, closes it, and settles events before the caller
    // checks the workspace.
    void closeWindow(const char* className)
    {
        QWidget* w = forms::findByClass(className);
        ASSERT_NE(w, nullptr) << className;
        w->close();
        testing_support::settle();
    }
    // Expects exactly one view-permission refusal, then clears it so the next check starts from no
    // messages.
    void expectRefused()
    {
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, "You do not have permission to view this record.");
        EXPECT_EQ(messages.last().title, "Invalid Permission");
        EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
        messages.clear();
    }

    qint64 user = 0;
    qint64 contractID = 0;
    QStringList registered;
};

// For each tab, Add, Edit and a double-click are refused without the tab's permission. With it,
// each opens the tab's editor, and the workspace stays disabled until that editor closes.
TEST_F(ContractEntryHandOff, AddEditAndDoubleClickOpenTheTabsEditorAndWaitForItsHandBack)
{
    registerWindows();
    for (const TabCase& c : kTabs) {
        SCOPED_TRACE(c.editor);
        const qint64 id = record(c.table);
        ferrow::FlexGrid* g = onTab(c.tab, c.grid);
        ASSERT_EQ(g->rows(), 2);
        const QString add = "btnAdd_" + QString::number(c.index);
        const QString edit = "btnEdit_" + QString::number(c.index);
        // Issues (index 20) has no Add button.
        const bool hasAdd = c.index != 20;

        // Without the permission nothing opens and the workspace stays usable.
        messages.clear();
        if (hasAdd) {
            testing_support::click(form.get(), add);
            expectRefused();
        }
        testing_support::click(form.get(), edit);
        expectRefused();
        // The signal is emitted directly, as a user double-click would raise it.
        emit g->DblClick();
        expectRefused();
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_TRUE(form->isEnabled());

        grant(user, c.permission);
        QStringList expected;
        if (hasAdd) {
            testing_support::click(form.get(), add);
            // Add passes only the contract. No record is loaded.
            expected << "SetContractID " + QString::number(contractID);
            if (c.kind == RecordKind::OnsiteReport)
                expected << "CreateNewLease";   // a new report starts from the user's template
            EXPECT_EQ(calls, expected);
            EXPECT_FALSE(form->isEnabled());
            closeWindow(c.editor);
            EXPECT_TRUE(form->isEnabled());
        }
        g->setRow(1);   // the grid was rebuilt when the editor went
        testing_support::click(form.get(), edit);
        // Edit and the double-click both load the record on row 1. It is the same ID each time,
        // since the rebuilt grid lists the same record.
        expected << "LoadRecord " + QString::number(id);
        EXPECT_EQ(calls, expected);
        EXPECT_FALSE(form->isEnabled());
        closeWindow(c.editor);
        EXPECT_TRUE(form->isEnabled());

        g->setRow(1);
        emit g->DblClick();
        expected << "LoadRecord " + QString::number(id);
        EXPECT_EQ(calls, expected);
        EXPECT_FALSE(form->isEnabled());
        closeWindow(c.editor);
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
        // Emptied per tab so each case's expected list starts over.
        calls.clear();
    }
}

// Without a saved contract, Add says so before any permission check, and Edit stays silent. With a
// contract but no row chosen, the permission refusal comes first, and once granted, the click does
// nothing.
TEST_F(ContractEntryHandOff, ContractThenPermissionThenRow)
{
    registerWindows();
    record("Vehicle", {{"Unit", "T-1"}});
    open();
    // An unsaved contract: Add says so whatever the kind and the permission; Edit does nothing.
    for (const char* button : {"btnAdd_8", "btnAdd_0"}) {
        messages.clear();
        testing_support::click(form.get(), button);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, "You must save the service contract before adding vehicles.");
        EXPECT_EQ(messages.last().title, "Contract Not Saved");
        // A plain message with no icon, unlike the refusals.
        EXPECT_EQ(messages.last().icon, 0);
    }
    messages.clear();
    testing_support::click(form.get(), "btnEdit_0");
    EXPECT_TRUE(messages.empty());

    // A contract on screen, no row chosen: the permission is asked first, then nothing happens.
    show(contractID);
    selectTab(T::TabVehicles);
    ASSERT_EQ(grid("vsfgVehicle")->row(), -1);
    // btnItemDocs_0 is refused with the view text here. Document Manager is never granted, so it
    // is left out of the loop below.
    for (const char* button : {"btnEdit_0", "btnItemDocs_0", "btnNewIssue_0"}) {
        SCOPED_TRACE(button);
        testing_support::click(form.get(), button);
        expectRefused();
    }
    grant(user, "Vehicle Entry/Edit");
    grant(user, "Issue Entry/Edit");
    // Each button is clicked with row -1 and again with row 0, the header. Neither opens anything.
    for (const char* button : {"btnEdit_0", "btnNewIssue_0"}) {
        SCOPED_TRACE(button);
        testing_support::click(form.get(), button);
        grid("vsfgVehicle")->setRow(0);
        testing_support::click(form.get(), button);
    }
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(form->isEnabled());
}

// Billing's Add, Edit and double-click need "Billing Navigator". With it they say nothing, open no
// editor and leave the workspace usable.
TEST_F(ContractEntryHandOff, BillingTabAsksBillingNavigatorAndOpensNothing)
{
    registerWindows();
    grant(user, "Contract Billing Info View");
    record("Invoice", {{"InvoiceDate", QDate(2010, 1, 1)}});
    ferrow::FlexGrid* g = onTab(T::TabBilling, "vsfgBilling");
    for (const char* button : {"btnAdd_10", "btnEdit_10"}) {
        testing_support::click(form.get(), button);
        expectRefused();
    }
    grant(user, "Billing Navigator");
    testing_support::click(form.get(), "btnAdd_10");
    testing_support::click(form.get(), "btnEdit_10");
    emit g->DblClick();
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(form->isEnabled());
}

// Every factory returns nullptr. Each button then reports the window as unavailable, and the
// workspace stays enabled.
TEST_F(ContractEntryHandOff, AnEditorNotInThisVersionIsSaidAndTheWorkspaceStaysUsable)
{
    // Windows that do not come up (as when they are not part of this version).
    for (const char* name : {"frmVehicleEntry", "frmIssueEntry", "frmDocManager"})
        add(name, [] { return nullptr; });
    record("Vehicle", {{"Unit", "T-1"}});
    grant(user, "Vehicle Entry/Edit");
    grant(user, "Issue Entry/Edit");
    grant(user, "Document Manager");
    ferrow::FlexGrid* g = onTab(T::TabVehicles, "vsfgVehicle");
    for (const char* button : {"btnAdd_0", "btnEdit_0", "btnNewIssue_0", "btnItemDocs_0", "btnDocs"}) {
        SCOPED_TRACE(button);
        messages.clear();
        // Row 1 is set again before each click, so every button has a record to act on.
        g->setRow(1);
        testing_support::click(form.get(), button);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, "This window is not available in this version of Ferrow.");
        EXPECT_TRUE(form->isEnabled());
    }
}

// The workspace waits for the editor it opened itself. Editors opened elsewhere may close without
// ending that wait. Each closing editor's grid is reloaded from the database, and records
// announced meanwhile show as well.
TEST_F(ContractEntryHandOff, TheWorkspaceWaitsForEveryEditorItOpenedAndReloadsTheClosingEditorsGrid)
{
    registerWindows();
    grant(user, "Vehicle Entry/Edit");
    const qint64 vehicle = record("Vehicle", {{"Unit", "T-1"}});
    onTab(T::TabVehicles, "vsfgVehicle");
    testing_support::click(form.get(), "btnAdd_0");
    ASSERT_FALSE(form->isEnabled());

    // A driver editor opened elsewhere (the calendar) saves a driver and closes while the
    // vehicle editor opened from here is still open: the workspace still waits.
    forms::loadByName("frmDriverEntry");
    const qint64 driver = record("Driver", {{"LastName", "Smith"}});
    // The fields are the delete flag, kind, contract and IDs. false marks a save; the true below
    // marks a delete.
    core::deliver({false, RecordKind::Driver, contractID, {driver}});
    closeWindow("frmDriverEntry");
    EXPECT_FALSE(form->isEnabled());

    // An editor opened elsewhere closes without a save: its grid shows the records as they now
    // are (one another user added meanwhile), and the workspace still waits.
    forms::loadByName("frmRegDocEntry");
    const qint64 doc = record("RegistrationDoc");
    closeWindow("frmRegDocEntry");
    // Nothing was announced, yet the grid lists the document inserted meanwhile, because the
    // editor's closing reloads it.
    EXPECT_EQ(column(grid("vsfgRegDocs"), 0), QStringList({QString::number(doc)}));
    EXPECT_FALSE(form->isEnabled());

    // The vehicle editor closes (what it saved was not announced, as after a failure): the
    // workspace shows its vehicles as stored now, the driver it heard of, and takes input again.
    const qint64 added = record("Vehicle", {{"Unit", "T-2"}});
    closeWindow("frmVehicleEntry");
    EXPECT_TRUE(form->isEnabled());
    // The vehicle grid shows both rows, including one never announced. The driver grid holds the
    // driver announced before its editor closed.
    EXPECT_EQ(column(grid("vsfgVehicle"), 0), QStringList({QString::number(vehicle), QString::number(added)}));
    EXPECT_EQ(column(grid("vsfgDriver"), 0), QStringList({QString::number(driver)}));

    // Edit while the vehicle editor is already open (opened elsewhere, the workspace enabled):
    // the same window shows the chosen vehicle and the workspace waits for it.
    QWidget* open = forms::loadByName("frmVehicleEntry");
    // Row 2 holds added: the vehicles are listed T-1, then T-2.
    grid("vsfgVehicle")->setRow(2);
    testing_support::click(form.get(), "btnEdit_0");
    // The already open window is reused rather than a second one made, and the workspace waits for
    // it.
    EXPECT_EQ(forms::findByClass("frmVehicleEntry"), open);
    EXPECT_EQ(calls.last(), "LoadRecord " + QString::number(added));
    EXPECT_FALSE(form->isEnabled());
    closeWindow("frmVehicleEntry");
    EXPECT_TRUE(form->isEnabled());
}

// An announcement reloads a grid only when its contract is the one on screen and its kind is one
// the workspace lists.
TEST_F(ContractEntryHandOff, RecordsSavedOrDeletedElsewhereShowAtOnceForTheContractOnScreenOnly)
{
    const qint64 other = contract(customer("Other"), user);
    const qint64 first = record("Vehicle", {{"Unit", "T-1"}});
    ferrow::FlexGrid* g = onTab(T::TabVehicles, "vsfgVehicle");
    ASSERT_EQ(column(g, 0), QStringList({QString::number(first)}));
    const qint64 added = record("Vehicle", {{"Unit", "T-2"}});

    // Another contract's vehicle, or a kind the workspace does not list: nothing to reload.
    core::deliver({false, RecordKind::Vehicle, other, {1}});
    core::deliver({false, RecordKind::Client, 0, {1}});
    core::deliver({false, RecordKind::Contract, contractID, {contractID}});
    EXPECT_EQ(column(g, 0), QStringList({QString::number(first)}));

    core::deliver({false, RecordKind::Vehicle, contractID, {added}});
    EXPECT_EQ(column(g, 0), QStringList({QString::number(first), QString::number(added)}));
    // The row is deleted first, so the reload after the delete announcement no longer finds it.
    database().exec("DELETE FROM Vehicle WHERE ID = ?", {first});
    core::deliver({true, RecordKind::Vehicle, contractID, {first}});
    EXPECT_EQ(column(g, 0), QStringList({QString::number(added)}));

    // A grid not shown yet is filled for the change, so its tab shows it at once.
    const qint64 note = record("ContractNote", {{"Note", "Called"}});
    core::deliver({false, RecordKind::Note, contractID, {note}});
    EXPECT_EQ(column(grid("vsfgNotes"), 0), QStringList({QString::number(note)}));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
}

// Deleting the editor outright, without a close, still gives the workspace back its input.
TEST_F(ContractEntryHandOff, AnEditorDeletedOutrightLeavesTheWorkspaceUsable)
{
    registerWindows();
    grant(user, "Vehicle Entry/Edit");
    onTab(T::TabVehicles, "vsfgVehicle");
    testing_support::click(form.get(), "btnAdd_0");
    ASSERT_FALSE(form->isEnabled());
    delete forms::findByClass("frmVehicleEntry");
    EXPECT_TRUE(form->isEnabled());
}

// New Issue passes the contract, the item's category, its ID and a description made from the
// chosen row. For example, a drug test gives "6/15/2010 - Doe, Jane". When the issue editor
// closes, the Issues grid is rebuilt while the current tab stays.
TEST_F(ContractEntryHandOff, NewIssueHandsTheItemToTheIssueEditor)
{
    registerWindows();
    grant(user, "Issue Entry/Edit");
    const QDate day(2010, 6, 15);
    struct Case {
        int index;
        int tab;
        const char* grid;
        const char* table;
        db::Fields fields;
        const char* category;
        QString description;   // %1 stands for the record's ID
    };
    // The registration document's description uses this type's name after its ID.
    const qint64 title = insert("RegistrationDocType", {{"Name", "Title"}});
    const Case cases[] = {
        {0, T::TabVehicles, "vsfgVehicle", "Vehicle", {{"Unit", "T-12"}}, "Vehicle", "T-12"},
        {1, T::TabDrivers, "vsfgDriver", "Driver", {{"LastName", "Smith"}, {"FirstName", "John"}}, "Driver",
         "Smith, John  "},
        {2, T::TabAccidents, "vsfgAccident", "Accident", {{"AccidentDate", day}}, "Accident", "6/15/2010"},
        {3, T::TabInspections, "vsfgRoadside", "RoadsideInspection",
         {{"InspectionDate", QDate(2010, 3, 4)}, {"DriverName", "Smith, John"}}, "Roadside Inspection",
         "3/4/2010 - Smith, John"},
        {4, T::TabDrugTests, "vsfgDrug", "DrugAlcoholTest", {{"TestDate", day}, {"DriverName", "Doe, Jane"}},
         "Drug & Alcohol Test", "6/15/2010 - Doe, Jane"},
        {5, T::TabRegDocs, "vsfgRegDocs", "RegistrationDoc", {{"TypeID", title}}, "Registration Document",
         "%1 - Title"},
        {6, T::TabScores, "vsfgScores", "SafetyScore", {{"ScoreDate", QDate(2010, 1, 31)}}, "Safety Score",
         "%1 - 1/31/2010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        const qint64 id = record(c.table, c.fields);
        onTab(c.tab, c.grid);
        // Emptied so that calls holds only this click's call.
        calls.clear();
        testing_support::click(form.get(), "btnNewIssue_" + QString::number(c.index));
        EXPECT_EQ(calls, QStringList({QString("SetContractID %1|%2|%3|%4")
                                          .arg(contractID)
                                          .arg(c.category)
                                          .arg(id)
                                          .arg(QString(c.description).replace("%1", QString::number(id)))}));
        // When the issue editor is gone the Issues grid is rebuilt; the tab on screen stays.
        EXPECT_FALSE(form->isEnabled());
        // One issue is added per case while the editor is open, so after case k the Issues grid
        // holds the header plus k+1 rows. This matches index + 2 because the indexes run 0 to 6.
        record("Issues", {{"Category", c.category}, {"ItemID", id}});
        closeWindow("frmIssueEntry");
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(w<QTabWidget>("SSTab1")->currentIndex(), c.tab);
        EXPECT_EQ(grid("vsfgIssue")->rows(), c.index + 2);
    }
}

// Without "Document Manager", Docs is refused. With it, the header's Docs passes the contract's
// type and, when a contract is on screen, its ID. Each tab's button passes its kind and the chosen
// record's ID.
TEST_F(ContractEntryHandOff, DocsOpenTheDocumentManagerOnTheContractOrTheChosenRecord)
{
    registerWindows();
    grant(user, "Contract Billing Info View");
    const QString contract = QString::number(contractID);
    // The header's Docs: the contract chosen in the picker, or the kind alone.
    open();
    testing_support::click(form.get(), "btnDocs");
    expectRefused();
    grant(user, "Document Manager");
    testing_support::click(form.get(), "btnDocs");
    // No contract on screen, so only the type is set.
    EXPECT_EQ(calls, QStringList({"SetType Service Contract"}));
    show(contractID);
    calls.clear();
    testing_support::click(form.get(), "btnDocs");
    EXPECT_EQ(calls, QStringList({"SetType Service Contract", "SetID " + contract}));

    struct Case {
        int index;
        int tab;
        const char* grid;
        const char* table;
        const char* kind;
    };
    const Case cases[] = {
        {1, T::TabDrivers, "vsfgDriver", "Driver", "Driver"},
        {7, T::TabContacts, "vsfgContacts", "CustomerContact", "Client Contact"},
        {9, T::TabBilling, "vsfgBilling", "Invoice", "Invoice"},
        {20, T::TabIssues, "vsfgIssue", "Issues", "Issue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const qint64 id = record(c.table);
        ferrow::FlexGrid* g = onTab(c.tab, c.grid);
        const QString button = "btnItemDocs_" + QString::number(c.index);
        calls.clear();
        testing_support::click(form.get(), button);
        EXPECT_EQ(calls, QStringList({QString("SetType ") + c.kind, "SetID " + QString::number(id)}));
        // No record chosen: the kind alone.
        g->setRow(0);
        calls.clear();
        testing_support::click(form.get(), button);
        EXPECT_EQ(calls, QStringList({QString("SetType ") + c.kind}));
    }
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
}

// Each contract report needs its own permission, and a missing contract is reported before any
// permission check. The invoice print also needs a chosen invoice.
TEST_F(ContractEntryHandOff, ReportButtonsAskTheirPermissionThenPrint)
{
    // permissions[i] guards the button btnContractReport_i.
    const char* const permissions[12] = {
        "Report - Contract Details Report",       "Report - Contract Vehicles Report",
        "Report - Contract Drivers Report",       "Report - Contract Accidents Report",
        "Report - Contract Inspections Report",   "Report - Contract Drug & Alcohol Tests Report",
        "Report - Contract Registration Documents Report", "Report - Contract Safety Scores Report",
        "Report - Contract Contacts Report",      "Report - Contract Notes Report",
        "Report - Contract Billing Report",       "Report - Contract Issues Report"};
    open();
    // No contract: said before the permission.
    testing_support::click(form.get(), "btnContractReport_1");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "You must save the current contract or select a contract before printing.");
    EXPECT_EQ(messages.last().title, "No Contract Selected");
    EXPECT_EQ(messages.last().icon, 0);
    messages.clear();
    show(contractID);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(permissions[i]);
        const QString button = "btnContractReport_" + QString::number(i);
        testing_support::click(form.get(), button);
        expectRefused();
        grant(user, permissions[i]);
        testing_support::click(form.get(), button);
        // The report runs (what it shows is the report's matter); the billing report has none.
        if (i == 10)
            EXPECT_TRUE(messages.empty());
        // Other reports may show messages, but none may be a permission refusal.
        for (const ferrow::MessageRequest& m : messages.shown())
            EXPECT_NE(m.title, "Invalid Permission");
        messages.clear();
    }

    // The invoice print needs a chosen invoice.
    grant(user, "Contract Billing Info View");
    form.reset();   // the billing tab is offered when the workspace opens
    ferrow::FlexGrid* g = onTab(T::TabBilling, "vsfgBilling");
    testing_support::click(form.get(), "btnPrintInvoice");
    expectRefused();
    grant(user, "Report - Invoice");
    // No invoice exists yet, so with the permission the print does nothing and says nothing.
    testing_support::click(form.get(), "btnPrintInvoice");
    EXPECT_TRUE(messages.empty());
    record("Invoice", {{"InvoiceDate", QDate(2010, 1, 1)}});
    g = onTab(T::TabBilling, "vsfgBilling");
    // onTab chose row 1, so this print has an invoice to work on.
    ASSERT_EQ(g->row(), 1);
    testing_support::click(form.get(), "btnPrintInvoice");
    for (const ferrow::MessageRequest& m : messages.shown())
        EXPECT_NE(m.title, "Invalid Permission");
}

} // namespace
} // namespace contract_entry_test
