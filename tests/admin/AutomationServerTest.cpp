// The alert settings window over AutomationServer_Alert.
#include "AdminFixture.h"

#include "core/admin/frmAutomationServer.h"
#include "db/Record.h"
#include "grid/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace testing_support;

namespace {

// Each test starts from an empty alert table and works the form only through its named child
// widgets.
class AutomationServerTest : public admin_tests::AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // Only the rows each test writes.
        db().exec("DELETE FROM AutomationServer_Alert");
    }
    // Category, Item, the five bits (-1 for NULL), the two day counts, priority, notes.
    qint64 addAlert(const QString& category, const QString& item, std::array<int, 5> bits, QVariant emailDays = {},
                    QVariant issueDays = {}, const QString& priority = "", const QString& notes = "")
    {
        // -1 gives a null Int value, so the column is written as NULL rather than 0; 0 and 1 go in
        // as they are.
        auto bit = [](int b) { return b < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(b); };
        // Returns the new row's ID, which the tests use to find the row in the grid and to read
        // its columns back.
        return db::insertRecord(db(), "AutomationServer_Alert",
                                {{"Category", category},
                                 {"Item", item},
                                 {"EmailContractManager", bit(bits[0])},
                                 {"EmailContractSpecialist", bit(bits[1])},
                                 {"EmailClient", bit(bits[2])},
                                 {"DaysInAdvance", emailDays},
                                 {"CreateIssue", bit(bits[3])},
                                 {"CreateIssueDaysInAdvance", issueDays},
                                 {"IssuePriority", priority},
                                 {"AutoCloseIssue", bit(bits[4])},
                                 {"Notes", notes}});
    }
    ferrow::FlexGrid* grid(QWidget* f) { return child<ferrow::FlexGrid>(f, "vsfgItem"); }
    QString text(QWidget* f, const char* name) { return child<QLineEdit>(f, name)->text(); }
    bool ticked(QWidget* f, const char* name) { return child<QCheckBox>(f, name)->isChecked(); }
    // The grid row whose ID column holds id.
    int rowOf(QWidget* f, qint64 id)
    {
        // Row 0 holds the headings, so the search starts at 1. -1 means no row shows that ID.
        for (int r = 1; r < grid(f)->rows(); ++r)
            if (grid(f)->textMatrix(r, 0) == QString::number(id))
                return r;
        return -1;
    }
    // col is pasted into the SQL text, so only fixed column names from these tests belong here;
    // the ID is bound as a parameter.
    QVariant column(qint64 id, const QString& col)
    {
        return db().scalar("SELECT " + col + " FROM AutomationServer_Alert WHERE ID = ?", {id});
    }
};

// The grid columns of the five bits, in the order addAlert takes them: 3, 4 and 5 for the three
// email flags, 7 for CreateIssue and 10 for AutoCloseIssue.
const int kBitColumns[5] = {3, 4, 5, 7, 10};

// The order License, Medical, Tag shows that categories sort without regard to case. The
// lower-case "driver" row falls between the two "Driver"/"Vehicle" rows, where a case-sensitive
// sort would put it last.
TEST_F(AutomationServerTest, GridListsRowsByCategoryThenItemWithBitsAsCheckBoxes)
{
    addAlert("Vehicle", "Tag", {1, 0, 1, 0, 1}, 30, 14, "High", "n");
    addAlert("driver", "Medical", {-1, -1, -1, -1, -1});
    addAlert("Driver", "License", {0, 1, 0, 1, 0}, 0);
    frmAutomationServer form;

    ferrow::FlexGrid* g = grid(&form);
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(g->cols(), 12);
    EXPECT_EQ(g->textMatrix(0, 3), "Email Contract Manager");
    EXPECT_EQ(g->textMatrix(0, 8), "Create Issue Days In Advance");
    EXPECT_EQ(g->textMatrix(1, 2), "License");
    EXPECT_EQ(g->textMatrix(2, 2), "Medical");
    EXPECT_EQ(g->textMatrix(3, 2), "Tag");
    EXPECT_EQ(g->textMatrix(3, 6), "30");
    EXPECT_EQ(g->textMatrix(3, 9), "High");

    // In grid order: License {0,1,0,1,0}, then Medical with every bit NULL and shown unticked,
    // then Tag {1,0,1,0,1}.
    const bool expected[3][5] = {{false, true, false, true, false},
                                 {false, false, false, false, false},
                                 {true, false, true, false, true}};
    for (int r = 1; r <= 3; ++r)
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << r << " col " << kBitColumns[i]);
            EXPECT_EQ(g->colDataType(kBitColumns[i]), ferrow::FlexGrid::TypeBoolean);
            EXPECT_EQ(g->cellChecked(r, kBitColumns[i]), expected[r - 1][i]);
        }
    EXPECT_EQ(g->textMatrix(2, 3), ""); // NULL shows as an empty cell
    EXPECT_EQ(text(&form, "txtID"), "");  // opening chooses no row
}

