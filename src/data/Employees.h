#pragma once
// Employees and their rights: the Employee row with its UserPermission rows, the lists the
// employee editor offers, who may hand out which rights, and the permission check every
// guarded command asks.
#include "data/Address.h"
#include "data/Lookup.h"
#include "db/Database.h"
#include "db/Record.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace data {

// The user type that holds every right without any UserPermission row. The comparison is
// exact: "admin" is an ordinary type name.
bool isAdminType(const QString& typeName);

// True at once for the type "Admin"; otherwise when UserPermission links the user to the
// Permission of that name. One query.
bool hasPermission(qint64 userId, const QString& userType, const QString& permissionName,
                   db::Database& database = db::current());

struct Employee {
    qint64 id = 0;
    QString firstName, middleName, lastName;
    Address address;
    QString phone1, phone2, fax, email, ssn, dln, gender;
    QDate dob;   // invalid: not known (NULL)
    QString familyInfo, medicalInfo, emergencyInfo;
    bool inactive = false;

    // Payroll
    QDate hireDate;      // invalid: NULL
    QDate releaseDate;   // invalid: not terminated (NULL)
    QString jobTitle, payType;
    std::optional<double> payRate;
    bool contractManager = false, contractSpecialist = false;
    QString workResponsibilities, specialSkills;
    qint64 vacationDays = 0, personalDays = 0, sickDays = 0;

    // Login
    qint64 userTypeId = 0;   // 0: none
    QString username;
    bool hasPassword = false;   // as loaded: a password (hash) is stored; it is never read out

    int rowVersion = -1;   // as loaded

    bool operator==(const Employee&) const = default;
};

// The employee of that ID, or nothing when there is no such row.
std::optional<Employee> loadEmployee(qint64 id, db::Database& database = db::current());

// "Last, First" of every employee, by last, first and middle name (the employee picker).
LookupList employeePicker(db::Database& database = db::current());
// The user types by name.
LookupList employeeTypes(db::Database& database = db::current());
// Every permission by name.
LookupList permissions(db::Database& database = db::current());

// An employee's permissions split in two lists, each by name. A row whose permission no
// longer exists grants nothing and is in neither list.
struct PermissionLists {
    LookupList granted;
    LookupList others;
};
PermissionLists permissionLists(qint64 employeeId, db::Database& database = db::current());

// Another employee than exceptId already uses this user name (case ignored, as the unique
// index compares); an empty name never clashes.
bool usernameTaken(const QString& username, qint64 exceptId, db::Database& database = db::current());

// --- who may grant what -------------------------------------------------------------------------

// A save of the employee editor as the privilege rules see it.
struct GrantCheck {
    qint64 editorId = 0;        // the logged-in user; his type and rights are read as they stand
    qint64 employeeId = 0;      // 0: a new employee
    QString loadedType;         // the type as loaded ("" for a new employee)
    qint64 loadedTypeId = 0;
    QString type;               // the type chosen now
    qint64 typeId = 0;
    bool loginChanged = false;  // a password typed or the user name changed
    QString username;           // the user name as it stands ("": no login)
    bool loadedInactive = false;
    bool inactive = false;      // "Inactive" as it stands
    QSet<qint64> loadedPermissions;
    LookupList permissions;     // the user's list as it stands
};

enum class GrantRefusal {
    None,
    MakeAdmin,                    // only an Admin makes an Admin
    ChangeAdminType,              // only an Admin changes an Admin's type
    ChangeAdminLogin,             // only an Admin changes an Admin's user name or password
    DeactivateAdmin,              // only an Admin makes an Admin inactive
    ActivateAdmin,                // or active again
    LoginOfMorePrivileged,        // the employee holds rights the editor lacks (names)
    DeactivateMorePrivileged,     // the same, for making him inactive (names)
    OwnType,                      // nobody changes his own type
    OwnPermissions,               // nor his own permissions
    LastAdmin,                    // the last Admin who can log in stays one, whoever saves
    GrantNotHeld,                 // the editor grants rights he lacks, also by making active
                                  // again one who holds them (names)
};

struct GrantVerdict {
    GrantRefusal refusal = GrantRefusal::None;
    QStringList names;   // the rights concerned, for the refusals that name them
};

// The first rule the save breaks, in the order they are checked. The editor is judged by his
// type and permissions as the database holds them, so a demotion elsewhere counts at his next
// save; one who can no longer log in holds no rights. Inside a transaction the Admins who can
// log in are held until it ends (see saveEmployee).
GrantVerdict checkGrant(const GrantCheck& check, db::Database& database = db::current());

// --- saving -------------------------------------------------------------------------------------

struct EmployeeSave {
    Employee employee;            // id 0: a new employee; rowVersion: the version loaded
    bool writePayroll = true;     // false: the payroll columns keep what is stored
    QString newPassword;          // empty: the stored one stays (a new employee gets none)
    QList<qint64> permissionIds;  // the user's rights; an Admin keeps none
    QString editedBy;             // who saves, and on which day
    QDate today;
    std::optional<GrantCheck> grant;   // the privilege rules the save must pass (the editor's)
};

struct EmployeeSaveResult {
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    bool usernameTaken = false;   // another copy took the name first; nothing was written
    GrantVerdict refused;         // a privilege rule refused the save; nothing was written
    qint64 id = 0;                // the employee's ID once saved
    bool saved() const
    {
        return outcome == db::SaveOutcome::Saved && !usernameTaken && refused.refusal == GrantRefusal::None;
    }
};

// Writes the employee and his permissions as one change. The privilege rules are checked in
// the same transaction, so two copies saving at once cannot each take away one of the last
// two Admins. A row changed or deleted by another copy since it was loaded is not
// overwritten, and then no permission changes either. Throws db::DbError on any other
// failure (nothing is written).
EmployeeSaveResult saveEmployee(const EmployeeSave& save, db::Database& database = db::current());

} // namespace data
