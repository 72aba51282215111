// The issue editor: what the issue is about comes from its opener and survives New and Delete;
// status, priority and description are required; Delete removes the one issue after a question.
#include "RecordsTest.h"
#include "core/UnsavedChanges.h"

#include "records/frmIssueEntry.h"

using namespace records_test;
using testing_support::click;

namespace {

// Adds one shortcut to the records fixture: an editor whose issue concerns a vehicle. The subject
// tests below check that this subject outlasts New and Delete.
class IssueEntry : public RecordsTest {
protected:
    // Opens the editor and hands it contractA plus a category, item ID 42 and item text. Each
    // later save is expected to copy these into the row's Category, ItemID and ItemDesc columns.
    frmIssueEntry* aboutVehicle()
    {
        auto* f = open<frmIssueEntry>();
        f->SetContractID(contractA, "Vehicle", 42, "T-100");
        return f;
    }
};

TEST_F(IssueEntry, NeedsAStatusAPriorityAndADescription)
{
    // Each case opens a new editor on contractA with only its entries. A missing status, priority
    // or description must show the single refusal with this text. The last case's description is
    // two spaces and is expected to save, so blanks alone satisfy the required check.
    checkRequired<frmIssueEntry>(
        {{"nothing", {}, false},
         {"no status", {{"cmbPriority", "High"}, {"txtDescription", "Brakes"}}, false},
         {"no priority", {{"cmbStatus", "Open"}, {"txtDescription", "Brakes"}}, false},
         {"no description", {{"cmbStatus", "Open"}, {"cmbPriority", "High"}}, false},
         {"blanks count", {{"cmbStatus", "Open"}, {"cmbPriority", "High"}, {"txtDescription", "  "}}, true}},
        "Issues", "You must enter a Status, Priority, and Description before saving.");
}

TEST_F(IssueEntry, RoundTripWithWhatTheIssueIsAbout)
{
    auto* f = open<frmIssueEntry>();
    // Given a driver subject only so that the two lists can be read. roundTrip opens the editor
    // itself and calls SetContractID with the contract alone.
    f->SetContractID(contractA, "Driver", 7, "Lee, Ann B. Jr");
    // The comparison depends on order: status lists Closed before Open, while priority runs Low,
    // Medium, High.
    EXPECT_EQ(items(w<QComboBox>(f, "cmbStatus")), QStringList({"Closed", "Open"}));
    EXPECT_EQ(items(w<QComboBox>(f, "cmbPriority")), QStringList({"Low", "Medium", "High"}));
    // Every FieldCase has no shown value, so after reloading, each control must show its input
    // again. The two-line description checks that the line break survives storage.
    const qint64 id = roundTrip<frmIssueEntry>({{"dtDate", QDate(2010, 11, 1), "IssueDate", QDate(2010, 11, 1)},
                                                {"dtDue", QDate(2010, 12, 31), "DueDate", QDate(2010, 12, 31)},
                                                {"cmbStatus", "Open", "Status", "Open"},
                                                {"cmbPriority", "High", "Priority", "High"},
                                                {"txtDescription", "Renew the medical card.\nCall first.",
                                                 "Description", "Renew the medical card.\nCall first."}},
                                               "Issues");
    // roundTrip's SetContractID started an issue about nothing in particular.
    EXPECT_EQ(db::toText(row("Issues", id).value("Category")), "");

    // A second editor, given the driver subject and saved with only the required fields, so the
    // subject columns of its row can be read.
    f = open<frmIssueEntry>();
    f->SetContractID(contractA, "Driver", 7, "Lee, Ann B. Jr");
    enter(f, "cmbStatus", "Open");
    enter(f, "cmbPriority", "Low");
    enter(f, "txtDescription", "x");
    click(f, "btnSave");
    // The row is found through the ID the editor writes into lblID after saving.
    const QSqlRecord r = row("Issues", label(f, "lblID").toLongLong());
    EXPECT_EQ(db::toText(r.value("Category")), "Driver");
    EXPECT_EQ(db::toId(r.value("ItemID")), 7);
    EXPECT_EQ(db::toText(r.value("ItemDesc")), "Lee, Ann B. Jr");
    // Closes the saving editor, so the labels checked below come from LoadIssue reading the stored
    // row.
    forms::closeAll();

    f = open<frmIssueEntry>();
    // LoadIssue takes the stored ID. The three subject labels must show what the row holds, with
    // ItemID as its text 7.
    f->LoadIssue(r.value("ID").toLongLong());
    EXPECT_EQ(label(f, "lblCategory"), "Driver");
    EXPECT_EQ(label(f, "lblItemID"), "7");
    EXPECT_EQ(label(f, "lblItemDescription"), "Lee, Ann B. Jr");
}

TEST_F(IssueEntry, NewAndDeleteKeepWhatTheIssueIsAboutSoTheNextSaveIsANewIssueAboutIt)
{
    auto* f = aboutVehicle();
    enter(f, "cmbStatus", "Open");
    enter(f, "cmbPriority", "High");
    enter(f, "txtDescription", "Tag expires");
    click(f, "btnSave");
    // The first issue's ID is kept to show later that deleting the second issue leaves it intact.
    const qint64 first = label(f, "lblID").toLongLong();

    // New must clear status and description and reset the issue date to the fixed clock's date.
    // The subject labels are left alone.
    click(f, "btnNew");
    EXPECT_EQ(shownIn(f, "cmbStatus"), "");
    EXPECT_EQ(shownIn(f, "txtDescription"), "");
    EXPECT_EQ(shownIn(f, "dtDate"), kNow.date());
    enter(f, "cmbStatus", "Open");
    enter(f, "cmbPriority", "Low");
    enter(f, "txtDescription", "PAI due");
    click(f, "btnSave");
    const qint64 second = label(f, "lblID").toLongLong();
    // Different IDs show that the save after New inserted a row instead of updating the first one.
    EXPECT_NE(first, second);

    // Delete asks first; No keeps the issue.
    messages.answer({ferrow::vbNo, ferrow::vbYes});
    // The queued No is used here. Exactly one question is recorded, and both issues remain.
    click(f, "btnDelete");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "Are you sure you want to permanently delete the selected issue?");
    EXPECT_EQ(messages.last().title, "Delete Confirmation");
    EXPECT_EQ(messages.last().buttons, ferrow::vbYesNo);
    EXPECT_EQ(count("Issues"), 2);
    // The queued Yes deletes only the shown issue, the second. One row remains, lblID empties, and
    // the status line names the deleted ID.
    click(f, "btnDelete");
    EXPECT_EQ(count("Issues"), 1);
    EXPECT_EQ(label(f, "lblID"), "");
    EXPECT_EQ(core::lastStatus(), QString("Issue %1 deleted.").arg(second));

