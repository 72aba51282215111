/*
 * Reads, saves and deletes the work notes and tasks of one employee. Both kinds of save go through
 * saveOwnRow, which opens one transaction and then either changes the row under a version check in
 * updateOwnRow or inserts it with the employee and entry columns. It announces the row only when
 * the outcome is Saved, then commits. Deletes go through deleteOwnRow, which has no transaction of
 * its own and announces only a row it really removed. The fixed choice lists give the exact text
 * that taskOverdue compares against.
 */
#include "data/EmployeeNotes.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>
#include <QStringList>

namespace data {

namespace {

// The table names that the save and delete helpers use; the two list reads name their tables in
// their own SQL.
const QString kNotes = QStringLiteral("EmployeeWorkNotes");
const QString kTasks = QStringLiteral("EmployeeTask");

// Changes one of the employee's rows while it still has the version read. A row that is gone,
// or belongs to someone else, counts as deleted: it is not this employee's to change.
db::SaveOutcome updateOwnRow(db::Database& d, const QString& table, qint64 employeeId, qint64 id, int version,
                             const db::Fields& fields)
{
    // The SET parts and their values are built in the same field order, so each "?" gets its own
    // value.
    QStringList sets;
    QVariantList values;
    for (const auto& f : fields) {
        sets << f.first + " = ?";
        values << f.second;
    }
    // These follow the field values in the same order as the WHERE placeholders: ID, then
    // EmployeeID, then RowVersion.
    values << id << employeeId << version;
    // Raising RowVersion makes a second save that still holds the old version match no row.
    const int n = d.exec("UPDATE " + table + " SET " + sets.join(", ") +
                             ", RowVersion = RowVersion + 1 WHERE ID = ? AND EmployeeID = ? AND RowVersion = ?",
                         values);
    // A row counts only when all three of ID, owner and version matched.
    if (n > 0)
        return db::SaveOutcome::Saved;
    // The check runs again without the version. A row that is still there for this employee means
    // its version moved on.
    const bool stillThere = d.scalar("SELECT 1 FROM " + table + " WHERE ID = ? AND EmployeeID = ?", {id, employeeId}).isValid();
    return stillThere ? db::SaveOutcome::ChangedElsewhere : db::SaveOutcome::DeletedElsewhere;
}

// An id above 0 changes the row; any other id inserts one. The row is announced only when it was
// saved.
NoteSaveResult saveOwnRow(db::Database& d, const QString& table, RecordKind kind, qint64 employeeId, qint64 id,
                          int version, const db::Fields& fields, const QString& user, const QDateTime& now)
{
    NoteSaveResult result;
    db::Transaction tx(d);
    if (id > 0) {
        result.outcome = updateOwnRow(d, table, employeeId, id, version, fields);
        // The requested id is returned even when the update found the row changed or gone.
        result.id = id;
    } else {
        // EmployeeID comes first, then the editor's fields, then the entry columns. The entry
        // columns are written only here, never on a change.
        db::Fields all = {{"EmployeeID", employeeId}};
        all << fields << qMakePair(QString("EnteredBy"), QVariant(user)) << qMakePair(QString("EnteredDate"), QVariant(now));
        // An insert leaves outcome at its default of Saved, so every insert is announced.
        result.id = db::insertRecord(d, table, all);
    }
    // On ChangedElsewhere or DeletedElsewhere the UPDATE wrote nothing, so nothing is announced
    // and the commit has nothing to keep.
    if (result.outcome == db::SaveOutcome::Saved)
        announceSaved(tx, kind, 0, {result.id});
    tx.commit();
    return result;
}

bool deleteOwnRow(db::Database& d, const QString& table, RecordKind kind, qint64 employeeId, qint64 id)
{
    // The delete matches only when both the ID and the owner match, so another employee's row with
    // this ID stays.
    const bool deleted = d.exec("DELETE FROM " + table + " WHERE ID = ? AND EmployeeID = ?", {id, employeeId}) > 0;
    if (deleted)
        announceDeleted(d, kind, 0, {id});
    return deleted;
}

} // namespace

// The stored text must match these words exactly; taskOverdue compares against "Open" and "In
// Process".
QStringList workNoteTypes() { return {"Good", "Ok", "Bad"}; }
QStringList taskPriorities() { return {"Low", "Medium", "High"}; }
QStringList taskStatuses() { return {"Open", "In Process", "Complete", "Void"}; }

QList<WorkNote> workNotes(qint64 employeeId, db::Database& database)
{
    QList<WorkNote> notes;
    // Ties on NoteDate put the higher ID first. The columns are read by position, so the SELECT
    // order must match the indexes below.
    QSqlQuery q = database.query("SELECT ID, NoteDate, NoteType, Note, EnteredBy, EnteredDate, RowVersion "
                                 "FROM EmployeeWorkNotes WHERE EmployeeID = ? ORDER BY " +
                                     database.dialect().desc("NoteDate") + ", ID DESC",
                                 {employeeId});
    while (q.next()) {
        WorkNote n;
        n.id = db::toId(q.value(0));
        n.noteDate = db::toDate(q.value(1));
        n.noteType = db::toText(q.value(2));
        n.note = db::toText(q.value(3));
        n.enteredBy = db::toText(q.value(4));
        n.enteredDate = db::toDateTime(q.value(5));
        // The version read here is what a later saveWorkNote must still find.
        n.rowVersion = q.value(6).toInt();
        notes << n;
    }
    return notes;
}

QList<EmployeeTask> employeeTasks(qint64 employeeId, db::Database& database)
{
    QList<EmployeeTask> tasks;
    // Same positional reading as workNotes. TaskResponse is read but never written by
    // saveEmployeeTask.
    QSqlQuery q = database.query("SELECT ID, TaskDue, Priority, Status, Task, TaskResponse, EnteredBy, EnteredDate, "
                                 "RowVersion FROM EmployeeTask WHERE EmployeeID = ? ORDER BY " +
                                     database.dialect().desc("TaskDue") + ", ID DESC",
                                 {employeeId});
    while (q.next()) {
        EmployeeTask t;
        t.id = db::toId(q.value(0));
        t.taskDue = db::toDate(q.value(1));
        t.priority = db::toText(q.value(2));
        t.status = db::toText(q.value(3));
        t.task = db::toText(q.value(4));
        t.taskResponse = db::toText(q.value(5));
        t.enteredBy = db::toText(q.value(6));
        t.enteredDate = db::toDateTime(q.value(7));
        t.rowVersion = q.value(8).toInt();
        tasks << t;
    }
    return tasks;
}

// For example, a task due yesterday with status "In Process" is overdue, and so is one due today
// with status "Open". A task due today with status "Complete" is not, and a task without a due
// date never is.
bool taskOverdue(const EmployeeTask& task, const QDate& today)
{
    // The statuses compare exactly: "open" written by another program is not an open task.
    return task.taskDue.isValid() && task.taskDue <= today &&
           (task.status == QLatin1String("Open") || task.status == QLatin1String("In Process"));
}

NoteSaveResult saveWorkNote(qint64 employeeId, const WorkNote& note, const QString& user, const QDateTime& now,
                            db::Database& database)
{
    // Only NoteDate, NoteType and Note go to the row; the entry columns are added on insert alone.
    return saveOwnRow(database, kNotes, RecordKind::WorkNote, employeeId, note.id, note.rowVersion,
                      {{"NoteDate", note.noteDate}, {"NoteType", note.noteType}, {"Note", note.note}}, user, now);
}

NoteSaveResult saveEmployeeTask(qint64 employeeId, const EmployeeTask& task, const QString& user,
                                const QDateTime& now, db::Database& database)
{
    // TaskResponse is not among these fields, so a change keeps whatever response the row holds.
    return saveOwnRow(database, kTasks, RecordKind::EmployeeTask, employeeId, task.id, task.rowVersion,
                      {{"TaskDue", task.taskDue},
                       {"Priority", task.priority},
                       {"Status", task.status},
                       {"Task", task.task}},
                      user, now);
}

bool deleteWorkNote(qint64 employeeId, qint64 noteId, db::Database& database)
{
    return deleteOwnRow(database, kNotes, RecordKind::WorkNote, employeeId, noteId);
}

bool deleteEmployeeTask(qint64 employeeId, qint64 taskId, db::Database& database)
{
    return deleteOwnRow(database, kTasks, RecordKind::EmployeeTask, employeeId, taskId);
}

} // namespace data
