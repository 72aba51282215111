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
// clear-text password that matches is replaced by its hash on the way.
std::optional<LoginUser> checkLogin(const QString& userName, const QString& password,
                                    db::Database& database = db::current());

enum class LoginEvent { Login, Logoff };

// One row of the login log; userId 0 for a failed attempt.
void recordLoginEvent(qint64 userId, const QDateTime& when, LoginEvent event,
                      db::Database& database = db::current());

} // namespace data
