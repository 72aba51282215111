// The company settings window: showing, checking and saving the one Company row.
#include "CoreFixture.h"
#include "core/Register.h"

#include "core/frmCompanyInfo.h"
#include "db/Record.h"
#include "controls/FormattedTextBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>


using namespace core_tests;
using testing_support::click;
using testing_support::pick;
using testing_support::type;

namespace {

class CompanyInfo : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        mdi = new MDI;
        mdi->show();
    }
    // Loads the company window through the form registry, which hands back the open instance when
    // there is one.
    frmCompanyInfo* openForm() { return forms::load<frmCompanyInfo>(); }
    // Reads a box by object name whatever its kind: a FormattedTextBox's text, a combo's current
    // text, or else a QLineEdit's text, so the name must belong to one of these three kinds.
    QString text(QWidget* form, const char* name)
    {
        QObject* o = form->findChild<QObject*>(name);
        if (auto* f = qobject_cast<ferrow::FormattedTextBox*>(o))
            return f->text();
        if (auto* c = qobject_cast<QComboBox*>(o))
            return c->currentText();
        return qobject_cast<QLineEdit*>(o)->text();
    }
    // Counts Company rows; the window is expected to keep this at 0 or 1.
    int rows() { return d().scalar("SELECT COUNT(*) FROM Company").toInt(); }
    // The least a save accepts: a name, a state and a key-press delay that is a number; "2" also
    // passes the at-least-1 check made when focus leaves the delay box.
    void fillRequired(QWidget* form)
    {
        type(form, "txtCompany", "Acme Safety");
        pick(form, "cmbState", "TX");
        type(form, "txtKeyPressDelay", "2");
    }
    MDI* mdi = nullptr;
};

