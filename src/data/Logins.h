#pragma once
// Logging in and out: the credential check and the login log that stands in for the
// EmployeeLogin / EmployeeLogoff procedures.
#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace data {

struct LoginUser {
    qint64 id = 0;
    QString userName;   // as stored, whatever case was typed
    QString userType;   // empty when the employee has no (known) type
};

// The active employee with that user name (case ignored) whose password matches. An older
// clear-text password that matches is replaced by its hash on the way. A name that no
// employee has costs the same work as a wrong password, so the time taken tells nothing. A
// name of blanks (or none) is refused before anything is read: an employee without a login
// holds an empty name, whatever his password.
std::optional<LoginUser> checkLogin(const QString& userName, const QString& password,
                                    db::Database& database = db::current());

enum class LoginEvent { Login, Logoff };

// What the login log keeps for a failed attempt whose name is no employee's user name, in
// place of the text typed: that may be a password typed into the wrong box.
inline const QString kUnknownLoginName = QStringLiteral("(unknown name)");

// One row of the login log, with the workstation (the computer's name) it was made at;
// userId 0 for a failed attempt; userName as typed at a login (kUnknownLoginName when it
// names no employee and the attempt failed), the stored one at a log-off.
void recordLoginEvent(qint64 userId, const QDateTime& when, LoginEvent event, const QString& userName,
                      const QString& workstation, db::Database& database = db::current());

// After repeated failed attempts for one user name at one workstation (since its last
// successful login there, within the last hour) further attempts there must wait: nothing for
// the first three, then 2, 4, 8 … seconds after the last failure, at most five minutes.
// Attempts dated after `now` do not count. Failures elsewhere never hold the name back here. Names that are no employee's count
// together, so guessing names backs off too. Returns how many seconds are left to wait at
// `now` (0: the attempt may go ahead).
int loginWaitSeconds(const QString& userName, const QString& workstation, const QDateTime& now,
                     db::Database& database = db::current());

} // namespace data