    // Contract and subject labels stay filled after Delete, so a later save would again belong to
    // that contract and vehicle.
    for (const char* l : {"lblContractID", "lblCategory", "lblItemID", "lblItemDescription"})
        EXPECT_NE(label(f, l), "") << l;
    // The first issue still carries the vehicle subject: category, item 42 and its item text.
    const QSqlRecord r = row("Issues", first);
    EXPECT_EQ(db::toText(r.value("Category")), "Vehicle");
    EXPECT_EQ(db::toId(r.value("ItemID")), 42);
    EXPECT_EQ(db::toText(r.value("ItemDesc")), "T-100");

    // Delete on an issue not stored asks nothing.
    messages.clear();
    // lblID is empty after the delete, so there is nothing stored to remove, and no question may
    // be recorded.
    click(f, "btnDelete");
    EXPECT_TRUE(messages.empty());
}

TEST_F(IssueEntry, NewIssueOnAnEditorShowingAStoredIssueStartsABlankOne)
{
    // An issue stored under contractB about a driver. It is loaded first so that SetContractID
    // meets an editor already showing a record.
    const qint64 stored = insert("Issues", {{"ContractID", contractB}, {"Category", "Driver"}, {"ItemID", 3},
                                            {"ItemDesc", "Doe, J "}, {"Status", "Open"}, {"Priority", "High"},
                                            {"Description", "old"}});
    auto* f = open<frmIssueEntry>();
    f->LoadIssue(stored);
    EXPECT_EQ(shownIn(f, "cmbPriority"), "High");
    // Called on a loaded editor, SetContractID must clear the ID, description and status, starting
    // a new issue rather than re-pointing the stored one.
    f->SetContractID(contractA, "Vehicle", 42, "T-100");
    EXPECT_EQ(label(f, "lblID"), "");
    EXPECT_EQ(shownIn(f, "txtDescription"), "");
    EXPECT_EQ(shownIn(f, "cmbStatus"), "");
    enter(f, "cmbStatus", "Open");
    enter(f, "cmbPriority", "Low");
    enter(f, "txtDescription", "new");
    click(f, "btnSave");
    // The stored row keeps contractB and its old description, and a second row now exists, so this
    // save inserted a new row.
    const QSqlRecord r = row("Issues", stored);
    EXPECT_EQ(db::toId(r.value("ContractID")), contractB);
    EXPECT_EQ(db::toText(r.value("Description")), "old");
    EXPECT_EQ(count("Issues"), 2);
}

} // namespace
