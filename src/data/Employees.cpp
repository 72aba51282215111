#include "data/Employees.h"

#include "data/Changes.h"
#include "db/BoundLists.h"
#include "db/Record.h"
#include "db/Password.h"
#include "db/Values.h"

#include <QSqlQuery>
#include <QStringList>

namespace data {

namespace {

// Who can log in, as the login sees it: active, with a user name and a password. `alias` names
// the Employee row.
QString canLogIn(const QString& alias)
{
    return alias + ".Inactive <> 1 AND TRIM(" + alias + ".Username) <> '' AND " + alias + ".Password <> ''";
}

// The editor, bound after it, holds a right of the name P.Name: as he stands now, not as he
// logged in. One who can no longer log in (made inactive or his user name cleared at another
// workstation) holds none.
QString editorHolds()
{
    return "EXISTS (SELECT 1 FROM UserPermission EUP JOIN Permission EP ON EP.ID = EUP.PermissionID "
           "JOIN Employee EE ON EE.ID = EUP.UserID WHERE EUP.UserID = ? AND EP.Name = P.Name AND " +
           canLogIn("EE") + ")";
}

// The editor's type as it stands now; empty when he can no longer log in.
QString editorTypeNow(db::Database& d, qint64 editorId)
{
    return db::toText(d.scalar("SELECT ET.Name FROM Employee E JOIN EmployeeType ET ON ET.ID = E.UserTypeID "
                               "WHERE E.ID = ? AND " + canLogIn("E"),
                               {editorId}));
}

// The names of the employee's permissions that the editor does not hold himself.
QStringList permissionsBeyond(db::Database& d, qint64 employeeId, qint64 editorId)
{
    QStringList names;
    QSqlQuery q = d.query("SELECT P.Name FROM UserPermission UP JOIN Permission P ON P.ID = UP.PermissionID "
                          "WHERE UP.UserID = ? AND NOT " + editorHolds() + " ORDER BY P.Name",
                          {employeeId, editorId});
    while (q.next())
        names << db::toText(q.value(0));
    return names;
}

// Of the listed permissions, those the editor lacks, in list order: the ones the employee did
// not hold before, or every one when the save makes him active again (his rights come back
// with his login).
QStringList grantsNotHeld(db::Database& d, const GrantCheck& c, bool activates)
{
    LookupList added;
    QVariantList ids;
    for (const LookupItem& p : c.permissions)
        if (activates || !c.loadedPermissions.contains(p.id)) {
            added << p;
            ids << p.id;
        }
    if (added.isEmpty())
        return {};
    ids << c.editorId;
    QSet<qint64> lacking;
    QSqlQuery q = d.query("SELECT P.ID FROM Permission P WHERE P.ID IN (" +
                              db::repeatedRows(QStringLiteral("?"), added.size()) + ") AND NOT " + editorHolds(),
                          ids);
    while (q.next())
        lacking.insert(db::toId(q.value(0)));
    QStringList names;
    for (const LookupItem& p : added)
        if (lacking.contains(p.id))
            names << p.name;
    return names;
}

// The Admins who can log in, by ID. Inside a change's transaction their rows stay held until it
// ends: a second copy taking away another Admin at the same time waits here, then counts what
// the first one left.
QList<qint64> adminsWhoCanLogIn(db::Database& d)
{
    QList<qint64> ids;
    QSqlQuery q = d.query("SELECT E.ID FROM Employee E WHERE E.UserTypeID IN (SELECT ID FROM EmployeeType WHERE Name = ?) "
                          "AND " + canLogIn("E") + " ORDER BY E.ID" + d.dialect().forUpdate(),
                          {QStringLiteral("Admin")});
    while (q.next())
        ids << db::toId(q.value(0));
    return ids;
}

// The save would leave no Admin who can log in: nobody could manage the users any more.
bool takesAwayTheLastAdmin(db::Database& d, const GrantCheck& c)
{
    if (c.employeeId == 0 || !isAdminType(c.loadedType))
        return false;
    if (isAdminType(c.type) && !c.inactive && !c.username.isEmpty())
        return false;
    const QList<qint64> admins = adminsWhoCanLogIn(d);
    return admins == QList<qint64>{c.employeeId};
}

QSet<qint64> idsOf(const LookupList& items)
{
    QSet<qint64> ids;
    for (const LookupItem& i : items)
        ids.insert(i.id);
    return ids;
}

db::Fields employeeFields(const EmployeeSave& s)
{
    const Employee& e = s.employee;
    db::Fields f = {
        {"EditedDate", s.today},
        {"EditedBy", s.editedBy},
        {"FirstName", e.firstName},
        {"MiddleName", e.middleName},
        {"LastName", e.lastName},
        {"Phone1", e.phone1},
        {"Phone2", e.phone2},
        {"Fax", e.fax},
        {"Email", e.email},
        {"SSN", e.ssn},
        {"DLN", e.dln},
        {"Gender", e.gender},
        {"DOB", e.dob},
        {"FamilyInfo", e.familyInfo},
        {"MedicalInfo", e.medicalInfo},
        {"EmergencyInfo", e.emergencyInfo},
        {"Inactive", e.inactive},
    };
    if (s.writePayroll) {
        f << qMakePair(QString("HireDate"), QVariant(e.hireDate))
          << qMakePair(QString("ReleaseDate"), QVariant(e.releaseDate))
          << qMakePair(QString("JobTitle"), QVariant(e.jobTitle))
          << qMakePair(QString("PayType"), QVariant(e.payType))
          << qMakePair(QString("PayRate"), e.payRate ? QVariant(*e.payRate) : QVariant())
          << qMakePair(QString("WorkResponsibilities"), QVariant(e.workResponsibilities))
          << qMakePair(QString("ContractManager"), QVariant(e.contractManager))
          << qMakePair(QString("ContractSpecialist"), QVariant(e.contractSpecialist))
          << qMakePair(QString("SpecialSkills"), QVariant(e.specialSkills));
    }
    f << qMakePair(QString("UserTypeID"), QVariant(e.userTypeId)) << qMakePair(QString("Username"), QVariant(e.username));
    if (!s.newPassword.isEmpty())
        f << qMakePair(QString("Password"), QVariant(db::hashPassword(s.newPassword)));
    appendAddressFields(f, e.address);
    return f;
}

} // namespace

bool isAdminType(const QString& typeName) { return typeName == QLatin1String("Admin"); }

bool hasPermission(qint64 userId, const QString& userType, const QString& permissionName, db::Database& database)
{
    if (isAdminType(userType))
        return true;
    return database
        .scalar("SELECT 1 FROM UserPermission UP JOIN Permission P ON P.ID = UP.PermissionID "
                "WHERE UP.UserID = ? AND P.Name = ? LIMIT 1",
                {userId, permissionName})
        .isValid();
}

std::optional<Employee> loadEmployee(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query("SELECT * FROM Employee WHERE ID = ?", {id});
    if (!q.next())
        return std::nullopt;
    auto text = [&q](const char* col) { return db::toText(q.value(col)); };
    Employee e;
    e.id = id;
    e.firstName = text("FirstName");
    e.middleName = text("MiddleName");
    e.lastName = text("LastName");
    e.address = readAddress(q.record());
    e.phone1 = text("Phone1");
    e.phone2 = text("Phone2");
    e.fax = text("Fax");
    e.email = text("Email");
    e.ssn = text("SSN");
    e.dln = text("DLN");
    e.gender = text("Gender");
    e.dob = db::toDate(q.value("DOB"));
    e.familyInfo = text("FamilyInfo");
    e.medicalInfo = text("MedicalInfo");
    e.emergencyInfo = text("EmergencyInfo");
    e.inactive = db::toBit(q.value("Inactive"));
    e.hireDate = db::toDate(q.value("HireDate"));
    e.releaseDate = db::toDate(q.value("ReleaseDate"));
    e.jobTitle = text("JobTitle");
    e.payType = text("PayType");
    const QVariant rate = q.value("PayRate");
    if (!rate.isNull())
        e.payRate = db::toDouble(rate);
    e.contractManager = db::toBit(q.value("ContractManager"));
    e.contractSpecialist = db::toBit(q.value("ContractSpecialist"));
    e.workResponsibilities = text("WorkResponsibilities");
    e.specialSkills = text("SpecialSkills");
    e.vacationDays = db::toId(q.value("VacationDays"));
    e.personalDays = db::toId(q.value("PersonalDays"));
    e.sickDays = db::toId(q.value("SickDays"));
    e.userTypeId = db::toId(q.value("UserTypeID"));
    e.username = text("Username");
    e.hasPassword = !text("Password").isEmpty();
    e.rowVersion = q.value("RowVersion").toInt();
    return e;
}

LookupList employeePicker(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database, db::Sql("SELECT ID, COALESCE(LastName, '') || ', ' || COALESCE(FirstName, '') "
                                        "FROM Employee ORDER BY " +
                                        d.ci("LastName") + ", " + d.ci("FirstName") + ", " + d.ci("MiddleName") +
                                        ", ID"));
}

