#include "data/Logins.h"

#include "data/Changes.h"
#include "db/Password.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

namespace {

// A hash no password matches, verified when the name is unknown so that an unknown name
// takes as long as a known one.
const QString& dummyHash()
{
    static const QString hash = db::hashPassword(QStringLiteral("no employee has this password \x01"));
    return hash;
}

// No one logs in under a name of nothing but blanks: employees without a login hold an empty
// one, and clearing it is how a login is taken away.
bool isBlankName(const QString& name) { return name.trimmed().isEmpty(); }

// The name a login attempt is kept and counted under: as typed when it is an employee's user
// name, else the one name every unknown one shares.
QString loggedName(db::Database& database, const QString& typed)
{
    if (isBlankName(typed))
        return kUnknownLoginName;
    const bool known = database
                           .scalar("SELECT 1 FROM Employee WHERE " + database.dialect().ci("Username") +
                                       " = ? AND Username <> '' LIMIT 1",
                                   {typed})
                           .isValid();
    return known ? typed : kUnknownLoginName;
}

} // namespace

std::optional<LoginUser> checkLogin(const QString& userName, const QString& password, db::Database& database)
{
    std::optional<LoginUser> user;
    if (isBlankName(userName))
        return user;   // never an employee's login, whatever rows hold an empty name
    bool rehash = false;
    bool anyRow = false;
    {
        QSqlQuery q = database.query("SELECT Employee.ID, EmployeeType.Name AS UserType, Employee.Username, "
                                     "Employee.Password FROM Employee LEFT JOIN EmployeeType "
                                     "ON Employee.UserTypeID = EmployeeType.ID WHERE " +
                                         database.dialect().ci("Employee.Username") +
                                         " = ? AND Employee.Inactive <> 1 ORDER BY Employee.ID",
                                     {userName});
        while (q.next()) {
            // A name that compares equal to an empty one (PostgreSQL's collation ignores
            // invisible characters) still finds only an employee without a login.
            if (isBlankName(db::toText(q.value("Username"))))
                continue;
            anyRow = true;
            bool needsRehash = false;
            if (db::verifyPassword(db::toText(q.value("Password")), password, &needsRehash)) {
                user = LoginUser{db::toId(q.value("ID")), db::toText(q.value("Username")),
                                 db::toText(q.value("UserType"))};
                rehash = needsRehash;
                break;
            }
        }
    }
    if (!anyRow)
        db::verifyPassword(dummyHash(), password);
    if (user && rehash) {
        // An older database kept the password in clear: keep only its hash from now on.
        database.exec("UPDATE Employee SET Password = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                      {db::hashPassword(password), user->id});
        announceSaved(database, RecordKind::Employee, 0, {user->id});
    }
    return user;
}

void recordLoginEvent(qint64 userId, const QDateTime& when, LoginEvent event, const QString& userName,
                      const QString& workstation, db::Database& database)
{
    const bool failed = event == LoginEvent::Login && userId == 0;
    const QString name = failed ? loggedName(database, userName) : userName;
    database.exec("INSERT INTO EmployeeLoginLog (UserID, EventTime, Event, UserName, Workstation) VALUES (?, ?, ?, ?, ?)",
                  {userId, when, QString(event == LoginEvent::Login ? "Login" : "Logoff"),
                   name.isEmpty() ? QVariant() : QVariant(name), workstation});
}

int loginWaitSeconds(const QString& userName, const QString& workstation, const QDateTime& now,
                     db::Database& database)
{
    const QString name = loggedName(database, userName);
    // Attempts dated after now (a clock that ran ahead and was set back, rows written by hand)
    // count not at all: counted, they would hold the name for as long as their dates stay ahead,
    // and a successful one would wipe the failures before it.
    const QString attempts = "Event = 'Login' AND Workstation = ? AND " + database.dialect().ci("UserName") +
                             " = ? AND EventTime <= ?";
    // Failures at this workstation since the name's last successful login there, within the
    // last hour.
    QSqlQuery q = database.query(
        "SELECT COUNT(*), MAX(EventTime) FROM EmployeeLoginLog WHERE UserID = 0 AND " + attempts +
            " AND EventTime > ? AND EventTime > COALESCE((SELECT MAX(EventTime) FROM EmployeeLoginLog"
            " WHERE UserID <> 0 AND " + attempts + "), ?)",
        {workstation, name, now, now.addSecs(-3600), workstation, name, now, now.addSecs(-3600)});
    if (!q.next())
        return 0;
    const int failures = q.value(0).toInt();
    if (failures < 3)
        return 0;
    const int wait = failures - 3 >= 8 ? 300 : qMin(300, 2 << (failures - 3));
    const QDateTime last = db::toDateTime(q.value(1));
    const qint64 waited = last.isValid() ? qMax<qint64>(0, last.secsTo(now)) : wait;
    return waited >= wait ? 0 : int(wait - waited);
}

} // namespace data
