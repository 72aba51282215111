// The seven lookup-type editors, each test run over every member of the family.
#include "AdminFixture.h"
#include "app/Register.h"

#include "core/Forms.h"
#include "core/MDI.h"
#include "core/UnsavedChanges.h"
#include "core/admin/LookupTypeEditor.h"
#include "db/Record.h"
#include "db/Values.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace testing_support;
using admin::LookupType;

namespace {

// Parameterised by an index into admin::lookupTypes(). Each member supplies its table, form
// factory, names, in-use reference and whether it has the task fields.
class LookupEditorTest : public admin_tests::AdminTest, public ::testing::WithParamInterface<int> {
protected:
    const LookupType& member() const { return admin::lookupTypes().at(GetParam()); }
    QString table() const { return QString::fromLatin1(member().table); }

    void SetUp() override
    {
        AdminTest::SetUp();
        // Start from an empty table (the database supplies a task type of its own).
        db().exec("DELETE FROM " + table());
        // The form is created only after the table is emptied, so its picker starts with no rows.
        form_.reset(member().create());
    }
    void TearDown() override
    {
        form_.reset();
        AdminTest::TearDown();
    }

    QWidget* form() { return form_.get(); }
    QComboBox* picker() { return child<QComboBox>(form(), "cmbName"); }
    // The text as typed (a formatted box shows another while it has no focus).
    QString text(const char* name) { return child<QLineEdit>(form(), name)->property("text").toString(); }
    QStringList pickerNames()
    {
        QStringList out;
        for (int i = 0; i < picker()->count(); ++i)
            out << picker()->itemText(i);
        return out;
    }

    qint64 addRow(const QString& name)
    {
        // A row written straight to the table, with a NULL description and no audit values. Task
        // members also get an amount and an item name.
        db::Fields f = {{"Name", name}, {"Description", QVariant()}};
        if (member().taskFields)
            f << qMakePair(QString("BillableAmount"), QVariant(5.0)) << qMakePair(QString("QBItemName"), QVariant("Q"));
        return db::insertRecord(db(), table(), f);
    }
    int rowCount() { return db().scalar("SELECT COUNT(*) FROM " + table()).toInt(); }
    // Reopens the form so its picker lists rows written behind its back.
    void reopen() { form_.reset(member().create()); }
    // Fills what the member needs besides the name.
    void fillRequired(const QString& name)
    {
        // Task members refuse a save without an amount and an item name, so these are filled as
        // 12.5 and Item A.
        type(form(), "txtName", name);
        if (member().taskFields) {
            type(form(), "txtAmount", "12.5");
            type(form(), "txtQBItemName", "Item A");
        }
    }

