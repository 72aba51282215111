#pragma once
// Employees' time: the EmployeeTime rows (hours one employee records against a time type on
// one day), the lists the time windows choose from, and the one query of worked time that the
// time navigator lists and the employee time report prints -- time entries together with the
// hours of client contacts.
#include "data/Lookup.h"
#include "db/Database.h"
#include "db/Record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace data {

// --- time entries -----------------------------------------------------------------------------

struct TimeEntry {
    qint64 id = 0;            // 0: not saved yet
    qint64 employeeId = 0;
    QDate tranDate;
    double hours = 0;         // as entered: zero and negative hours are kept
    qint64 typeId = 0;
    QString description;
    QString enteredBy, editedBy;
    QDateTime enteredDate, editedDate;
    int rowVersion = -1;      // as loaded

    bool operator==(const TimeEntry&) const = default;
};

std::optional<TimeEntry> loadTimeEntry(qint64 id, db::Database& database = db::current());

struct TimeEntrySaveResult {
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    qint64 id = 0;            // the entry's ID once saved
    int rowVersion = -1;      // its version now, for the next save of the same entry
};

// Adds the entry (no ID; entered by `user` at `now`) or changes it while it still has the
// version loaded; either way it is marked edited by `user` at `now`. One transaction.
TimeEntrySaveResult saveTimeEntry(const TimeEntry& entry, const QString& user, const QDateTime& now,
                                  db::Database& database = db::current());

// False when the entry was no longer there.
bool deleteTimeEntry(qint64 id, db::Database& database = db::current());

// --- what the time windows choose from --------------------------------------------------------

// Time types by name.
LookupList timeTypes(db::Database& database = db::current());

// An employee as the time windows list him: "Last, First", with his user name, so a window can
// choose the logged-in user.
struct EmployeeChoice {
    qint64 id = 0;
    QString name;
    QString username;
    bool inactive = false;
};

// Active employees by last name, first name and ID.
QList<EmployeeChoice> activeEmployeeChoices(db::Database& database = db::current());
// One employee, active or not; nothing when there is no such row.
std::optional<EmployeeChoice> employeeChoice(qint64 id, db::Database& database = db::current());

// The entry of the logged-in user among choices: the last whose user name equals his exactly
// (case counts), -1 when none does.
int choiceOfUser(const QList<EmployeeChoice>& choices, const QString& username);

// --- worked time: time entries and client contacts --------------------------------------------

// Which worked time is listed. A time type leaves out every client contact (they have none);
// a contract leaves out every time entry.
struct TimeFilter {
    QDate firstDay, lastDay;   // both days whole: a contact at midnight of the first day counts
    qint64 employeeId = 0;     // 0: every employee (an ID of nobody lists nothing)
    qint64 typeId = 0;         // 0: every type
    qint64 contractId = 0;     // 0: every contract
};

// The navigator lists by date, then employee; the report by employee, then date. Rows of the
// same moment come by kind ("Contract" before "Time"), then by ID.
enum class TimeOrder { ByDate, ByEmployee };

// One row per time entry and per client contact, columns:
//   TranType      "Time" or "Contract"
//   TranID        the EmployeeTime or CustomerContact ID
//   TranDate      the entry's day (at midnight) or the contact's start
//   Hours         the entry's hours, or the whole minutes from the contact's start to its end
//                 (minute marks passed, so 10:00:50 to 10:01:10 is one) divided by 60
//   EmployeeName  "Last, First" (missing when either part is missing)
//   TypeContract  the time type's name, or the client's name, " - " and the contract ID
//   Description   the entry's description, whole, or the contact's short description
//   EnteredBy, EnteredDate, EditedBy, EditedDate
//   TravelTime    0 for an entry, the contact's travel hours
db::Sql timeRowsQuery(const TimeFilter& filter, TimeOrder order, const db::Dialect& dialect);

} // namespace data
