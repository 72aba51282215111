/*
 * Checks one calendar event through writeCalendarEvent, readCalendarEvent and deleteCalendarEvent
 * on a test database. A first write inserts the event and assigns an id, and a second write
 * updates it while keeping who entered it and when. It then covers the outcomes when a second
 * connection has changed or deleted the row first. The same event object is reused throughout, so
 * each save works from the id and version that the previous save left in it.
 */
#include "data/CalendarEvents.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

TEST(CalendarEvents, SavedOnceUpdatedAndNeverOverAnotherCopysChange)
{
    TestDb t;
    // t2 is t1 plus 600 seconds (9:40), so the entered and edited stamps can be told apart.
    const QDateTime t1(QDate(2010, 12, 2), QTime(9, 30)), t2 = t1.addSecs(600);
    data::CalendarEvent e;
    e.start = QDateTime(QDate(2010, 12, 10), QTime(8, 0));
    e.end = QDateTime(QDate(2010, 12, 9), QTime(17, 0));   // an end before the start is kept
    e.description = "Conference";
    ASSERT_EQ(data::writeCalendarEvent(e, "anna", t1), db::SaveOutcome::Saved);
    // The first write fills e.id from the new row, and every later read and save uses that id.
    ASSERT_GT(e.id, 0);

    e.description = "Conference, day one";
    ASSERT_EQ(data::writeCalendarEvent(e, "ben", t2), db::SaveOutcome::Saved);
    const auto stored = data::readCalendarEvent(e.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->description, "Conference, day one");
    EXPECT_EQ(stored->start, e.start);
    EXPECT_EQ(stored->end, e.end);
    EXPECT_EQ(QStringList({stored->enteredBy, stored->editedBy}), QStringList({"anna", "ben"}));
    EXPECT_EQ(stored->enteredDate, t1);
    EXPECT_EQ(stored->editedDate, t2);
    // After a save, the caller's copy carries the stored version, which is what lets the next save
    // from e succeed.
    EXPECT_EQ(stored->version, e.version);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM CalendarEvents").toInt(), 1);

    // Another copy saves first: this copy's save writes nothing, and says why.
    auto second = t.openSecond();
    // Read through the second connection so theirs holds the current version; their save moves it
    // past the version e still holds.
    data::CalendarEvent theirs = *data::readCalendarEvent(e.id, *second);
    theirs.description = "Theirs";
    ASSERT_EQ(data::writeCalendarEvent(theirs, "carl", t2, *second), db::SaveOutcome::Saved);
    const data::CalendarEvent before = e;
    e.description = "Mine";
    EXPECT_EQ(data::writeCalendarEvent(e, "anna", t2), db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(e.version, before.version);
    EXPECT_EQ(data::readCalendarEvent(e.id)->description, "Theirs");

    EXPECT_TRUE(data::deleteCalendarEvent(e.id, *second));
    // The same stale copy now gets DeletedElsewhere rather than ChangedElsewhere, and the count
    // below shows nothing is inserted again.
    EXPECT_EQ(data::writeCalendarEvent(e, "anna", t2), db::SaveOutcome::DeletedElsewhere);
    EXPECT_FALSE(data::readCalendarEvent(e.id));
    EXPECT_FALSE(data::deleteCalendarEvent(e.id));
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM CalendarEvents").toInt(), 0);
}

} // namespace