    std::unique_ptr<QWidget> form_;
};

std::string memberName(const ::testing::TestParamInfo<int>& info)
{
    // Names each instance after the member's form, so a failure reads as that form rather than as
    // an index.
    return admin::lookupTypes().at(info.param).formName;
}

TEST_P(LookupEditorTest, InsertThenUpdateKeepsAuditTrimsNameAndListsByName)
{
    EXPECT_EQ(form()->objectName(), member().formName);
    EXPECT_EQ(form()->windowTitle(), member().caption);
    EXPECT_EQ(picker()->currentIndex(), -1);

    // The blanks around the first name are trimmed ("  zeta  " lists as zeta), while the
    // description keeps its blanks and line break. The picker sorts without regard to case, which
    // puts Alpha before zeta.
    fillRequired("  zeta  ");
    type(form(), "txtDescription", "  two\n lines ");
    click(form(), "btnSave");
    fillRequired("Alpha");
    click(form(), "btnSave");
    EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();

    // Emptied after a save, with the list in case-insensitive name order.
    EXPECT_EQ(text("txtID"), "");
    EXPECT_EQ(text("txtName"), "");
    EXPECT_EQ(picker()->currentIndex(), -1);
    EXPECT_EQ(pickerNames(), QStringList({"Alpha", "zeta"}));

    // The time of the first save. Further down, the clock moves and the user changes; the entered
    // label must keep this time while the edited label takes the new one.
    const QDateTime entered = now_;
    pick(form(), "cmbName", "zeta");
    const QString id = text("txtID");
    EXPECT_NE(id, "");
    EXPECT_EQ(child<QPlainTextEdit>(form(), "txtDescription")->toPlainText(), "  two\n lines ");
    EXPECT_EQ(child<QLabel>(form(), "lblEntered")->text(), "alice - " + db::formatDateTime(entered));
    EXPECT_EQ(child<QLabel>(form(), "lblEdited")->text(), "alice - " + db::formatDateTime(entered));
    if (member().taskFields) {
        EXPECT_EQ(text("txtAmount"), "12.5");
        EXPECT_EQ(text("txtQBItemName"), "Item A");
    }

    // The save updates the row shown, edited by whoever saves now.
    modMain::UserName = "bob";
    // A save three days later by another user must update the chosen row rather than insert one,
    // which is why the row count stays at 2.
    now_ = now_.addDays(3);
    type(form(), "txtName", " Beta ");
    click(form(), "btnSave");
    EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
    EXPECT_EQ(rowCount(), 2);
    pick(form(), "cmbName", "Beta");
    EXPECT_EQ(text("txtID"), id);
    EXPECT_EQ(child<QLabel>(form(), "lblEntered")->text(), "alice - " + db::formatDateTime(entered));
    EXPECT_EQ(child<QLabel>(form(), "lblEdited")->text(), "bob - " + db::formatDateTime(now_));
    EXPECT_EQ(pickerNames(), QStringList({"Alpha", "Beta"}));
}

TEST_P(LookupEditorTest, RowWithoutAuditValuesOrDescriptionLoadsEmpty)
{
    // With neither user nor time stored, the audit labels show only their " - " separator.
    addRow("Bare");
    reopen();
    pick(form(), "cmbName", "Bare");
    EXPECT_EQ(child<QPlainTextEdit>(form(), "txtDescription")->toPlainText(), "");
    EXPECT_EQ(child<QLabel>(form(), "lblEntered")->text(), " - ");
    EXPECT_EQ(child<QLabel>(form(), "lblEdited")->text(), " - ");
}

struct SaveCase {
    const char* name;
    const char* amount;   // task types only
    const char* qbItem;   // task types only
    const char* message;  // null: saved
    // The BillableAmount expected after a successful task save.
    double stored;
};

// Plain members need only a non-blank name. Task members need all three fields and a numeric
// amount: "nan" is not numeric, negatives and zero are allowed, and "$1,234.50" stores 1234.5.
TEST_P(LookupEditorTest, SaveRefusesMissingOrBadFieldsAndWritesNothing)
{
    const char* required = "Name is required before saving.";
    const char* taskRequired = "Name, Billable Amount, and QB Item Name are required before saving.";
    const char* numeric = "Billable Amount must be numeric.";
    const QList<SaveCase> plain = {{"", nullptr, nullptr, required, 0},
                                   {"   ", nullptr, nullptr, required, 0},
                                   {"Ok", nullptr, nullptr, nullptr, 0}};
    const QList<SaveCase> task = {{"", "1", "Q", taskRequired, 0},
                                  {"  ", "1", "Q", taskRequired, 0},
                                  {"N", "", "Q", taskRequired, 0},
                                  {"N", "1", "", taskRequired, 0},
                                  {"N", "abc", "Q", numeric, 0},
                                  {"N", "1.2.3", "Q", numeric, 0},
                                  {"N", "nan", "Q", numeric, 0},
                                  {"N", "-3.25", "Q", nullptr, -3.25},
                                  {"N", "0", "Q", nullptr, 0},
                                  {"N", "$1,234.50", "Q", nullptr, 1234.5}};
    // New drops what the refused case left typed.
    messages_->setDefaultAnswer(ferrow::vbDiscard);
    // The table is emptied and New is clicked for each case, so each starts from an empty form.
    // The default Discard answer handles the question New asks about text left typed by a refused
    // case.
    for (const SaveCase& c : member().taskFields ? task : plain) {
        SCOPED_TRACE(std::string(c.name) + "/" + (c.amount ? c.amount : "") + "/" + (c.qbItem ? c.qbItem : ""));
        db().exec("DELETE FROM " + table());
        click(form(), "btnNew");
        messages_->clear();
        type(form(), "txtName", c.name);
        if (member().taskFields) {
            type(form(), "txtAmount", c.amount);
            type(form(), "txtQBItemName", c.qbItem);
        }
        click(form(), "btnSave");
        if (c.message) {
            ASSERT_EQ(messages_->shown().size(), 1);
            EXPECT_EQ(messages_->last().text, c.message);
            EXPECT_EQ(messages_->last().title, "Required Fields");
            EXPECT_EQ(rowCount(), 0);
            EXPECT_EQ(text("txtName"), c.name); // the typed fields stay for correction
        } else {
            EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
            ASSERT_EQ(rowCount(), 1);
            if (member().taskFields)
                EXPECT_DOUBLE_EQ(db().scalar("SELECT BillableAmount FROM " + table()).toDouble(), c.stored);
        }
    }
}

TEST_P(LookupEditorTest, DeleteAsksRefusesATypeInUseAndDeletesAnUnusedOne)
{
    const qint64 used = addRow("Used");
    const qint64 unused = addRow("Unused");
    // Marks Used as referenced through the member's in-use table and column, so that only Unused
    // can be deleted.
    db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(member().inUseTable, member().inUseColumn), {used});
    if (member().taskFields) // a client's own price for the type does not keep it
        db().exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (1, ?, 9)", {unused});
    reopen();