LookupList employeeTypes(db::Database& database)
{
    return readLookup(database, db::Sql("SELECT ID, Name FROM EmployeeType ORDER BY " + database.dialect().ci("Name")));
}

LookupList permissions(db::Database& database)
{
    return readLookup(database, db::Sql("SELECT ID, Name FROM Permission ORDER BY " + database.dialect().ci("Name")));
}

PermissionLists permissionLists(qint64 employeeId, db::Database& database)
{
    PermissionLists lists;
    QSqlQuery q = database.query("SELECT P.ID, P.Name, CASE WHEN EXISTS (SELECT 1 FROM UserPermission UP "
                                 "WHERE UP.UserID = ? AND UP.PermissionID = P.ID) THEN 1 ELSE 0 END "
                                 "FROM Permission P ORDER BY " +
                                     database.dialect().ci("P.Name"),
                                 {employeeId});
    while (q.next()) {
        const LookupItem item{db::toId(q.value(0)), db::toText(q.value(1))};
        (db::toBit(q.value(2)) ? lists.granted : lists.others).append(item);
    }
    return lists;
}

bool usernameTaken(const QString& username, qint64 exceptId, db::Database& database)
{
    if (username.isEmpty())
        return false;
    // lower() on both sides matches the unique index, which compares lower-cased names.
    return database
               .scalar("SELECT COUNT(*) FROM Employee WHERE lower(Username) = lower(?) AND ID <> ?",
                       {username, exceptId})
               .toInt() > 0;
}