TEST_F(AutomationServerTest, ChoosingARowFillsTheFields)
{
    const qint64 id = addAlert("Vehicle", "Tag", {1, 0, 1, 1, 0}, 30, 14, "Medium", "note");
    const qint64 bare = addAlert("Vehicle", "VIN", {-1, -1, -1, -1, -1});
    frmAutomationServer form;

    // Choosing a grid row is enough to fill every field; no separate load call is made.
    grid(&form)->setRow(rowOf(&form, id));
    EXPECT_EQ(text(&form, "txtID"), QString::number(id));
    EXPECT_EQ(text(&form, "txtCategory"), "Vehicle");
    EXPECT_EQ(text(&form, "txtItem"), "Tag");
    EXPECT_EQ(text(&form, "txtEmailDays"), "30");
    EXPECT_EQ(text(&form, "txtIssueDays"), "14");
    EXPECT_EQ(text(&form, "txtNotes"), "note");
    EXPECT_TRUE(ticked(&form, "chkEmailManager"));
    EXPECT_FALSE(ticked(&form, "chkEmailSpecialist"));
    EXPECT_TRUE(ticked(&form, "chkEmailClient"));
    EXPECT_TRUE(ticked(&form, "chkCreateIssue"));
    EXPECT_FALSE(ticked(&form, "chkCloseIssue"));
    EXPECT_EQ(child<QComboBox>(&form, "cmbPriority")->currentText(), "Medium");

    // A row stored with NULLs leaves the day boxes empty and every box unticked, and the priority
    // combo has no selection (-1).
    grid(&form)->setRow(rowOf(&form, bare));
    EXPECT_EQ(text(&form, "txtID"), QString::number(bare));
    EXPECT_EQ(text(&form, "txtEmailDays"), "");
    EXPECT_FALSE(ticked(&form, "chkEmailManager"));
    EXPECT_FALSE(ticked(&form, "chkCreateIssue"));
    EXPECT_EQ(child<QComboBox>(&form, "cmbPriority")->currentIndex(), -1);
}

// Typing alone does not choose a row. While txtID is empty, Save shows a Required Fields message
// and the stored category stays as it was.
TEST_F(AutomationServerTest, SaveWithoutAChosenRowIsRefused)
{
    addAlert("Vehicle", "Tag", {0, 0, 0, 0, 0});
    frmAutomationServer form;
    type(&form, "txtCategory", "Changed");
    click(&form, "btnSave");
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->last().text, "You must select an item before making changes.");
    EXPECT_EQ(messages_->last().title, "Required Fields");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM AutomationServer_Alert WHERE Category = 'Vehicle'").toInt(), 1);
}

// Bits that were NULL are written back as 0 whether or not their box was touched, a cleared
// priority is stored as an empty string, and the untouched email day count (30) is kept.
TEST_F(AutomationServerTest, SaveWritesBitsAsOneOrZeroAndRebuildsTheGrid)
{
    const qint64 id = addAlert("Vehicle", "Tag", {-1, 1, -1, 0, 0}, 30, {}, "High", "n");
    frmAutomationServer form;
    grid(&form)->setRow(rowOf(&form, id));

    child<QCheckBox>(&form, "chkCloseIssue")->setChecked(true);
    child<QCheckBox>(&form, "chkEmailSpecialist")->setChecked(false);
    child<QComboBox>(&form, "cmbPriority")->setCurrentIndex(-1);
    type(&form, "txtItem", "Tag renewal");
    type(&form, "txtIssueDays", "7");
    click(&form, "btnSave");
    EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();

    EXPECT_EQ(column(id, "EmailContractManager").toInt(), 0); // was NULL
    EXPECT_EQ(column(id, "EmailContractSpecialist").toInt(), 0);
    EXPECT_EQ(column(id, "EmailClient").toInt(), 0);
    EXPECT_EQ(column(id, "AutoCloseIssue").toInt(), 1);
    EXPECT_EQ(column(id, "IssuePriority").toString(), "");
    EXPECT_EQ(column(id, "Item").toString(), "Tag renewal");
    EXPECT_EQ(column(id, "DaysInAdvance").toInt(), 30);
    EXPECT_EQ(column(id, "CreateIssueDaysInAdvance").toInt(), 7);

    // After a save no row is chosen and the grid is rebuilt, so the edited row has to be looked up
    // again by its ID.
    EXPECT_EQ(text(&form, "txtID"), "");
    const int r = rowOf(&form, id);
    ASSERT_GE(r, 1);
    EXPECT_TRUE(grid(&form)->cellChecked(r, 10));
    EXPECT_EQ(grid(&form)->textMatrix(r, 2), "Tag renewal");
}

