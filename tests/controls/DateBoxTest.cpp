// The date box as a user types into it: digits count from the first click, "/" moves on once,
// and Delete empties a box whose date may be missing.
#include "controls/DateBox.h"
#include "support/Widgets.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clicks into the box's text just after the character at `at` (0: the month of "1/5/2010").
void clickAt(ferrow::DateBox& box, int at)
{
    auto* edit = box.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    const int x = edit->fontMetrics().horizontalAdvance(edit->text().left(at)) + 4;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
}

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
        box.setDateOrNull(c.shown);
        box.resize(160, 26);
        box.show();
        testing_support::settle();
        clickAt(box, c.clickAt);
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.dateOrNull(), c.result);
    }
}

TEST(DateBox, DeleteEmptiesABoxWhoseDateMayBeMissing)
{
    ferrow::DateBox box;
    box.setDate(QDate(2010, 1, 5));
    box.show();
    testing_support::settle();
    clickAt(box, 2);
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(box.dateOrNull().isValid());

    // One that must hold a date keeps it.
    ferrow::DateBox always;
    always.setNullable(false);
    always.setDate(QDate(2010, 1, 5));
    always.show();
    testing_support::settle();
    QTest::keyClick(&always, Qt::Key_Delete);
    EXPECT_FALSE(always.isNull());
}

} // namespace