GrantVerdict checkGrant(const GrantCheck& c, db::Database& database)
{
    // The editor as he stands now: an Admin demoted (or shut out) at another workstation while
    // logged in here grants no more than he holds at this save.
    const bool editorIsAdmin = isAdminType(editorTypeNow(database, c.editorId));
    const bool wasAdmin = isAdminType(c.loadedType);
    const bool becomesAdmin = isAdminType(c.type);
    const bool activates = c.loadedInactive && !c.inactive;
    if (!editorIsAdmin) {
        if (becomesAdmin && !wasAdmin)
            return {GrantRefusal::MakeAdmin, {}};
        if (wasAdmin && !becomesAdmin)
            return {GrantRefusal::ChangeAdminType, {}};
        // Taking over an Admin's login would give every right as surely as the type would.
        if (wasAdmin && c.loginChanged)
            return {GrantRefusal::ChangeAdminLogin, {}};
        // Making an Admin inactive shuts out the one who manages the users, as surely as
        // taking his type.
        const bool deactivates = c.inactive && !c.loadedInactive;
        if (wasAdmin && deactivates)
            return {GrantRefusal::DeactivateAdmin, {}};
        // Making him active again gives back every right as surely as making him an Admin.
        if (wasAdmin && activates)
            return {GrantRefusal::ActivateAdmin, {}};
        // The same holds for anyone who has rights the editor lacks: with their login the
        // editor would gain rights nobody granted, and shutting them out takes those rights
        // from the firm's hands.
        if (c.employeeId != 0 && c.employeeId != c.editorId && (c.loginChanged || deactivates)) {
            const QStringList beyond = permissionsBeyond(database, c.employeeId, c.editorId);
            if (!beyond.isEmpty())
                return {c.loginChanged ? GrantRefusal::LoginOfMorePrivileged : GrantRefusal::DeactivateMorePrivileged,
                        beyond};
        }
    }
    if (c.employeeId != 0 && c.employeeId == c.editorId) {
        if (c.typeId != c.loadedTypeId)
            return {GrantRefusal::OwnType, {}};
        if (!becomesAdmin && idsOf(c.permissions) != c.loadedPermissions)
            return {GrantRefusal::OwnPermissions, {}};
    }
    // Whoever saves, an Admin included: the firm always keeps one way in.
    if (takesAwayTheLastAdmin(database, c))
        return {GrantRefusal::LastAdmin, {}};
    if (!editorIsAdmin && !becomesAdmin) {
        // Keeping a right the employee already had is not granting it.
        const QStringList missing = grantsNotHeld(database, c, activates);
        if (!missing.isEmpty())
            return {GrantRefusal::GrantNotHeld, missing};
    }
    return {};
}

