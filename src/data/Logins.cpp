#include "data/Logins.h"

#include "db/Password.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

std::optional<LoginUser> checkLogin(const QString& userName, const QString& password, db::Database& database)
{
    std::optional<LoginUser> user;
    bool rehash = false;
    {
        QSqlQuery q = database.query("SELECT Employee.ID, EmployeeType.Name AS UserType, Employee.Username, "
                                     "Employee.Password FROM Employee LEFT JOIN EmployeeType "
                                     "ON Employee.UserTypeID = EmployeeType.ID WHERE " +
                                         database.dialect().ci("Employee.Username") +
                                         " = ? AND Employee.Inactive <> 1 ORDER BY Employee.ID",
                                     {userName});
        while (q.next()) {
            bool needsRehash = false;
            if (db::verifyPassword(db::toText(q.value("Password")), password, &needsRehash)) {
                user = LoginUser{db::toId(q.value("ID")), db::toText(q.value("Username")),
                                 db::toText(q.value("UserType"))};
                rehash = needsRehash;
                break;
            }
        }
    }
    if (user && rehash) {
        // An older database kept the password in clear: keep only its hash from now on.
        database.exec("UPDATE Employee SET Password = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                      {db::hashPassword(password), user->id});
    }
    return user;
}

void recordLoginEvent(qint64 userId, const QDateTime& when, LoginEvent event, db::Database& database)
{
    database.exec("INSERT INTO EmployeeLoginLog (UserID, EventTime, Event) VALUES (?, ?, ?)",
                  {userId, when, QString(event == LoginEvent::Login ? "Login" : "Logoff")});
}

} // namespace data
