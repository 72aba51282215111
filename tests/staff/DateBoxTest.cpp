// The date box that can be empty: its drop-down calendar, made only when first opened.
#include "platform/Services.h"
#include "staff/DateBox.h"

#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opens the box's drop-down as a click on its arrow does.
QCalendarWidget* dropDown(staff::DateBox& box)
{
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 6, box.height() / 2));
    return box.calendarWidget();
}

TEST(DateBox, TheCalendarOfAnEmptyBoxOpensOnTodaysMonthAndAFullBoxOnItsDate)
{
    const QDate today = ferrow::clock().today();
    struct Case {
        const char* what;
        QDate date;       // invalid: empty
        QDate shown;      // the month the calendar opens on
    };
    const Case cases[] = {
        {"empty", QDate(), today},
        {"a date", QDate(1980, 2, 29), QDate(1980, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        staff::DateBox box;
        box.resize(160, 24);
        box.setDateOrNull(c.date);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QCalendarWidget* calendar = dropDown(box);
        ASSERT_NE(calendar, nullptr);
        EXPECT_TRUE(calendar->isVisible());
        EXPECT_EQ(calendar->yearShown(), c.shown.year());
        EXPECT_EQ(calendar->monthShown(), c.shown.month());
        calendar->window()->hide();
        EXPECT_EQ(box.isNull(), !c.date.isValid());
    }
}

} // namespace
