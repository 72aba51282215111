// An employee's work notes and tasks: adding, changing and removing them, their order, the
// overdue rule, and that nothing reaches another employee's rows or overwrites another copy's
// change.
#include "data/EmployeeNotes.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// A fixed audit moment passed to the saves; later saves use other moments, so a changed
// EnteredDate would show.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

// Each test gets its own database with two employees, so a check can show that one employee's rows
// never reach the other's.
class EmployeeNotes : public ::testing::Test {
protected:
    TestDb t;
    // Declared after t so that t exists when the reference is bound, since members initialize in
    // declaration order.
    db::Database& d = t.db();
    qint64 ann = 0, bob = 0;

    void SetUp() override
    {
        ann = d.insert("INSERT INTO Employee (LastName, FirstName) VALUES ('Avery', 'Ann') RETURNING ID");
        bob = d.insert("INSERT INTO Employee (LastName, FirstName) VALUES ('Baker', 'Bob') RETURNING ID");
    }
    // Fills only the fields a user types; the others keep their defaults, and the saves below
    // treat such a note as new.
    data::WorkNote note(const QDate& day, const QString& type, const QString& text)
    {
        data::WorkNote n;
        n.noteDate = day;
        n.noteType = type;
        n.note = text;
        return n;
    }
    // Priority is always "High" so that a later check can show a status change leaves it alone.
    data::EmployeeTask task(const QDate& due, const QString& status, const QString& text)
    {
        data::EmployeeTask k;
        k.taskDue = due;
        k.priority = "High";
        k.status = status;
        k.task = text;
        return k;
    }
    // Keeps the order workNotes returns, so list comparisons also check that order.
    QStringList noteTexts(qint64 employee)
    {
        QStringList out;
        for (const data::WorkNote& n : data::workNotes(employee, d))
            out << n.note;
        return out;
    }
    QStringList taskTexts(qint64 employee)
    {
        QStringList out;
        for (const data::EmployeeTask& k : data::employeeTasks(employee, d))
            out << k.task;
        return out;
    }
    // Reads the row straight from the table, so audit columns the data layer does not hand back
    // can be checked; a missing row fails the expectation.
    QSqlRecord row(const QString& table, qint64 id)
    {
        QSqlQuery q = d.query("SELECT * FROM " + table + " WHERE ID = ?", {id});
        EXPECT_TRUE(q.next());
        return q.record();
    }
};

TEST_F(EmployeeNotes, NotesAreAddedChangedRemovedAndListedNewestFirst)
{
    const qint64 first = data::saveWorkNote(ann, note({2010, 11, 3}, "Good", "Kept the Acme file tidy"), "boss", kNow, d).id;
    // The apostrophe checks that text holding a quote is stored and read back unchanged.
    data::saveWorkNote(ann, note({2010, 12, 1}, "Bad", "Missed O'Brien's audit"), "boss", kNow, d);
    data::saveWorkNote(ann, note({2010, 11, 20}, "Ok", "On time"), "boss", kNow, d);
    // Bob's note is dated after all of Ann's, so if it leaked into her list it would head it.
    data::saveWorkNote(bob, note({2010, 12, 2}, "Good", "Bob's note"), "boss", kNow, d);

    // Ordered by note date, not by insertion: Dec 1, Nov 20, Nov 3.
    EXPECT_EQ(noteTexts(ann), QStringList({"Missed O'Brien's audit", "On time", "Kept the Acme file tidy"}));
    const QSqlRecord added = row("EmployeeWorkNotes", first);
    EXPECT_EQ(db::toText(added.value("EnteredBy")), "boss");
    EXPECT_EQ(db::toDateTime(added.value("EnteredDate")), kNow);

    // A change rewrites date, rating and text, and keeps who entered it.
    data::WorkNote changed = data::workNotes(ann, d).last();
    // The last entry of a newest-first list is the oldest, the Nov 3 note that was saved first.
    ASSERT_EQ(changed.id, first);
    changed.noteDate = QDate(2010, 12, 5);
    changed.noteType = "Ok";
    changed.note = "Tidy, mostly";
    // Saved by another user a day later; the checks below show that only the date, type and text
    // change.
    EXPECT_EQ(data::saveWorkNote(ann, changed, "someone else", kNow.addDays(1), d).outcome, db::SaveOutcome::Saved);
    const QSqlRecord after = row("EmployeeWorkNotes", first);
    EXPECT_EQ(db::toText(after.value("Note")), "Tidy, mostly");
    EXPECT_EQ(db::toText(after.value("NoteType")), "Ok");
    EXPECT_EQ(db::toDate(after.value("NoteDate")), QDate(2010, 12, 5));
    EXPECT_EQ(db::toText(after.value("EnteredBy")), "boss");
    EXPECT_EQ(db::toDateTime(after.value("EnteredDate")), kNow);
    // The new date, Dec 5, moves the note to the top.
    EXPECT_EQ(noteTexts(ann).first(), "Tidy, mostly");

    EXPECT_TRUE(data::deleteWorkNote(ann, first, d));
    // The row is already gone, so the second delete reports false.
    EXPECT_FALSE(data::deleteWorkNote(ann, first, d));
    EXPECT_EQ(noteTexts(ann), QStringList({"Missed O'Brien's audit", "On time"}));
    EXPECT_EQ(noteTexts(bob), QStringList({"Bob's note"}));
}