    // Nothing chosen: nothing asked, nothing deleted.
    click(form(), "btnDelete");
    EXPECT_TRUE(messages_->empty());

    pick(form(), "cmbName", "Unused");
    // Answering No leaves both rows in place.
    messages_->answer({ferrow::vbNo});
    click(form(), "btnDelete");
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->last().text, "Are you sure you want to permanently delete the selected Item?");
    EXPECT_EQ(messages_->last().title, "Delete Confirmation");
    EXPECT_EQ(messages_->last().buttons, ferrow::vbYesNo);
    EXPECT_EQ(rowCount(), 2);

    messages_->clear();
    pick(form(), "cmbName", "Used");
    click(form(), "btnDelete");
    // Two messages: the confirmation and then the refusal. The refused row stays chosen.
    ASSERT_EQ(messages_->shown().size(), 2);
    EXPECT_EQ(messages_->last().text, "This Item has been used in atleast one Record. It cannot be deleted.");
    EXPECT_EQ(messages_->last().title, "Cannot Delete");
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(text("txtID"), QString::number(used));

    messages_->clear();
    pick(form(), "cmbName", "Unused");
    click(form(), "btnDelete");
    EXPECT_EQ(messages_->shown().size(), 1) << messages_->texts().join("|").toStdString();
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM " + table() + " WHERE ID = ?", {unused}).toInt(), 0);
    // The status text starts with the member's noun, with its first character upper-cased.
    QString noun = QString::fromUtf8(member().noun);
    noun[0] = noun[0].toUpper();
    EXPECT_EQ(core::lastStatus(), noun + " Unused deleted.") << "the status line says what went";
    EXPECT_EQ(pickerNames(), QStringList({"Used"}));
    EXPECT_EQ(picker()->currentIndex(), -1);
    EXPECT_EQ(text("txtID"), "");
    if (member().taskFields)
        EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM CustomerPricing").toInt(), 1);
}

TEST_P(LookupEditorTest, OpensOnceFromItsAdministrativeMenuItemAndExitCloses)
{
    // The forms have to be registered before a menu entry can open them. The entry is found by its
    // form name.
    app::registerForms();
    MDI mdi;
    const MDI::MenuEntry* entry = nullptr;
    for (const MDI::MenuEntry& e : MDI::menuEntries())
        if (e.form && QString(e.form) == member().formName)
            entry = &e;
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->permission, "Administrative Item Entry/Edit");

    mdi.menuItemChosen(entry->name);
    QWidget* open = forms::findByClass(member().formName);
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(open->metaObject()->className(), member().formName);
    ASSERT_NE(forms::frameOf(open), nullptr);
    EXPECT_EQ(forms::frameOf(open)->windowTitle(), member().caption);
    // Choosing the entry a second time must bring back the form already open, not create another.
    mdi.menuItemChosen(entry->name);
    EXPECT_EQ(forms::findByClass(member().formName), open);
    EXPECT_EQ(mdi.mdiArea()->subWindowList().size(), 1);

    click(open, "btnExit");
    // Delivers the pending deleteLater, so the closed form is gone before findByClass looks for
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(forms::findByClass(member().formName), nullptr);
    EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
    // Leaves no form open for the next test.
    forms::closeAll();
}

