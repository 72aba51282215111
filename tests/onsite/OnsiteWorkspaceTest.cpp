// The whole road of a report: the workspace's Reports tab makes it from the user's template,
// the user saves it and closes the editor, and the workspace lists it again.
#include "onsite/OnsiteFixture.h"
#include "app/Register.h"

#include "contracts/frmContractEntry.h"
#include "db/Record.h"
#include "grid/FlexGrid.h"
#include "richtext/RichTextEditor.h"
#include "reports/frmOnsiteContract.h"

using namespace onsite_tests;
using testing_support::child;
using testing_support::click;

namespace {

// Adds nothing to the shared fixture, so this test gets a fresh database, a fixed clock and the
// fake printers and file dialogs.
class OnsiteWorkspaceTest : public OnsiteTest {};

TEST_F(OnsiteWorkspaceTest, AddOnTheReportsTabMakesSavesAndListsAReport)
{
    modMain::SetUser(5, "jdoe", "Admin");
    app::registerForms();
    const qint64 client = db::insertRecord(d(), "Customer", {{"Name", "Acme Hauling"}, {"InActive", 0}});
    const qint64 contract = db::insertRecord(d(), "ServiceContract", {{"CustomerID", client}, {"Status", "Active"}});
    // The template's [VEHICLE_ISSUES] field is what the open issue inserted next expands into.
    addTemplate(5, "{\\rtf1 Open vehicle issues:\\par [VEHICLE_ISSUES]}");
    // An open Vehicle issue dated 2024-03-05 for item T-12 becomes the report line "* 3/5/2024 -
    // (T-12) Brakes worn" under the template's first line.
    d().exec("INSERT INTO Issues (ContractID, Category, Status, IssueDate, ItemDesc, Description) "
             "VALUES (?, 'Vehicle', 'Open', ?, 'T-12', 'Brakes worn')",
             {contract, QDate(2024, 3, 5)});

    auto* workspace = forms::load<frmContractEntry>();
    workspace->LoadContractByID(contract);
    click(workspace, "btnAdd_9");
    auto* editor = forms::find<frmOnsiteContract>();
    ASSERT_NE(editor, nullptr) << messages.texts().join("|").toStdString();
    // While the report editor is open, the workspace behind it stays disabled.
    EXPECT_FALSE(workspace->isEnabled());
    EXPECT_EQ(child<ferrow::RichTextEditor>(editor, "rtbLease")->text().toStdString(),
              "Open vehicle issues:\n* 3/5/2024 - (T-12) Brakes worn\n");

    click(editor, "btnSave");
    click(editor, "btnExit");
    // Runs the editor's deferred deletion so the workspace is enabled again and its grid refreshed
    // before the checks.
    flushDeletes();
    EXPECT_TRUE(workspace->isEnabled());
    auto* grid = child<ferrow::FlexGrid>(workspace, "vsfgOnsiteContract");
    // The one saved report is row 1, and its first column holds the ID of the only OnsiteContract
    // row.
    ASSERT_EQ(grid->rows(), 2);
    EXPECT_EQ(grid->textMatrix(1, 0).toLongLong(), d().scalar("SELECT ID FROM OnsiteContract").toLongLong());
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
}

} // namespace
