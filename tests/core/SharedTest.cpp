// The shared procedures: conversions, lookup pairs, states, select-all on focus.
#include "CoreFixture.h"
#include "core/FormHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace core_tests;

namespace {

// IsNumberText says which texts are read as a number, so a box can refuse the others.
TEST(SafeParseNumber, NeverFails)
{
    // The separators are taken from the current locale, so the cases hold whatever locale the test
    // runs under.
    const QString dp = QLocale().decimalPoint();
    const QString gs = QLocale().groupSeparator();
    // The cases show that blanks around the digits are allowed, that "1x", "nan", "inf" and blank
    // text are not numbers, and that a group separator and an exponent are accepted.
    const struct {
        QString text;
        double value;
        bool isNumber;
    } cases[] = {
        {"", 0, false},   {"abc", 0, false}, {"2" + dp + "5", 2.5, true}, {" 12 ", 12, true},
        {"-3", -3, true}, {"1x", 0, false},  {"nan", 0, false},          {"inf", 0, false},
        {"0", 0, true},   {"1e3", 1000, true}, {"1" + gs + "234", 1234, true}, {"  ", 0, false},
    };
    for (const auto& c : cases) {
        // A text that is no number parses to 0, just as "0" does, so only IsNumberText tells the
        // two apart.
        EXPECT_EQ(modMain::SafeParseNumber(c.text), c.value) << c.text.toStdString();
        EXPECT_EQ(modMain::IsNumberText(c.text), c.isNumber) << c.text.toStdString();
    }
}

// Reads as much of a number as the start of the text holds. Spaces, tabs and newlines are skipped
// even between digits (" 1 5" gives 15), &H and &O read hex and octal, d works as an exponent
// ("12d2x" gives 1200), and reading stops at the first character that cannot continue the number
// ("1.2.3" gives 1.2).
TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    const QList<QPair<QString, double>> cases = {
        {"", 0},        {"abc", 0},     {"0.5", 0.5}, {"1", 1},       {"2abc", 2},      {" 1 5", 15},
        {"\t3\n", 3},   {"1.5e1", 15},  {"-3", -3},   {"&H10", 16},   {"&O17", 15},     {"&HZ", 0},
        {".5", 0.5},    {"1.2.3", 1.2}, {"1e", 1},    {"12d2x", 1200}, {"+7", 7},       {"-", 0},
        // Too long to hold: no number, in either notation.
        {"&H" + QString(300, 'F'), 0}, {"1e999", 0},
    };
    // A value too large to hold, such as 300 hex digits or an exponent of 999, reads as 0 rather
    // than infinity.
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(modMain::LeadingNumber(text), value) << text.toStdString();
}

// Returns -1, 0 or 1 by calendar day and ignores the time, in both month/day/year and ISO form. A
// first argument that is not a date gives -1, and an empty second argument gives 1.
TEST(CompareDates, CountsCalendarDays)
{
    struct Case {
        const char* first;
        const char* second;
        int result;
    };
    for (const Case& c : {Case{"12/2/2010 8:00:00 AM", "12/2/2010 5:00:00 PM", 0},
                          Case{"12/1/2010 11:59:59 PM", "12/2/2010", -1},
                          Case{"12/3/2010", "12/2/2010 11:00 PM", 1},
                          Case{"2010-12-02 08:00:00", "12/2/2010 17:00", 0},
                          Case{"2011-01-01", "12/31/2010", 1},
                          Case{"not a date", "12/2/2010", -1},
                          Case{"12/2/2010", "", 1}})
        EXPECT_EQ(modMain::CompareDates(QString(c.first), QString(c.second)), c.result) << c.first << " vs " << c.second;
}

// Only an existing file counts: a folder, a missing path and the empty string all give false.
TEST(FileExists, OnlyFiles)
{
    // The folder and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(modMain::FileExists(dir.filePath("a.txt")));
    EXPECT_FALSE(modMain::FileExists(dir.path())) << "a folder is no file";
    EXPECT_FALSE(modMain::FileExists(dir.filePath("b.txt")));
    EXPECT_FALSE(modMain::FileExists(""));
}

// The function returns the text "0" whatever employee and time type it is given.
TEST(GetEmployeeTimeUsed, IsAlwaysZero) { EXPECT_EQ(modMain::GetEmployeeTimeUsed(12, "Vacation"), "0"); }

class Lookups : public CoreTest {};