// Range(0, 7) has to match the number of members in lookupTypes(), since each index is looked up
// there.
INSTANTIATE_TEST_SUITE_P(AllMembers, LookupEditorTest, ::testing::Range(0, 7), memberName);

using TaskTypeEditorTest = admin_tests::AdminTest;

// The amount box is empty when the editor opens, so a save at once needs an amount; New
// (and a save) put 0 in it, so then only the name and the item name must be typed.
TEST_F(TaskTypeEditorTest, AmountBoxIsEmptyOnOpeningAndZeroAfterNew)
{
    db().exec("DELETE FROM ContactTaskType");
    frmCustomerContactTaskTypeEntry form;
    auto amount = [&] { return child<QLineEdit>(&form, "txtAmount")->property("text").toString(); };
    EXPECT_EQ(amount(), "");
    type(&form, "txtName", "N");
    type(&form, "txtQBItemName", "Q");
    click(&form, "btnSave");
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->last().text, "Name, Billable Amount, and QB Item Name are required before saving.");

    // New asks whether to drop the typed name; answering Discard lets it clear the form and put 0
    // in the amount box.
    messages_->answer({ferrow::vbDiscard});
    click(&form, "btnNew");
    messages_->clear();
    EXPECT_EQ(amount(), "0");
    type(&form, "txtName", "N");
    type(&form, "txtQBItemName", "Q");
    click(&form, "btnSave");
    EXPECT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
    EXPECT_EQ(amount(), "0");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM ContactTaskType").toInt(), 1);
}

using AuditLabelTest = admin_tests::AdminTest;

// User names in the audit labels are shown as stored, not rendered as markup.
TEST_F(AuditLabelTest, UserNamesShowAsStored)
{
    modMain::UserName = "<b>al</b>";
    frmVehicleTypeEntry form;
    type(&form, "txtName", "Van");
    click(&form, "btnSave");
    ASSERT_TRUE(messages_->empty()) << messages_->texts().join("|").toStdString();
    pick(&form, "cmbName", "Van");
    for (const char* name : {"lblEntered", "lblEdited"}) {
        auto* label = child<QLabel>(&form, name);
        ASSERT_TRUE(label->text().startsWith("<b>al</b> - ")) << name;
        // The size hint must cover the text as drawn in plain form. A label that rendered the tags
        // as markup would measure only the shorter bold text.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    }
}

// What another copy of the program does to the row between loading and saving.
enum class Meanwhile { Changed, Deleted };

class LookupEditorConflictTest : public admin_tests::AdminTest, public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(LookupEditorConflictTest, SaveOfARowChangedOrDeletedElsewhereWritesNothing)
{
    // Written straight to the table before the form opens, so the form's picker lists it.
    const qint64 id = db::insertRecord(db(), "VehicleType", {{"Name", "Tractor"}});
    frmVehicleTypeEntry form;
    pick(&form, "cmbName", "Tractor");
    {
        // The second connection changes or deletes the row after the form has loaded it.
        auto other = db_->openSecond();
        if (GetParam() == Meanwhile::Changed)
            ASSERT_EQ(db::updateRecord(*other, "VehicleType", id, db::recordVersion(*other, "VehicleType", id),
                                       {{"Name", "Trailer"}}),
                      db::SaveOutcome::Saved);
        else
            other->exec("DELETE FROM VehicleType WHERE ID = ?", {id});
    }
    type(&form, "txtName", "Mine");
    click(&form, "btnSave");
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->last().text, db::saveConflictMessage(GetParam() == Meanwhile::Changed
                                                                  ? db::SaveOutcome::ChangedElsewhere
                                                                  : db::SaveOutcome::DeletedElsewhere));
    // Neither case writes the typed name, and a row deleted elsewhere is not brought back by the
    // save.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM VehicleType WHERE Name = ?", {"Mine"}).toInt(), 0);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM VehicleType").toInt(), GetParam() == Meanwhile::Changed ? 1 : 0);
}

// Names the two instances Changed and Deleted, after the parameter.
INSTANTIATE_TEST_SUITE_P(Both, LookupEditorConflictTest, ::testing::Values(Meanwhile::Changed, Meanwhile::Deleted),
                         [](const auto& info) { return info.param == Meanwhile::Changed ? "Changed" : "Deleted"; });

} // namespace