// With no Company row the window proposes blanks, a tax rate of "0.00" and a preview size of
// 1000000. The first save inserts the row, closes the window and copies the values into modMain; a
// reopen shows them and the second save updates that same row.
TEST_F(CompanyInfo, EmptyTableProposesThenSaveInsertsOneRowAndLaterUpdatesIt)
{
    frmCompanyInfo* form = openForm();
    for (const char* box : {"txtCompany", "txtAddress1", "txtAddress2", "txtCity", "cmbState", "txtZip", "txtPhone",
                            "txtFax", "txtWebsite", "txtEmail", "txtKeyPressDelay"})
        EXPECT_EQ(text(form, box), "") << box;
    // A proposed tax rate is shown with two decimals, whereas a stored 0 is shown as "0" (see the
    // next test).
    EXPECT_EQ(text(form, "txtTaxRate"), "0.00");
    EXPECT_EQ(text(form, "txtFilePreviewMaxSize"), "1000000");

    fillRequired(form);
    type(form, "txtAddress1", " 1 Main St ");
    type(form, "txtPhone", "5125551234");
    // The rate is kept unrounded: "0.0825" is stored as 0.0825 and shown again as typed.
    type(form, "txtTaxRate", "0.0825");
    click(form, "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(forms::find<frmCompanyInfo>(), nullptr) << "saving closes the window";
    EXPECT_EQ(modMain::CompanyName, "Acme Safety");
    EXPECT_EQ(modMain::CompanyAddress1, " 1 Main St ") << "texts are kept as typed";
    EXPECT_EQ(modMain::CompanyPhone, "5125551234");
    EXPECT_EQ(modMain::KeyPressDelay, 2.0) << "the new delay applies at once";
    EXPECT_EQ(modMain::TaxRate, 0.0825);
    EXPECT_EQ(modMain::FilePreviewMaxSize, 1000000);
    EXPECT_EQ(d().scalar("SELECT Website FROM Company").toString(), "");
    EXPECT_FALSE(d().scalar("SELECT Website FROM Company").isNull()) << "an empty box is empty text, not NULL";

    // The closed form is deleted first, so openForm builds a new one that reads the saved row.
    flushDeletes();
    form = openForm();
    EXPECT_EQ(text(form, "txtCompany"), "Acme Safety");
    EXPECT_EQ(text(form, "cmbState"), "TX");
    EXPECT_EQ(text(form, "txtKeyPressDelay"), "2");
    EXPECT_EQ(text(form, "txtTaxRate"), "0.0825");
    EXPECT_EQ(text(form, "txtFilePreviewMaxSize"), "1000000");
    type(form, "txtCity", "Austin");
    click(form, "btnSave");
    EXPECT_EQ(rows(), 1) << "a second save updates the row";
    EXPECT_EQ(modMain::CompanyCity, "Austin");
}

TEST_F(CompanyInfo, StoredNullsAndZerosShowAsTheyAre)
{
    // The row is inserted past the window's checks: NULL name and website, tax 0, delay 1, size 0
    // and a state absent from the combo's list.
    d().exec("INSERT INTO Company (Name, State, Website, TaxRate, KeyPressDelay, FilePreviewMaxSize) "
             "VALUES (NULL, ?, NULL, ?, ?, ?)",
             {"ZZ", 0.0, 1.0, 0});
    frmCompanyInfo* form = openForm();
    EXPECT_EQ(text(form, "txtCompany"), "");
    EXPECT_EQ(text(form, "txtWebsite"), "");
    EXPECT_EQ(text(form, "txtTaxRate"), "0") << "a stored 0 is shown as 0, not 0.00";
    EXPECT_EQ(text(form, "txtKeyPressDelay"), "1");
    EXPECT_EQ(text(form, "cmbState"), "ZZ") << "a state the list lacks is still shown";
    // The name check does not trim, so three blanks count as a name; the state "ZZ" taken from the
    // row is written back unchanged.
    type(form, "txtCompany", "   ");
    click(form, "btnSave");
    EXPECT_TRUE(messages.empty()) << "a name of blanks passes";
    EXPECT_EQ(d().scalar("SELECT State FROM Company").toString(), "ZZ");
}

// One refused save: the case name used for the test, the box to spoil, the text typed into it and
// the exact message expected.
struct Refusal {
    const char* name;
    const char* box;
    const char* value;
    const char* message;
};

class CompanyRefusals : public CompanyInfo, public ::testing::WithParamInterface<Refusal> {};

// Each case starts from valid required fields and spoils one box. The save must show exactly one
// message, write no row and leave the window open.
TEST_P(CompanyRefusals, NothingIsWritten)
{
    const Refusal& c = GetParam();
    frmCompanyInfo* form = openForm();
    fillRequired(form);
    // An empty state cannot be typed, so that case clears the selection with index -1 and leaves
    // value unused.
    if (QString(c.box) == "cmbState")
        form->findChild<QComboBox*>("cmbState")->setCurrentIndex(-1);
    else
        type(form, c.box, QString::fromUtf8(c.value));
    click(form, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text.toStdString(), c.message);
    EXPECT_EQ(rows(), 0);
    EXPECT_NE(forms::find<frmCompanyInfo>(), nullptr) << "the window stays open";
}

// "3000000000" is above 2147483647, the largest signed 32-bit value, so it gets its own message,
// while "1 MB" fails as not a number. "2abc" is refused here although the check on leaving the
// delay box lets it pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyRefusals,
    ::testing::Values(Refusal{"NoName", "txtCompany", "", "Name and State Required."},
                      Refusal{"NoState", "cmbState", "", "Name and State Required."},
                      Refusal{"DelayNotANumber", "txtKeyPressDelay", "2abc", "Keypress Delay must be a number of seconds."},
                      Refusal{"DelayEmpty", "txtKeyPressDelay", "", "Keypress Delay must be a number of seconds."},
                      Refusal{"TaxNotANumber", "txtTaxRate", "7%", "Tax Rate must be a number."},
                      Refusal{"SizeNotANumber", "txtFilePreviewMaxSize", "1 MB",
                              "File Preview Max Size must be a number of bytes."},
                      Refusal{"SizeTooLarge", "txtFilePreviewMaxSize", "3000000000",
                              "File Preview Max Size must not be larger than 2147483647 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A fractional size is rounded to the nearest integer with ties to even: 2.5 gives 2, 3.5 gives 4
// and 1000.4 gives 1000. Each round's save closes the window, and flushDeletes lets the next load
// build a fresh form. The first round inserts the one row and later rounds update it, so the query
// reads that round's value.
TEST_F(CompanyInfo, PreviewSizeRoundsHalfToEven)
{
    for (auto [typed, stored] : {std::pair{"2.5", 2}, std::pair{"3.5", 4}, std::pair{"1000.4", 1000}}) {
        frmCompanyInfo* form = openForm();
        fillRequired(form);
        type(form, "txtFilePreviewMaxSize", typed);
        click(form, "btnSave");
        EXPECT_EQ(d().scalar("SELECT FilePreviewMaxSize FROM Company").toInt(), stored) << typed;
        flushDeletes();
    }
}

// A FocusOut event is sent directly with a Tab reason. Empty, "0", "0.5" and "abc" are refused.
// "1", "2abc" and " 1 5" pass.
TEST_F(CompanyInfo, DelayBelowOneIsRefusedWhenLeavingTheBox)
{
    frmCompanyInfo* form = openForm();
    auto* delay = form->findChild<QLineEdit*>("txtKeyPressDelay");
    for (auto [typed, refused] : {std::pair{"", true}, std::pair{"0", true}, std::pair{"0.5", true},
                                  std::pair{"abc", true}, std::pair{"1", false}, std::pair{"2abc", false},
                                  std::pair{" 1 5", false}}) {
        // Cleared each round so the count covers only this round's message.
        messages.clear();
        delay->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(delay, &out);
        EXPECT_EQ(messages.shown().size(), refused ? 1 : 0) << typed;
        if (refused) {
            EXPECT_EQ(messages.last().text, "Quantity must be greater than 0.");
            EXPECT_EQ(messages.last().title, "Invalid Entry");
            EXPECT_EQ(messages.last().icon, ferrow::vbNoIcon);
        }
    }
    messages.clear();
    delay->setText("0");
    // Focus that is lost because another window became active is not treated as leaving the box,
    // so "0" raises nothing.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(delay, &away);
    EXPECT_TRUE(messages.empty()) << "switching to another window is no leaving of the box";
}

TEST_F(CompanyInfo, ClosingWithAShortDelayInTheBoxAsksNothing)
{
    frmCompanyInfo* form = openForm();
    // The main window is made active and the box is given focus, so the box really holds focus
    // (asserted) when the form is unloaded.
    QApplication::setActiveWindow(mdi);
    auto* delay = form->findChild<QLineEdit*>("txtKeyPressDelay");
    delay->setFocus();
    delay->setText("0");
    ASSERT_TRUE(delay->hasFocus());
    // The queued Discard answers the save question, so the form closes with nothing written.
    messages.answer({ferrow::vbDiscard});
    forms::unload<frmCompanyInfo>();
    flushDeletes();
    EXPECT_EQ(messages.texts(), QStringList{"Save changes to the company settings?"})
        << "the typed delay is asked about, never checked on the way out";
    EXPECT_EQ(forms::find<frmCompanyInfo>(), nullptr);
}

TEST_F(CompanyInfo, SaveOverAnotherCopysChangeWritesNothing)
{
    // The form loads this row; a second connection then changes the name and bumps RowVersion. The
    // form's save is refused as ChangedElsewhere and leaves the other copy's name in place.
    d().exec("INSERT INTO Company (Name, State, KeyPressDelay, TaxRate, FilePreviewMaxSize) VALUES (?, ?, ?, ?, ?)",
             {"Acme", "TX", 1.0, 0.0, 1000});
    frmCompanyInfo* form = openForm();
    auto other = testDb.openSecond();
    other->exec("UPDATE Company SET Name = ?, RowVersion = RowVersion + 1", {"Changed Elsewhere"});
    type(form, "txtCompany", "Mine");
    click(form, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere));
    EXPECT_EQ(d().scalar("SELECT Name FROM Company").toString(), "Changed Elsewhere");
    EXPECT_NE(forms::find<frmCompanyInfo>(), nullptr);

    // With the row deleted elsewhere the next save reports DeletedElsewhere and does not insert
    // the row again.
    other->exec("DELETE FROM Company");
    messages.clear();
    click(form, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, db::saveConflictMessage(db::SaveOutcome::DeletedElsewhere));
    EXPECT_EQ(rows(), 0);
}

TEST_F(CompanyInfo, ExitSavesNothing)
{
    // Exit on a filled but unsaved form asks the save question, and the Discard answer closes it
    // with no row written.
    frmCompanyInfo* form = openForm();
    fillRequired(form);
    messages.answer({ferrow::vbDiscard});
    click(form, "btnExit");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(forms::find<frmCompanyInfo>(), nullptr);
    EXPECT_EQ(messages.texts(), QStringList{"Save changes to the company settings?"});
}

TEST_F(CompanyInfo, SetupMenuOpensItForCompanyInfoPermission)
{
    // User id 7 links the employee row, the signed-in user and the grant. The grant comes after
    // UnlockForUser, so the right is expected to count when the menu item is clicked.
    addEmployee(7, "joe", QString("x"), 0, "User");
    modMain::SetUser(7, "joe", "User");
    registerCoreForms();
    mdi->UnlockForUser("joe");
    grant(7, "Company Info");
    click(mdi, "CompanyInfo");
    EXPECT_NE(forms::find<frmCompanyInfo>(), nullptr);
}

} // namespace