// FillLookup keeps each row's ID beside its name, so LookupID and SelectLookupID work by ID rather
// than by row position.
TEST_F(Lookups, LookupPairKeepsIdsBesideNames)
{
    // The IDs differ from the rows' positions, so a match by index would fail.
    d().exec("INSERT INTO VehicleType (ID, Name) VALUES (?, ?), (?, ?), (?, ?)",
             {3, "Tractor", 1, "Bus", 70000, "Van"});
    QComboBox combo;
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    modMain::FillLookup(&combo, data::readLookup(d(), db::Sql("SELECT ID, Name FROM VehicleType ORDER BY Name")));
    EXPECT_EQ(combo.count(), 3);
    // Filling selects nothing and emits no change, and with nothing chosen LookupID gives 0.
    EXPECT_EQ(combo.currentIndex(), -1) << "filling chooses nothing";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(modMain::LookupID(&combo), 0);

    EXPECT_TRUE(modMain::SelectLookupID(&combo, 70000));
    EXPECT_EQ(combo.currentText(), "Van");
    EXPECT_EQ(changed.count(), 1) << "a selection in code runs the change handling";
    EXPECT_EQ(modMain::LookupID(&combo), 70000);
    // Row 0 is Bus, with ID 1, because the query sorts by name.
    combo.setCurrentIndex(0);
    EXPECT_EQ(modMain::LookupID(&combo), 1);

    // Asking for an ID that is not in the list returns false and clears the choice instead of
    // keeping the previous one.
    EXPECT_FALSE(modMain::SelectLookupID(&combo, 42));
    EXPECT_EQ(combo.currentIndex(), -1);
    // Appends a pair that the query did not return, so a stored ID missing from the table can
    // still be selected.
    modMain::AddLookupEntry(&combo, 42, "Retired type");
    EXPECT_TRUE(modMain::SelectLookupID(&combo, 42));
    EXPECT_EQ(combo.currentText(), "Retired type");

    // Only Tractor (3) and Van (70000) pass ID > 2.
    modMain::FillLookup(&combo, data::readLookup(d(), db::Sql("SELECT ID, Name FROM VehicleType WHERE ID > ? ORDER BY Name", {2})));
    EXPECT_EQ(combo.count(), 2) << "filling again clears first";

    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    // With the list sorted as Bus, Tractor and Van, rows 0 and 2 give IDs 1 and 70000, in row
    // order.
    modMain::FillLookup(&list, data::readLookup(d(), db::Sql("SELECT ID, Name FROM VehicleType ORDER BY Name")));
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    EXPECT_EQ(modMain::SelectedLookupIDs(&list), (QList<qint64>{1, 70000}));
}

// After ShareLookup, refilling the owner refills the other box as well, and the other box keeps no
// earlier choice.
TEST_F(Lookups, ListsSharingOneModelAreFilledTogether)
{
    QComboBox owner, other;
    modMain::FillLookup(&owner, {{1, "Bus"}, {2, "Van"}});
    modMain::ShareLookup(&other, &owner);
    modMain::SelectLookupID(&other, 2);
    // ID 2 is in both the old and the new list, yet the other box's choice of it is not kept.
    modMain::FillLookup(&owner, {{2, "Van"}, {3, "Tractor"}, {4, "Trailer"}});
    EXPECT_EQ(other.count(), 3);
    EXPECT_EQ(other.currentIndex(), -1) << "a new list holds no choice of the old one";
    EXPECT_TRUE(modMain::SelectLookupID(&other, 4));
    EXPECT_EQ(other.currentText(), "Trailer");
}

// connectPicker must call the load exactly once for each choice, including a choice of the entry
// already shown, even when the load runs the event loop itself.
TEST(Picker, LoadsOncePerChoiceAlsoWhenTheLoadWaitsForTheUser)
{
    QComboBox picker;
    picker.addItems({"Acme", "Bolt", "Crane"});
    picker.setCurrentIndex(0);
    QObject context;
    int loads = 0;
    // A message box during the load runs the event loop, as processEvents does here.
    ui::connectPicker(&picker, &context, [&loads] {
        ++loads;
        QCoreApplication::processEvents();
    });
    struct Case {
        const char* what;
        int choose;
    };
    for (const Case& c : {Case{"another entry", 1}, Case{"the entry already chosen", 1}, Case{"a third", 2}}) {
        SCOPED_TRACE(c.what);
        loads = 0;
        // What a user's choice signals: the change (when there is one), then the choice.
        picker.setCurrentIndex(c.choose);
        // In the second case the index does not change, so activated alone arrives, and the load
        // must still run once.
        emit picker.activated(c.choose);
        // Pending events run before the count is checked, so a load arriving late is still
        // counted, and a duplicate would show as 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(loads, 1);
    }
}

// Fills in more than 40 state codes starting with AK and leaves none chosen.
TEST_F(Lookups, StatesInOrder)
{
    QComboBox combo;
    modMain::FillStates(&combo);
    ASSERT_GT(combo.count(), 40);
    EXPECT_EQ(combo.itemText(0), "AK");
    EXPECT_EQ(combo.currentIndex(), -1);
}

// Installed on a form, the handler makes a line edit in it select its whole text on focus-in,
// replacing the cursor position set beforehand.
TEST(SelectAllOnFocus, SelectsTheWholeText)
{
    QWidget form;
    auto* box = new QLineEdit("some text", &form);
    auto* other = new QLineEdit("other", &form);
    modMain::InstallSelectAllOnFocus(&form);
    form.show();
    box->setCursorPosition(2);
    // Sending the event directly makes it arrive whether or not the window system activates the
    // form.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box, &in);
    // Any selection made after the event has been handled takes effect before the check.
    testing_support::settle();
    EXPECT_EQ(box->selectedText(), "some text");
    Q_UNUSED(other);
}

} // namespace
