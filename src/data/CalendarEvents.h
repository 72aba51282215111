#pragma once
// Calendar events: free entries with a start and an end, belonging to no client, contract or
// employee. The calendar lists every event on each day it spans.
#include "db/Database.h"
#include "db/Record.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace data {

struct CalendarEvent {
    qint64 id = 0;             // 0 until the row is stored
    int version = -1;          // the RowVersion read or last written
    QDateTime start;
    QDateTime end;             // nothing requires it to follow the start
    QString description;
    QString enteredBy;
    QDateTime enteredDate;
    QString editedBy;
    QDateTime editedDate;

    bool operator==(const CalendarEvent&) const = default;
};

// The event of that ID, or nothing when there is none.
std::optional<CalendarEvent> readCalendarEvent(qint64 id, db::Database& database = db::current());

// Stores the event in one transaction: one without an ID is inserted (EnteredBy/EnteredDate
// set once), one with an ID updated only while its row still has the version read. EditedBy and
// EditedDate are set on every save. On success the event carries its ID, version and audit
// values; otherwise nothing was written and the event is unchanged.
db::SaveOutcome writeCalendarEvent(CalendarEvent& event, const QString& user, const QDateTime& now,
                                   db::Database& database = db::current());

// Deletes the event; false when it was already gone.
bool deleteCalendarEvent(qint64 id, db::Database& database = db::current());

} // namespace data