TEST_F(AutomationServerTest, AStoredTextLongerThanItsBoxSurvivesASave)
{
    // The notes box takes 64 characters; the alerting service may have stored more.
    const QString longNote = QString("Call the client first, then the manager. ").repeated(3);
    ASSERT_GT(longNote.size(), 64);
    const qint64 id = addAlert("Vehicle", "Tag", {0, 0, 0, 0, 0}, {}, {}, "", longNote);
    frmAutomationServer form;
    grid(&form)->setRow(rowOf(&form, id));
    // The box shows the whole stored text even though it is longer than 64 characters.
    EXPECT_EQ(text(&form, "txtNotes"), longNote);
    child<QCheckBox>(&form, "chkCloseIssue")->setChecked(true);
    click(&form, "btnSave");
    EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
    EXPECT_EQ(column(id, "AutoCloseIssue").toInt(), 1);
    // The save writes the whole note back, not just the first 64 characters.
    EXPECT_EQ(column(id, "Notes").toString(), longNote);
    // Typing is still held to the box's own limit.
    EXPECT_EQ(child<QLineEdit>(&form, "txtNotes")->maxLength(), 64);
}

TEST_F(AutomationServerTest, DayCountsMustBeWholeNumbersOfZeroOrMore)
{
    struct Case {
        const char* emailDays;
        const char* issueDays;
        bool accepted;
        QVariant storedEmailDays;
    };
    // Blanks around a number are trimmed (" 12 " stores 12) and an empty box stores NULL. Every
    // refused case, including an 11-digit count, must leave the value that was reset to 5.
    const Case cases[] = {
        {"", "", true, QVariant()},          {"0", "0", true, 0},          {" 12 ", "3", true, 12},
        {"-1", "", false, 5},                {"1.5", "", false, 5},        {"abc", "", false, 5},
        {"99999999999", "", false, 5},       {"", "x", false, 5},          {"3", "-2", false, 5},
    };
    const qint64 id = addAlert("Vehicle", "Tag", {0, 0, 0, 0, 0}, 5, 5);
    frmAutomationServer form;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.emailDays) + " / " + c.issueDays);
        // Both counts are put back to 5 and the row is chosen again, so every case starts from the
        // same stored values whatever the previous case saved.
        db().exec("UPDATE AutomationServer_Alert SET DaysInAdvance = 5, CreateIssueDaysInAdvance = 5");
        grid(&form)->setRow(rowOf(&form, id));
        messages_->clear();
        type(&form, "txtEmailDays", c.emailDays);
        type(&form, "txtIssueDays", c.issueDays);
        click(&form, "btnSave");
        if (c.accepted) {
            EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
        } else {
            ASSERT_EQ(messages_->shown().size(), 1);
            EXPECT_TRUE(messages_->last().text.contains("must be a whole number")) << messages_->last().text.toStdString();
            EXPECT_EQ(text(&form, "txtID"), QString::number(id)); // still chosen, for correction
        }
        const QVariant stored = column(id, "DaysInAdvance");
        // Null-ness is compared first, because an empty box must store NULL and not 0.
        EXPECT_EQ(stored.isNull(), c.storedEmailDays.isNull());
        if (!c.storedEmailDays.isNull())
            EXPECT_EQ(stored.toInt(), c.storedEmailDays.toInt());
    }
}

// A save over another workstation's change writes nothing and keeps the typing; doing as the
// message says, choosing the row again (the typing dropped) shows the other change, and the
// save made then goes in.
TEST_F(AutomationServerTest, ASaveRefusedAsStaleGoesInOnceTheRowIsChosenAgain)
{
    const qint64 id = addAlert("Vehicle", "Tag", {0, 0, 0, 0, 0});
    const qint64 another = addAlert("Driver", "License", {0, 0, 0, 0, 0});
    frmAutomationServer form;
    grid(&form)->setRow(rowOf(&form, id));
    {
        // A second connection stands in for another workstation. Its update uses the row's current
        // version, so the version the form loaded is no longer current.
        auto other = db_->openSecond();
        ASSERT_EQ(db::updateRecord(*other, "AutomationServer_Alert", id,
                                   db::recordVersion(*other, "AutomationServer_Alert", id), {{"Notes", "theirs"}}),
                  db::SaveOutcome::Saved);
    }
    type(&form, "txtNotes", "mine");
    click(&form, "btnSave");
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->last().text, db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere));
    EXPECT_EQ(column(id, "Notes").toString(), "theirs");
    EXPECT_EQ(text(&form, "txtNotes"), "mine");

    messages_->clear();
    // Leaving the row while the typed "mine" is still pending raises the discard question. The
    // queued Discard lets the form leave the row, so choosing it again reloads the stored notes.
    messages_->answer({ferrow::vbDiscard});
    grid(&form)->setRow(rowOf(&form, another));
    grid(&form)->setRow(rowOf(&form, id));
    EXPECT_EQ(text(&form, "txtNotes"), "theirs");
    type(&form, "txtNotes", "theirs, then mine");
    click(&form, "btnSave");
    ASSERT_EQ(messages_->shown().size(), 1) << messages_->texts().join("|").toStdString();   // the Discard question
    EXPECT_EQ(column(id, "Notes").toString(), "theirs, then mine");
}

} // namespace