EmployeeSaveResult saveEmployee(const EmployeeSave& save, db::Database& database)
{
    EmployeeSaveResult result;
    result.id = save.employee.id;
    const bool isNew = save.employee.id == 0;
    db::Fields fields = employeeFields(save);
    try {
        db::Transaction tx(database);
        if (save.grant) {
            result.refused = checkGrant(*save.grant, database);
            if (result.refused.refusal != GrantRefusal::None)
                return result;   // nothing was written
        }
        // The user's rights are his list as it stands now; an Admin holds none.
        const auto writePermissions = [&] {
            const db::RowsWatch watch(
                database, {"SELECT PermissionID FROM UserPermission WHERE UserID = ? ORDER BY PermissionID", {result.id}});
            database.exec("DELETE FROM UserPermission WHERE UserID = ?", {result.id});
            const QString typeName =
                db::toText(database.scalar("SELECT Name FROM EmployeeType WHERE ID = ?", {save.employee.userTypeId}));
            if (!isAdminType(typeName) && !save.permissionIds.isEmpty()) {
                QList<QVariantList> rows;
                for (qint64 permission : save.permissionIds)
                    rows.append({result.id, permission});
                database.execBatch("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)", rows);
            }
            return watch.changed();
        };
        if (isNew) {
            // The leave days are never edited by the editor: a new employee starts with none.
            fields << qMakePair(QString("VacationDays"), QVariant(0)) << qMakePair(QString("PersonalDays"), QVariant(0))
                   << qMakePair(QString("SickDays"), QVariant(0));
            if (save.newPassword.isEmpty())
                fields << qMakePair(QString("Password"), QVariant(QString("")));
            fields.prepend(qMakePair(QString("EnteredBy"), QVariant(save.editedBy)));
            fields.prepend(qMakePair(QString("EnteredDate"), QVariant(save.today)));
            result.id = db::insertRecord(database, "Employee", fields);
            writePermissions();
        } else {
            result.outcome = db::updateRecord(database, "Employee", result.id, save.employee.rowVersion, fields,
                                              nullptr, writePermissions);
            if (result.outcome != db::SaveOutcome::Saved)
                return result;   // the guard undoes nothing written: nothing was
        }
        announceSaved(tx, RecordKind::Employee, 0, {result.id});
        tx.commit();
    } catch (const db::DbError&) {
        // Another copy may have taken the name between the editor's check and the write.
        if (usernameTaken(save.employee.username, save.employee.id, database)) {
            result.usernameTaken = true;
            result.id = save.employee.id;
            return result;
        }
        throw;
    }
    return result;
}

} // namespace data
