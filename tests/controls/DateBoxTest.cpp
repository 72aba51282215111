// The date box as a user types into it: digits count from the first click, "/" moves on once,
// and Delete empties a box whose date may be missing; and the keys it shares with the time box:
// Tab leaves at once, the arrows and the separator move between the parts.
#include "controls/DateBox.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Clicks into the box's text just after the character at `at` (0: the month of "1/5/2010").
void clickAt(ferrow::DateBox& box, int at)
{
    // The ASSERT_NE below returns only from this helper, so a box without a line edit skips the
    // click but lets the test go on to fail at its own checks.
    auto* edit = box.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The width of the text before `at`, plus 4 pixels, lands the click inside the character at
    // `at`. For "1/5/2010", at 2 measures "1/" and lands on the day "5", and at 4 measures "1/5/"
    // and lands on the year.
    const int x = edit->fontMetrics().horizontalAdvance(edit->text().left(at)) + 4;
    // Half the edit's height puts the click on the line of text.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
}

// Each case gives the date shown, where the click lands and what is typed. In "a month that moves
// on by itself", "3" can take no second digit, so the month moves on by itself; the "/" after it
// must not skip past the day, or 15 would go into the year.
TEST(DateBox, TypedDigitsCountFromTheFirstClick)
{
    const struct {
        const char* what;
        QDate shown;   // invalid: the box is empty
        int clickAt;
        const char* typed;
        QDate result;
    } cases[] = {
        {"the day clicked is replaced", QDate(2010, 1, 5), 2, "7", QDate(2010, 1, 7)},
        {"the year clicked is replaced", QDate(2010, 1, 5), 4, "2012", QDate(2012, 1, 5)},
        {"a whole date from the month", QDate(2010, 1, 5), 0, "11/30/2011", QDate(2011, 11, 30)},
        {"a month that moves on by itself", QDate(2010, 1, 5), 0, "3/15/2011", QDate(2011, 3, 15)},
        {"an empty box, a whole date", QDate(), 0, "3/15/2011", QDate(2011, 3, 15)},
        {"an empty box, short parts", QDate(), 0, "1/5/2011", QDate(2011, 1, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ferrow::DateBox box;
        // An invalid QDate leaves the box empty, so the last two cases type into nothing.
        box.setDateOrNull(c.shown);
        // A fixed size leaves room for the whole date, so the pixel positions clickAt works out
        // fall on the text.
        box.resize(160, 26);
        box.show();
        testing_support::settle();
        // clickAt measures the shown text and the edit's height, so the box has to be on screen
        // before this.
        clickAt(box, c.clickAt);
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        // An empty result compares as an invalid QDate.
        EXPECT_EQ(box.dateOrNull(), c.result);
    }
}

TEST(DateBox, DeleteEmptiesABoxWhoseDateMayBeMissing)
{
    ferrow::DateBox box;
    box.setDate(QDate(2010, 1, 5));
    box.show();
    testing_support::settle();
    // The click lands on the day, yet Delete is expected to empty the whole box, not just that
    // part.
    clickAt(box, 2);
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(box.dateOrNull().isValid());

    // One that must hold a date keeps it.
    ferrow::DateBox always;
    // Nullable is turned off before the date is set.
    always.setNullable(false);
    always.setDate(QDate(2010, 1, 5));
    always.show();
    testing_support::settle();
    // This box gets Delete without a click first.
    QTest::keyClick(&always, Qt::Key_Delete);
    EXPECT_FALSE(always.isNull());
}

// A box between two text boxes, in a window that has the keyboard.
struct Row {
    // The window is declared first, so it exists when `before` and `after` are created as its
    // children in declaration order; it deletes all three.
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QDateTimeEdit* box;
    QLineEdit* after = new QLineEdit(&window);

    explicit Row(QDateTimeEdit* b) : box(b)
    {
        // dateBox and the cases make boxes with no parent; reparenting them gives the window
        // ownership.
        box->setParent(&window);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(box), static_cast<QWidget*>(after)})
            layout->addWidget(w);
        // With this order, one Tab from `before` enters the box and the next one should leave it
        // for `after`.
        QWidget::setTabOrder(before, box);
        QWidget::setTabOrder(box, after);
        window.show();
        // Keys sent to the focus widget only reach these boxes once the window is active.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus starts before the box, so the first Tab is what enters it.
        before->setFocus(Qt::OtherFocusReason);
    }
    // Presses a key where the focus is, as the keyboard does.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Sending to whatever has focus, not to a chosen widget, lets a key that moves the focus
        // send the next key somewhere else.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
};

ferrow::DateBox* dateBox(const QDate& shown)
{
    auto* box = new ferrow::DateBox;
    box->setDateOrNull(shown);
    return box;
}

