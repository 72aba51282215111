/*
 * Two tables of stored text are run through the db helpers. Dates go through both formatDbDate and
 * toDateTime. Connection strings go through parseConnectionString, where quoted passwords must
 * come back exactly and broken ones must be refused with a message that holds no piece of them.
 */
#include "db/Values.h"

#include <gtest/gtest.h>

// The grids show stored dates through formatDbDate and the editors read them through
// toDateTime: one value must be a date in both or in neither.
TEST(Values, GridsAndEditorsReadStoredDatesAlike)
{
    // An empty shown text means neither reader may accept the value. A time without seconds is
    // shown with ":00". A trailing "." with no fraction, 30 February, hour 25 and the slash form
    // the grids themselves display are all refused.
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
        // The expected validity comes from the shown text: an empty one means toDateTime must give
        // an invalid QDateTime.
        EXPECT_EQ(db::toDateTime(v).isValid(), *c.shown != '\0') << c.stored;
    }
}

#include "db/ConnectionString.h"

// Passwords may hold ';', '"' and blanks when quoted, are kept exactly, and no message ever
// shows any part of one.
TEST(ConnectionString, PasswordsAreKeptExactlyAndNeverShown)
{
    // Inside quotes a doubled quote stands for one, so "say ""hi""" yields say "hi". An unquoted
    // value keeps its outer blanks, as " padded " shows.
    const struct {
        const char* text;
        const char* password;
    } good[] = {
        {"Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"a;b\"", "a;b"},
        {"Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"say \"\"hi\"\"\";", "say \"hi\""},
        {"Driver=PostgreSQL;Host=h;Database=d;User=u;Password= padded ", " padded "},
        {"Driver=PostgreSQL;Host=h;Database=\"my db\";User=u;Password=\" x \"", " x "},
    };
    for (const auto& c : good) {
        db::ConnectionSpec target;
        QString error;
        ASSERT_TRUE(db::parseConnectionString(c.text, target, error)) << c.text << ": " << error.toStdString();
        EXPECT_EQ(target.password.toStdString(), c.password) << c.text;
    }
    // Each text breaks a different rule: a bare ';', an unclosed quote, text after the closing
    // quote, a second Password, or an empty key. "SeCr" and "etZZ" sit on either side of the
    // break, so an echo of either half is caught.
    const char* bad[] = {
        "Driver=PostgreSQL;Host=h;Database=d;User=u;Password=SeCr;etZZ",
        "Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"SeCretZZ",
        "Driver=PostgreSQL;Host=h;Database=d;User=u;Password=\"SeCr\"etZZ",
        "Driver=PostgreSQL;Host=h;Database=d;User=u;Password=SeCretZZ;Password=SeCretZZ",
        "Driver=PostgreSQL;Host=h;Database=d;User=u;Password=SeCretZZ;=etZZ",
    };
    for (const char* text : bad) {
        db::ConnectionSpec target;
        QString error;
        EXPECT_FALSE(db::parseConnectionString(text, target, error)) << text;
        EXPECT_FALSE(error.contains("etZZ")) << error.toStdString();
        EXPECT_FALSE(error.contains("SeCr")) << error.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}