TEST_F(EmployeeNotes, TasksKeepTheirEntryAndResponseWhenChanged)
{
    data::saveEmployeeTask(ann, task({2010, 12, 1}, "Open", "File the MCS-150"), "boss", kNow, d);
    const qint64 id = data::saveEmployeeTask(ann, task({2010, 12, 9}, "Open", "Call Acme"), "boss", kNow, d).id;
    // A task with no due date; the order checked below puts it last.
    data::saveEmployeeTask(ann, task(QDate(), "Open", "Someday"), "boss", kNow, d);
    // The response is written straight to the table, because the save path never writes it.
    d.exec("UPDATE EmployeeTask SET TaskResponse = 'Called twice' WHERE ID = ?", {id});
    // Latest due date first: Dec 9, then Dec 1, then the undated task.
    EXPECT_EQ(taskTexts(ann), QStringList({"Call Acme", "File the MCS-150", "Someday"}));

    // The first task is "Call Acme", the one that was given a response.
    data::EmployeeTask k = data::employeeTasks(ann, d).first();
    EXPECT_EQ(k.taskResponse, "Called twice");
    k.status = "Complete";
    k.taskResponse = "typed over";   // never written
    ASSERT_EQ(data::saveEmployeeTask(ann, k, "other", kNow.addDays(3), d).outcome, db::SaveOutcome::Saved);
    const QSqlRecord r = row("EmployeeTask", id);
    EXPECT_EQ(db::toText(r.value("Status")), "Complete");
    // The stored response survives, although the editor's copy carried other text.
    EXPECT_EQ(db::toText(r.value("TaskResponse")), "Called twice");
    EXPECT_EQ(db::toText(r.value("EnteredBy")), "boss");
    EXPECT_EQ(db::toDateTime(r.value("EnteredDate")), kNow);
    EXPECT_EQ(db::toText(r.value("Priority")), "High");

    // A new task gets the column's default response.
    const qint64 fresh = data::saveEmployeeTask(bob, task({2010, 12, 9}, "Void", "x"), "boss", kNow, d).id;
    EXPECT_EQ(db::toText(row("EmployeeTask", fresh).value("TaskResponse")), "");
    EXPECT_TRUE(data::deleteEmployeeTask(ann, id, d));
    EXPECT_EQ(taskTexts(ann), QStringList({"File the MCS-150", "Someday"}));
}

TEST_F(EmployeeNotes, OverdueIsAnOpenOrStartedTaskDueTodayOrEarlier)
{
    // The day is passed in, so the rule does not depend on the clock.
    const QDate today(2010, 12, 2);
    struct Case {
        QDate due;
        const char* status;
        bool overdue;
    } cases[] = {
        {today, "Open", true},
        {today, "In Process", true},
        {today.addDays(-30), "Open", true},
        {today, "Complete", false},
        {today, "Void", false},
        {today.addDays(1), "Open", false},
        {today, "open", false},   // the statuses compare exactly
        {QDate(), "Open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + (" " + c.due.toString(Qt::ISODate)).toStdString());
        // taskOverdue reads only the task and the given day; no database is involved.
        EXPECT_EQ(data::taskOverdue(task(c.due, c.status, "t"), today), c.overdue);
    }
}

TEST_F(EmployeeNotes, ASaveNeverReachesAnotherEmployeesRowOrAnotherCopysChange)
{
    const qint64 bobs = data::saveWorkNote(bob, note({2010, 12, 1}, "Good", "Bob's"), "boss", kNow, d).id;
    const qint64 bobsTask = data::saveEmployeeTask(bob, task({2010, 12, 1}, "Open", "Bob's task"), "boss", kNow, d).id;

    // Ann's editor holding the ID of Bob's note (or task) changes and removes nothing.
    data::WorkNote n = data::workNotes(bob, d).first();
    n.note = "overwritten";
    // The note's ID belongs to Bob, so for Ann the row counts as gone and nothing is written.
    EXPECT_EQ(data::saveWorkNote(ann, n, "boss", kNow, d).outcome, db::SaveOutcome::DeletedElsewhere);
    data::EmployeeTask k = data::employeeTasks(bob, d).first();
    k.task = "overwritten";
    EXPECT_EQ(data::saveEmployeeTask(ann, k, "boss", kNow, d).outcome, db::SaveOutcome::DeletedElsewhere);
    // Deleting with Ann as the owner finds no row of hers, so it reports false.
    EXPECT_FALSE(data::deleteWorkNote(ann, bobs, d));
    EXPECT_FALSE(data::deleteEmployeeTask(ann, bobsTask, d));
    EXPECT_EQ(noteTexts(bob), QStringList({"Bob's"}));
    EXPECT_EQ(taskTexts(bob), QStringList({"Bob's task"}));

    // Two copies change the same note: the second writes nothing.
    data::WorkNote mine = data::workNotes(bob, d).first(), theirs = mine;
    // mine and theirs start as copies of the same loaded note, holding the same version.
    theirs.note = "theirs";
    ASSERT_EQ(data::saveWorkNote(bob, theirs, "them", kNow, d).outcome, db::SaveOutcome::Saved);
    mine.note = "mine";
    // The save of theirs moved the stored version past the one mine holds.
    EXPECT_EQ(data::saveWorkNote(bob, mine, "me", kNow, d).outcome, db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(noteTexts(bob), QStringList({"theirs"}));
    data::deleteWorkNote(bob, bobs, d);
    // Once the row is deleted, the stale copy is not written back as a new row.
    EXPECT_EQ(data::saveWorkNote(bob, mine, "me", kNow, d).outcome, db::SaveOutcome::DeletedElsewhere);
    EXPECT_TRUE(noteTexts(bob).isEmpty());
}

} // namespace