TEST(DateBox, TabAndShiftTabLeaveTheBoxAtOnce)
{
    const struct {
        const char* what;
        std::function<QDateTimeEdit*()> make;
    } cases[] = {
        {"an empty date", [] { return dateBox(QDate()); }},
        {"a date", [] { return dateBox(QDate(2010, 1, 5)); }},
        {"a date that may not be empty", [] {
             auto* box = dateBox(QDate(2010, 1, 5));
             box->setNullable(false);
             return box;
         }},
        {"a time", [] { return new ferrow::TimeBox; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Traced: Tab goes from `before` into the box, a second Tab goes to `after`, Shift+Tab
        // comes back into the box, and a second Shift+Tab goes to `before`, with no stops at the
        // parts.
        Row row(c.make());
        // Kept so the box can be shown unchanged after the letters typed elsewhere.
        const QDateTime shown = row.box->dateTime();
        Row::press(Qt::Key_Tab);
        EXPECT_TRUE(row.box->hasFocus());
        Row::press(Qt::Key_Tab);
        EXPECT_TRUE(row.after->hasFocus());
        Row::press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(row.box->hasFocus());
        Row::press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(row.before->hasFocus());
        // Letters typed after leaving go where the focus went, not into the box.
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        // `before` starts empty, so "ab" is exactly the two letters typed.
        EXPECT_EQ(row.before->text(), "ab");
        EXPECT_EQ(row.box->dateTime(), shown);
    }
}

TEST(DateBox, KeysMoveBetweenTheParts)
{
    using S = QDateTimeEdit::Section;
    const struct {
        const char* what;
        QDate shown;   // invalid: the box is empty
        Qt::KeyboardModifiers entry;   // how the box was reached: Tab, or Shift+Tab from after it
        std::vector<Qt::Key> keys;
        const char* typed;
        S part;        // where the keys and the typing leave the box
        QDate result;
    } cases[] = {
        {"Tab selects the month", QDate(2010, 1, 5), {}, {}, "", S::MonthSection, QDate(2010, 1, 5)},
        {"Shift+Tab selects the month too", QDate(2010, 1, 5), Qt::ShiftModifier, {}, "", S::MonthSection,
         QDate(2010, 1, 5)},
        {"Right to the day", QDate(2010, 1, 5), {}, {Qt::Key_Right}, "2", S::DaySection, QDate(2010, 1, 2)},
        {"Right stops at the year", QDate(2010, 1, 5), {}, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, "2012",
         S::YearSection, QDate(2012, 1, 5)},
        {"Left back to the month", QDate(2010, 1, 5), {}, {Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}, "3",
         S::DaySection, QDate(2010, 3, 5)},
        {"Up steps the part shown", QDate(2010, 1, 5), {}, {Qt::Key_Right, Qt::Key_Up}, "", S::DaySection,
         QDate(2010, 1, 6)},
        {"the separator moves on", QDate(2010, 1, 5), {}, {}, "11/30/2011", S::YearSection, QDate(2011, 11, 30)},
        {"a whole date after Shift+Tab", QDate(2010, 1, 5), Qt::ShiftModifier, {}, "3/15/2011", S::YearSection,
         QDate(2011, 3, 15)},
        {"a date typed into an empty box", QDate(), {}, {}, "3/15/2011", S::YearSection, QDate(2011, 3, 15)},
        {"arrows leave an empty box empty", QDate(), {}, {Qt::Key_Right, Qt::Key_Left}, "", S::MonthSection,
         QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Row row(dateBox(c.shown));
        // To enter with Shift+Tab, the focus first moves to `after`, the widget that follows the
        // box.
        if (c.entry & Qt::ShiftModifier) {
            row.after->setFocus(Qt::OtherFocusReason);
            Row::press(Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            Row::press(Qt::Key_Tab);
        }
        // Without focus in the box, the keys below would go elsewhere, so this case stops here.
        ASSERT_TRUE(row.box->hasFocus());
        for (Qt::Key k : c.keys)
            Row::press(k);
        QTest::keyClicks(row.box, QString::fromLatin1(c.typed));
        auto* box = static_cast<ferrow::DateBox*>(row.box);
        EXPECT_EQ(box->dateOrNull(), c.result);
        // An empty box's part is not checked, so the "arrows leave an empty box empty" case checks
        // only its date. Traced, "Left back to the month": Right goes to the day, Left goes to the
        // month and the second Left stays there; "3" replaces the month and moves on to the day.
        if (!box->isNull())
            EXPECT_EQ(box->currentSection(), c.part);
        // Arrows and typing must keep the focus in the box, unlike Tab.
        EXPECT_TRUE(box->hasFocus());
    }
}

TEST(DateBox, TheTimeBoxMovesBetweenItsParts)
{
    Row row(new ferrow::TimeBox);
    auto* box = static_cast<QTimeEdit*>(row.box);
    box->setDisplayFormat("hh:mm AP");
    box->setTime(QTime(8, 0));
    // Tab selects the hour; "9" fills it, ":" moves on, and "45" fills the minute.
    Row::press(Qt::Key_Tab);
    QTest::keyClicks(box, "9:45");
    EXPECT_EQ(box->time(), QTime(9, 45));
    // Landing on the minute shows that the second minute digit already moved on to the AM/PM part.
    Row::press(Qt::Key_Left);
    EXPECT_EQ(box->currentSection(), QDateTimeEdit::MinuteSection);
    Row::press(Qt::Key_Right);
    QTest::keyClicks(box, "PM");
    // The time was 8:00, an AM time, so typing "PM" adds twelve hours: 9:45 becomes 21:45.
    EXPECT_EQ(box->time(), QTime(21, 45));
}

} // namespace
