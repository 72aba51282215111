// The record editors opened from the real contract workspace: the workspace waits while an
// editor is open, and shows what the editor saved once it closes.
#include "RecordsTest.h"
#include "app/Register.h"

#include "contracts/frmContractEntry.h"
#include "grid/FlexGrid.h"
#include "records/frmAccidentEntry.h"
#include "records/frmIssueEntry.h"
#include "records/frmVehicleEntry.h"

#include <QTabWidget>

using namespace records_test;
using testing_support::click;

namespace {

// Each test starts with the contract workspace loaded on contractA, after a "Tractor" vehicle type
// and a driver named Ann Lee have been added for it, so the editors opened from the workspace have
// a contract to attach to and these choices to offer.
class WorkspaceHandOff : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        app::registerForms();
        vehicleType("Tractor");
        driver(contractA, "Ann", "Lee", "B");
        ws = forms::load<frmContractEntry>();
        // Pending events are processed so the workspace has finished showing before a contract is
        // loaded into it.
        testing_support::settle();
        ws->LoadContractByID(contractA);
    }
    ferrow::FlexGrid* grid(const char* name) { return w<ferrow::FlexGrid>(ws, name); }
    // The tab is switched by index on SSTab1 and events are settled, so whatever the tab change
    // sets up runs before the test clicks that tab's buttons.
    void showTab(int tab)
    {
        w<QTabWidget>(ws, "SSTab1")->setCurrentIndex(tab);
        testing_support::settle();
    }
    // The rows of a grid below its header, column by column as the grid shows them.
    static QStringList column(ferrow::FlexGrid* g, int col)
    {
        QStringList out;
        // Row 0 is the header, so a grid that shows only its header gives an empty list.
        for (int r = 1; r < g->rows(); ++r)
            out << g->textMatrix(r, col);
        return out;
    }
    // Set in SetUp. The tests reach its widgets by their object names.
    frmContractEntry* ws = nullptr;
};

TEST_F(WorkspaceHandOff, AVehicleAddedFromTheWorkspaceShowsInItsGridWhenTheEditorCloses)
{
    showTab(frmContractEntry::TabVehicles);
    click(ws, "btnAdd_0");
    auto* v = forms::find<frmVehicleEntry>();
    ASSERT_NE(v, nullptr);
    // While the vehicle editor is open, the workspace is disabled.
    EXPECT_FALSE(ws->isEnabled());
    EXPECT_EQ(label(v, "lblContractID"), QString::number(contractA));
    enter(v, "txtUnitNumber", "T-100");
    enter(v, "cmbType", "Tractor");
    click(v, "btnSave");
    const QString id = label(v, "lblID");
    // After Save, the workspace grid still has only its header row. It picks up the new vehicle
    // only when the editor closes.
    EXPECT_EQ(grid("vsfgVehicle")->rows(), 1);

    click(v, "btnExit");
    EXPECT_TRUE(ws->isEnabled());
    // Once the editor is closed, the grid's first column holds exactly the ID that the editor
    // showed after saving.
    EXPECT_EQ(column(grid("vsfgVehicle"), 0), QStringList({id}));
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

TEST_F(WorkspaceHandOff, AnAccidentsAutomaticIssueIsEditedFromTheIssuesTab)
{
    showTab(frmContractEntry::TabAccidents);
    click(ws, "btnAdd_2");
    auto* a = forms::find<frmAccidentEntry>();
    ASSERT_NE(a, nullptr);
    enter(a, "cmbDriver", "Lee, Ann B");
    enter(a, "chkRecordable", true);
    enter(a, "txtNotes", "Jackknifed on ice.");
    click(a, "btnSave");
    const QString accident = label(a, "lblID");
    click(a, "btnExit");
    EXPECT_EQ(column(grid("vsfgAccident"), 0), QStringList({accident}));

    showTab(frmContractEntry::TabIssues);
    ferrow::FlexGrid* issues = grid("vsfgIssue");
    // Two rows means the header plus one issue, which saving the recordable accident added on its
    // own.
    ASSERT_EQ(issues->rows(), 2);
    // Row 1, the first row below the header, is selected so that btnEdit_20 opens that issue.
    issues->setRow(1);
    click(ws, "btnEdit_20");
    auto* i = forms::find<frmIssueEntry>();
    ASSERT_NE(i, nullptr);
    EXPECT_FALSE(ws->isEnabled());
    EXPECT_EQ(label(i, "lblCategory"), "Accident");
    EXPECT_EQ(label(i, "lblItemID"), accident);
    EXPECT_EQ(shownIn(i, "cmbStatus"), "Open");
    enter(i, "cmbStatus", "Closed");
    click(i, "btnSave");
    click(i, "btnExit");
    EXPECT_TRUE(ws->isEnabled());
    // scalar reads the first row, so this check relies on the accident having created the only
    // issue.
    EXPECT_EQ(database().scalar("SELECT Status FROM Issues").toString(), "Closed");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

TEST_F(WorkspaceHandOff, NewIssueStartsAnIssueAboutTheVehicleChosen)
{
    const qint64 unit = vehicle(contractA, "T-7");
    // The vehicle is added after SetUp has already loaded the contract, so the contract is loaded
    // again to bring T-7 into the grid.
    ws->LoadContractByID(contractA);
    showTab(frmContractEntry::TabVehicles);
    // T-7 is the contract's only vehicle, so it sits in row 1.
    grid("vsfgVehicle")->setRow(1);
    click(ws, "btnNewIssue_0");
    auto* i = forms::find<frmIssueEntry>();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(label(i, "lblContractID"), QString::number(contractA));
    EXPECT_EQ(label(i, "lblCategory"), "Vehicle");
    EXPECT_EQ(label(i, "lblItemID"), QString::number(unit));
    EXPECT_EQ(label(i, "lblItemDescription"), "T-7");
    enter(i, "cmbStatus", "Open");
    enter(i, "cmbPriority", "High");
    enter(i, "txtDescription", "Tag expires");
    click(i, "btnSave");
    click(i, "btnExit");
    showTab(frmContractEntry::TabIssues);
    // Two rows means the header plus the issue just saved about T-7.
    EXPECT_EQ(grid("vsfgIssue")->rows(), 2);
}

} // namespace
