#pragma once
// An employee's own two small lists: work notes (dated, rated "Good", "Ok" or "Bad") and tasks
// (due date, priority, status). Every statement names the employee as well as the row, so a
// note or task is only ever read, changed or removed as one of the employee shown.
#include "db/Database.h"
#include "db/Record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace data {

// The fixed choices of the editors, in the order they are offered.
QStringList workNoteTypes();      // "Good", "Ok", "Bad"
QStringList taskPriorities();     // "Low", "Medium", "High"
QStringList taskStatuses();       // "Open", "In Process", "Complete", "Void"

struct WorkNote {
    qint64 id = 0;        // 0: not saved yet
    QDate noteDate;       // invalid when the row holds none
    QString noteType;
    QString note;
    QString enteredBy;
    QDateTime enteredDate;
    int rowVersion = -1;

    bool operator==(const WorkNote&) const = default;
};

struct EmployeeTask {
    qint64 id = 0;
    QDate taskDue;
    QString priority;
    QString status;
    QString task;
    QString taskResponse;   // shown, never written here
    QString enteredBy;
    QDateTime enteredDate;
    int rowVersion = -1;

    bool operator==(const EmployeeTask&) const = default;
};

// The employee's notes, newest first; tasks, latest due date first (rows without a date last).
QList<WorkNote> workNotes(qint64 employeeId, db::Database& database = db::current());
QList<EmployeeTask> employeeTasks(qint64 employeeId, db::Database& database = db::current());

// An open or started task whose due day is today or past.
bool taskOverdue(const EmployeeTask& task, const QDate& today);

struct NoteSaveResult {
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    qint64 id = 0;
};

// A note or task without an ID is added for the employee (entered by `user` at `now`);
// one with an ID is changed only while it is still the employee's and still the version read
// (date, rating and text; due date, priority, status and text -- the entry columns and the
// task's response stay). One transaction each.
NoteSaveResult saveWorkNote(qint64 employeeId, const WorkNote& note, const QString& user, const QDateTime& now,
                            db::Database& database = db::current());
NoteSaveResult saveEmployeeTask(qint64 employeeId, const EmployeeTask& task, const QString& user,
                                const QDateTime& now, db::Database& database = db::current());

// Removes the employee's note or task; false when it was no longer there.
bool deleteWorkNote(qint64 employeeId, qint64 noteId, db::Database& database = db::current());
bool deleteEmployeeTask(qint64 employeeId, qint64 taskId, db::Database& database = db::current());

} // namespace data
