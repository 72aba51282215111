#include "db/Values.h"

#include <gtest/gtest.h>

// The grids show stored dates through formatDbDate and the editors read them through
// toDateTime: one value must be a date in both or in neither.
TEST(Values, GridsAndEditorsReadStoredDatesAlike)
{
    const struct {
        const char* stored;
        const char* shown;   // empty: no date
    } cases[] = {
        {"2010-12-02", "12/2/2010"},
        {"2010-12-02 15:04:01", "12/2/2010 3:04:01 PM"},
        {"2010-12-02T15:04:01.5", "12/2/2010 3:04:01 PM"},
        {"2010-12-02 15:04", "12/2/2010 3:04:00 PM"},
        {"2010-12-02T15:04:01.", ""},
        {"2010-12-02 15:04:01.x", ""},
        {"2010-02-30", ""},
        {"2010-12-02 25:00:00", ""},
        {"12/2/2010", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QVariant v(QString::fromLatin1(c.stored));
        EXPECT_EQ(db::formatDbDate(v).toStdString(), c.shown) << c.stored;
        EXPECT_EQ(db::toDateTime(v).isValid(), *c.shown != '\0') << c.stored;
    }
}
