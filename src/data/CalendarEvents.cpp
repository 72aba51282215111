/*
 * Reads, saves and deletes CalendarEvents rows, announcing each save or delete as a CalendarEvent
 * change. A save is versioned: an existing event is updated only while its RowVersion still
 * matches the one it was read with. The caller's copy is replaced by the stored one only after
 * commit.
 */
#include "data/CalendarEvents.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

namespace {
// The one table name used by the insert, update, version read and delete.
const QString kTable = QStringLiteral("CalendarEvents");
}

std::optional<CalendarEvent> readCalendarEvent(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query("SELECT ID, RowVersion, EventDateStart, EventDateEnd, Description, EnteredBy,"
                                 " EnteredDate, EditedBy, EditedDate FROM CalendarEvents WHERE ID = ?",
                                 {id});
    // An ID with no row, such as an event already deleted, gives nullopt.
    if (!q.next())
        return std::nullopt;
    CalendarEvent e;
    e.id = db::toId(q.value(0));
    e.version = q.value(1).toInt();
    e.start = db::toDateTime(q.value(2));
    e.end = db::toDateTime(q.value(3));
    e.description = db::toText(q.value(4));
    e.enteredBy = db::toText(q.value(5));
    e.enteredDate = db::toDateTime(q.value(6));
    e.editedBy = db::toText(q.value(7));
    e.editedDate = db::toDateTime(q.value(8));
    return e;
}

db::SaveOutcome writeCalendarEvent(CalendarEvent& event, const QString& user, const QDateTime& now,
                                   db::Database& database)
{
    db::Fields fields = {{"EditedBy", user}, {"EditedDate", now}, {"EventDateStart", event.start},
                         {"EventDateEnd", event.end}, {"Description", event.description}};
    db::Transaction tx(database);
    CalendarEvent stored = event;
    // ID 0 means a new event, inserted with EnteredBy and EnteredDate as well. Otherwise
    // updateRecord checks event.version, and any outcome but Saved is returned with the
    // transaction uncommitted.
    if (event.id == 0) {
        fields << qMakePair(QStringLiteral("EnteredBy"), QVariant(user))
               << qMakePair(QStringLiteral("EnteredDate"), QVariant(now));
        stored.id = db::insertRecord(database, kTable, fields);
        stored.enteredBy = user;
        stored.enteredDate = now;
    } else {
        const db::SaveOutcome outcome = db::updateRecord(database, kTable, event.id, event.version, fields);
        if (outcome != db::SaveOutcome::Saved)
            return outcome;
    }
    // The version is read back after the write so the next save of this event passes the version
    // check.
    stored.version = db::recordVersion(database, kTable, stored.id);
    // The announcement is made through the transaction, before its commit.
    announceSaved(tx, RecordKind::CalendarEvent, 0, {stored.id});
    tx.commit();
    stored.editedBy = user;
    stored.editedDate = now;
    // The caller's event is overwritten only here, after commit, so a save that returns early
    // leaves it as it was.
    event = stored;
    return db::SaveOutcome::Saved;
}

bool deleteCalendarEvent(qint64 id, db::Database& database)
{
    const bool deleted = db::deleteRecord(database, kTable, id);
    // Gone either way: a month that still shows it (another user deleted it first) drops it.
    announceDeleted(database, RecordKind::CalendarEvent, 0, {id});
    return deleted;
}

} // namespace data
