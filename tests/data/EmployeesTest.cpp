// Employees with their permissions: the permission check, loading, the lists, saving as one
// change with its refusals and conflicts, and who may grant what.
#include "data/Employees.h"
#include "db/Password.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using testing_support::TestDb;

namespace {

// Each test gets a fresh database; the employee types and permissions it uses are looked up by
// name among rows the test database already holds.
class Employees : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Admin and User are looked up, not inserted, so these types exist in the test database
        // from the start.
        adminType = typeId("Admin");
        userType = typeId("User");
    }
    db::Database& d() { return t.db(); }
    qint64 typeId(const QString& name)
    {
        return d().scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {name}).toLongLong();
    }
    qint64 permissionId(const QString& name)
    {
        return d().scalar("SELECT ID FROM Permission WHERE Name = ?", {name}).toLongLong();
    }
    qint64 addEmployee(const QString& last, const QString& first, const QString& username, qint64 type)
    {
        // Empty password text and Inactive 0: such an employee is active but has no password.
        return d().insert("INSERT INTO Employee (LastName, FirstName, Username, Password, UserTypeID, Inactive) "
                          "VALUES (?, ?, ?, '', ?, 0) RETURNING ID",
                          {last, first, username, type});
    }
    void grant(qint64 employee, const QStringList& names)
    {
        // Each right is looked up by its exact name, and its row goes straight into the table,
        // bypassing the save.
        for (const QString& n : names)
            d().exec("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)", {employee, permissionId(n)});
    }
    QStringList permissionsOf(qint64 employee)
    {
        QStringList out;
        // Sorted by permission name, so comparisons do not depend on insert order.
        QSqlQuery q = d().query("SELECT P.Name FROM UserPermission UP JOIN Permission P ON P.ID = UP.PermissionID "
                                "WHERE UP.UserID = ? ORDER BY P.Name",
                                {employee});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QVariant column(qint64 id, const QString& col)
    {
        // The column name is spliced into the SQL; the tests pass only fixed column names.
        return d().scalar("SELECT " + col + " FROM Employee WHERE ID = ?", {id});
    }
    static QStringList names(const data::LookupList& items)
    {
        QStringList out;
        for (const data::LookupItem& i : items)
            out << i.name;
        return out;
    }
    data::EmployeeSave newSave(const QString& last, qint64 type)
    {
        // No id is set, so saveEmployee treats it as new; editedBy and today feed the audit
        // columns.
        data::EmployeeSave s;
        s.employee.lastName = last;
        s.employee.firstName = "Fay";
        s.employee.userTypeId = type;
        s.editedBy = "boss";
        s.today = QDate(2010, 12, 2);
        return s;
    }

    TestDb t;
    qint64 adminType = 0, userType = 0;
};

TEST_F(Employees, PermissionCheck)
{
    const qint64 ann = addEmployee("Lee", "Ann", "ann", userType);
    grant(ann, {"Client View"});
    struct Case {
        const char* what;
        const char* type;
        const char* permission;
        bool granted;
    } cases[] = {
        {"Admin passes anything", "Admin", "Delete Invoice", true},
        {"Admin passes even an unknown name", "Admin", "No Such Right", true},
        {"the type is compared exactly", "admin", "Delete Invoice", false},
        {"granted", "User", "Client View", true},
        {"not granted", "User", "Delete Invoice", false},
        {"names compare exactly", "User", "client view", false},
        {"unknown name", "User", "No Such Right", false},
    };
    // Ann is stored as a User, yet the "Admin" cases pass: the check goes by the type name passed
    // in, not by her stored type.
    for (const Case& c : cases)
        EXPECT_EQ(data::hasPermission(ann, c.type, c.permission, d()), c.granted) << c.what;
    // With no employee ID and no type, the check refuses even a right that exists.
    EXPECT_FALSE(data::hasPermission(0, "", "Client View", d())) << "nobody logged in";
}

TEST_F(Employees, LoadReadsTheRowAndItsNulls)
{
    const qint64 id = addEmployee("Lee", "Ann", "ann", userType);
    // Inactive is set to NULL and the password to a hash, to check how load reads them.
    d().exec("UPDATE Employee SET DOB = ?, ReleaseDate = ?, PayRate = ?, VacationDays = ?, Inactive = NULL, "
             "Password = ?, State = ? WHERE ID = ?",
             {QDate(1970, 6, 1), QDate(2010, 11, 30), 21.5, 10, db::hashPassword("pw"), "ZZ", id});
    // A row with nothing but NULLs and defaults, to check the empty values load gives.
    const qint64 bare = d().insert("INSERT INTO Employee (LastName) VALUES (NULL) RETURNING ID");

    const std::optional<data::Employee> e = data::loadEmployee(id, d());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->lastName, "Lee");
    EXPECT_EQ(e->address.state, "ZZ");
    EXPECT_EQ(e->dob, QDate(1970, 6, 1));
    EXPECT_EQ(e->releaseDate, QDate(2010, 11, 30));
    EXPECT_EQ(e->payRate, 21.5);
    EXPECT_EQ(e->vacationDays, 10);
    EXPECT_FALSE(e->inactive) << "NULL is not inactive";
    EXPECT_EQ(e->userTypeId, userType);
    EXPECT_TRUE(e->hasPassword);
    // rowVersion matches recordVersion, which later saves compare against.
    EXPECT_EQ(e->rowVersion, db::recordVersion(d(), "Employee", id));

    const std::optional<data::Employee> b = data::loadEmployee(bare, d());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->lastName, "");
    EXPECT_FALSE(b->dob.isValid());
    EXPECT_FALSE(b->hireDate.isValid());
    EXPECT_FALSE(b->releaseDate.isValid());
    EXPECT_FALSE(b->payRate.has_value());
    // A NULL user type loads as 0.
    EXPECT_EQ(b->userTypeId, 0);
    EXPECT_FALSE(b->hasPassword);

    // An ID with no row gives no employee.
    EXPECT_FALSE(data::loadEmployee(bare + 100, d()));
}

TEST_F(Employees, ListsAreInNameOrderIgnoringCase)
{
    // Lowercase "young" must still follow "Adams".
    addEmployee("young", "Amy", "", userType);
    addEmployee("Adams", "zed", "", userType);
    addEmployee("Adams", "Bo", "", userType);
    // A NULL last name shows as ", Nobody".
    d().insert("INSERT INTO Employee (LastName, FirstName) VALUES (NULL, ?) RETURNING ID", {"Nobody"});
    QStringList picker = names(data::employeePicker(d()));
    // Where a missing last name sorts differs between the databases; its text does not.
    EXPECT_EQ(picker.removeAll(", Nobody"), 1);
    // Last name, then first name, with case ignored: "Adams, Bo" comes before "Adams, zed".
    EXPECT_EQ(picker, QStringList({"Adams, Bo", "Adams, zed", "young, Amy"}));

    d().exec("INSERT INTO EmployeeType (Name) VALUES (?)", {"clerk"});
    const QStringList types = names(data::employeeTypes(d()));
    // "clerk" sorts between Admin and User only because case is ignored.
    EXPECT_LT(types.indexOf("Admin"), types.indexOf("clerk"));
    EXPECT_LT(types.indexOf("clerk"), types.indexOf("User"));

    const qint64 ann = addEmployee("Lee", "Ann", "ann", userType);
    grant(ann, {"Vehicle Entry/Edit", "Client View"});
    // A row pointing at permission 99999, which does not exist.
    d().exec("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)", {ann, 99999});
    const data::PermissionLists lists = data::permissionLists(ann, d());
    EXPECT_EQ(names(lists.granted), QStringList({"Client View", "Vehicle Entry/Edit"}))
        << "a row of a permission that is gone is not listed";
    // others is the full list minus the granted ones, kept in the full list's order.
    QStringList rest = names(data::permissions(d()));
    rest.removeAll("Client View");
    rest.removeAll("Vehicle Entry/Edit");
    EXPECT_EQ(names(lists.others), rest) << "the others in the order of the whole list";
}

TEST_F(Employees, UserNamesClashIgnoringCaseButNeverWhenEmpty)
{
    const qint64 ann = addEmployee("Lee", "Ann", "ann", userType);
    const qint64 bob = addEmployee("Bell", "Bob", "", userType);
    struct Case {
        const char* name;
        qint64 except;
        bool taken;
    } cases[] = {{"ANN", bob, true}, {"ann", ann, false}, {"ann", 0, true}, {"", 0, false}, {"anne", 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(data::usernameTaken(c.name, c.except, d()), c.taken) << c.name << " except " << c.except;
}

TEST_F(Employees, SaveInsertsThenUpdatesWithThePermissionsAsOneChange)
{
    data::EmployeeSave s = newSave("Moore", userType);
    s.employee.username = "bob";
    // Stored as a hash that verifyPassword accepts.
    s.newPassword = "first pass";
    s.employee.payRate = 18.25;
    s.permissionIds = {permissionId("Client View"), permissionId("Driver Entry/Edit")};
    // Adds the employee and then his rights, as one change.
    data::EmployeeSaveResult r = data::saveEmployee(s, d());
    ASSERT_TRUE(r.saved());
    const qint64 id = r.id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, "EnteredBy").toString(), "boss");
    EXPECT_EQ(db::toDate(column(id, "EnteredDate")), QDate(2010, 12, 2));
    EXPECT_EQ(column(id, "VacationDays").toInt(), 0) << "a new employee starts with no leave days";
    EXPECT_TRUE(column(id, "ReleaseDate").isNull());
    EXPECT_TRUE(column(id, "DOB").isNull());
    EXPECT_TRUE(db::verifyPassword(column(id, "Password").toString(), "first pass"));
    EXPECT_EQ(permissionsOf(id), QStringList({"Client View", "Driver Entry/Edit"}));

    // An update: the password stays when none is given, the rights are the list as it is now.
    data::Employee loaded = *data::loadEmployee(id, d());
    // The loaded copy carries the ID and row version, so this save updates the row.
    s.employee = loaded;
    s.employee.address.city = "Kent";
    s.newPassword.clear();
    s.editedBy = "boss2";
    // The rights are replaced: Client View and Driver Entry/Edit go, and only Vehicle Entry/Edit
    // stays.
    s.permissionIds = {permissionId("Vehicle Entry/Edit")};
    r = data::saveEmployee(s, d());
    ASSERT_TRUE(r.saved());
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(column(id, "City").toString(), "Kent");
    // EnteredBy keeps the first save's user; only EditedBy takes boss2.
    EXPECT_EQ(column(id, "EnteredBy").toString(), "boss");
    EXPECT_EQ(column(id, "EditedBy").toString(), "boss2");
    EXPECT_TRUE(db::verifyPassword(column(id, "Password").toString(), "first pass"));
    EXPECT_EQ(permissionsOf(id), QStringList({"Vehicle Entry/Edit"}));

    // Without the payroll columns the stored ones stay; an Admin keeps no permission rows.
    loaded = *data::loadEmployee(id, d());
    s.employee = loaded;
    // With writePayroll off, neither the cleared pay rate nor the new job title is written.
    s.employee.payRate.reset();
    s.employee.jobTitle = "ignored";
    s.employee.userTypeId = adminType;
    s.writePayroll = false;
    ASSERT_TRUE(data::saveEmployee(s, d()).saved());
    EXPECT_DOUBLE_EQ(column(id, "PayRate").toDouble(), 18.25);
    // JobTitle stays the empty text it had.
    EXPECT_EQ(column(id, "JobTitle").toString(), "");
    // Once made an Admin, the employee keeps no permission rows.
    EXPECT_EQ(permissionsOf(id), QStringList());

    // A new employee without a password stores empty text, never NULL.
    const data::EmployeeSaveResult plain = data::saveEmployee(newSave("Park", userType), d());
    ASSERT_TRUE(plain.saved());
    // newSave leaves newPassword empty.
    EXPECT_EQ(column(plain.id, "Password").toString(), "");
    EXPECT_FALSE(column(plain.id, "Password").isNull());
}

TEST_F(Employees, SaveOverAnotherCopysChangeOrDeleteWritesNothing)
{
    // The same setup runs twice: once with the row changed elsewhere, once with it deleted.
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted elsewhere" : "changed elsewhere");
        const qint64 id = addEmployee("Vance", "Val", "", userType);
        grant(id, {"Client View"});
        data::EmployeeSave s = newSave("Vance", userType);
        s.employee = *data::loadEmployee(id, d());
        s.employee.address.city = "Mine";
        s.permissionIds = {permissionId("QB Sync")};
        // A second connection to the same database plays the part of another workstation.
        auto other = t.openSecond();
        if (deleted)
            other->exec("DELETE FROM Employee WHERE ID = ?", {id});
        else
            other->exec("UPDATE Employee SET City = 'Theirs', RowVersion = RowVersion + 1 WHERE ID = ?", {id});
        const data::EmployeeSaveResult r = data::saveEmployee(s, d());
        EXPECT_FALSE(r.saved());
        EXPECT_EQ(r.outcome, deleted ? db::SaveOutcome::DeletedElsewhere : db::SaveOutcome::ChangedElsewhere);
        EXPECT_EQ(permissionsOf(id), QStringList({"Client View"})) << "the rows are untouched too";
        // The other copy's city stays, and the editor's "Mine" is not written.
        if (!deleted)
            EXPECT_EQ(column(id, "City").toString(), "Theirs");
    }
}

TEST_F(Employees, SaveRefusedByTheDatabaseLeavesNothingBehind)
{
    // A name another copy stored after the editor's own check: the unique index refuses it.
    addEmployee("Lee", "Ann", "ann", userType);
    const int before = d().scalar("SELECT COUNT(*) FROM Employee").toInt();
    data::EmployeeSave s = newSave("Moore", userType);
    // "ANN" clashes with "ann" only when case is ignored; the save reports this in usernameTaken
    // instead of throwing.
    s.employee.username = "ANN";
    s.newPassword = "pw";
    const data::EmployeeSaveResult taken = data::saveEmployee(s, d());
    EXPECT_TRUE(taken.usernameTaken);
    EXPECT_FALSE(taken.saved());
    // No employee row was added.
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM Employee").toInt(), before);

    // Any other failure is passed on, and the employee written before it is undone.
    s.employee.username = "bob";
    s.permissionIds = {permissionId("Client View")};
    // Dropping the table through the owner connection makes the permission insert fail after the
    // employee insert.
    t.ownerDb().exec("DROP TABLE UserPermission");
    // The DbError escapes saveEmployee, and the count shows that the employee insert was rolled
    // back.
    EXPECT_THROW(data::saveEmployee(s, d()), db::DbError);
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM Employee").toInt(), before);
}

TEST_F(Employees, WhoMayGrantWhat)
{
    // The clerk holds the right to edit employees and Client View, but not QB Sync or Delete
    // Invoice.
    const qint64 clerk = addEmployee("Clark", "Cy", "cy", userType);
    grant(clerk, {"Employee Entry/Edit", "Client View"});
    const qint64 target = addEmployee("Tobias", "Tim", "tim", userType);
    // Tim holds QB Sync, which the clerk lacks, so he counts as having more rights.
    grant(target, {"QB Sync"});
    const qint64 plain = addEmployee("Plain", "Pat", "pat", userType);
    // Pat's only right, Client View, is one the clerk holds too.
    grant(plain, {"Client View"});
    // Two Admins, so one can be made inactive without leaving none; Tim and Pat keep empty
    // passwords.
    const qint64 boss = addEmployee("Boss", "Bea", "boss", adminType);
    const qint64 boss2 = addEmployee("Second", "Sam", "sam", adminType);
    // The editors and Admins can log in: each has a password.
    d().exec("UPDATE Employee SET Password = ? WHERE ID IN (?, ?, ?)", {db::hashPassword("pw"), clerk, boss, boss2});
    const qint64 clientView = permissionId("Client View"), qbSync = permissionId("QB Sync"),
                 deleteInvoice = permissionId("Delete Invoice");

    // The editor is judged as he stands in the database, whatever he was when he logged in.
    enum Who { Clerk, Boss };
    enum Inactive { Kept, Ticked, Unticked };   // "Inactive" as the save leaves it
    struct Case {
        const char* what;
        Who editor;
        qint64 employee;          // 0: a new one
        const char* loadedType;
        const char* type;
        bool loginChanged;
        QList<qint64> permissions;   // the list as it stands (loaded: the employee's rows)
        data::GrantRefusal refusal;
        QStringList names;
        Inactive inactive = Kept;
        const char* username = nullptr;    // the user name as it stands; null: as stored
        QList<qint64> storedInactive = {};   // stored as inactive before the check
    };
    using R = data::GrantRefusal;
    // Stored inactivity changes the verdict. In "user made inactive elsewhere grants a right he
    // held", the clerk is stored as inactive and is judged as holding no rights, so adding Client
    // View to Tim is refused with that name, while keeping the already loaded QB Sync is not
    // granting. In "Admin makes himself inactive, the last Admin", boss2 is stored as inactive, so
    // boss is the only Admin left who can log in.
    const Case cases[] = {
        {"user makes a new Admin", Clerk, 0, "", "Admin", false, {}, R::MakeAdmin, {}},
        {"user demotes an Admin", Clerk, boss, "Admin", "User", false, {}, R::ChangeAdminType, {}},
        {"user sets an Admin's login", Clerk, boss, "Admin", "Admin", true, {}, R::ChangeAdminLogin, {}},
        {"user edits an Admin otherwise", Clerk, boss, "Admin", "Admin", false, {}, R::None, {}},
        {"user makes an Admin inactive", Clerk, boss, "Admin", "Admin", false, {}, R::DeactivateAdmin, {}, Ticked},
        {"user makes an inactive Admin active", Clerk, boss2, "Admin", "Admin", false, {}, R::ActivateAdmin, {},
         Unticked, nullptr, {boss2}},
        {"Admin makes an inactive Admin active", Boss, boss2, "Admin", "Admin", false, {}, R::None, {}, Unticked,
         nullptr, {boss2}},
        {"user makes active one with a right he lacks", Clerk, target, "User", "User", false, {qbSync},
         R::GrantNotHeld, {"QB Sync"}, Unticked, nullptr, {target}},
        {"user makes active one with rights he holds", Clerk, plain, "User", "User", false, {clientView}, R::None, {},
         Unticked, nullptr, {plain}},
        {"Admin makes active one with any rights", Boss, target, "User", "User", false, {qbSync}, R::None, {},
         Unticked, nullptr, {target}},
        {"user made inactive elsewhere grants a right he held", Clerk, target, "User", "User", false,
         {qbSync, clientView}, R::GrantNotHeld, {"Client View"}, Kept, nullptr, {clerk}},
        {"Admin made inactive elsewhere makes himself active", Boss, boss, "Admin", "Admin", false, {},
         R::ActivateAdmin, {}, Unticked, nullptr, {boss}},
        {"user sets the login of one with more rights", Clerk, target, "User", "User", true, {qbSync},
         R::LoginOfMorePrivileged, {"QB Sync"}},
        {"user makes one with more rights inactive", Clerk, target, "User", "User", false, {qbSync},
         R::DeactivateMorePrivileged, {"QB Sync"}, Ticked},
        {"user makes an ordinary user inactive", Clerk, plain, "User", "User", false, {clientView}, R::None, {},
         Ticked},
        {"keeping a right the user lacks is no granting", Clerk, target, "User", "User", false, {qbSync}, R::None, {}},
        {"user grants a right he holds", Clerk, target, "User", "User", false, {qbSync, clientView}, R::None, {}},
        {"user grants a right he lacks", Clerk, target, "User", "User", false, {qbSync, deleteInvoice},
         R::GrantNotHeld, {"Delete Invoice"}},
        {"user changes own type", Clerk, clerk, "User", "Manager", false, {}, R::OwnType, {}},
        {"user changes own permissions", Clerk, clerk, "User", "User", false, {clientView}, R::OwnPermissions, {}},
        {"user sets own login", Clerk, clerk, "User", "User", true, {clientView, permissionId("Employee Entry/Edit")},
         R::None, {}},
        {"Admin grants anything and sets any login", Boss, target, "User", "User", true, {deleteInvoice}, R::None, {}},
        {"Admin changes own type", Boss, boss, "Admin", "User", false, {}, R::OwnType, {}},
        {"Admin makes one of two Admins inactive", Boss, boss2, "Admin", "Admin", false, {}, R::None, {}, Ticked},
        {"Admin makes himself inactive, the last Admin", Boss, boss, "Admin", "Admin", false, {}, R::LastAdmin, {},
         Ticked, nullptr, {boss2}},
        {"Admin made inactive elsewhere demotes the last Admin who can log in", Boss, boss2, "Admin", "User", false,
         {}, R::ChangeAdminType, {}, Kept, nullptr, {boss}},
        {"Admin takes the last Admin's username", Boss, boss, "Admin", "Admin", true, {}, R::LastAdmin, {}, Kept, "",
         {boss2}},
        {"Admin edits the last Admin otherwise", Boss, boss, "Admin", "Admin", false, {}, R::None, {}, Kept, nullptr,
         {boss2}},
    };
    // "Manager" exists only for the own-type case; typeId reads it inside the loop, after this
    // insert.
    d().exec("INSERT INTO EmployeeType (Name) VALUES (?)", {"Manager"});
    // Likewise, when boss2 is inactive an empty user name for boss leaves no Admin with a login
    // (LastAdmin), and when boss himself is stored as inactive he no longer counts as an Admin, so
    // demoting boss2 is refused as ChangeAdminType.
    const data::LookupList all = data::permissions(d());
    // Finds the item with the given ID in the full list, so the check gets names as the editor
    // would show them; an unknown ID gives an empty item.
    auto item = [&all](qint64 id) {
        for (const data::LookupItem& i : all)
            if (i.id == id)
                return i;
        return data::LookupItem{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every employee is reset to active so that one case's storedInactive does not carry into
        // the next.
        d().exec("UPDATE Employee SET Inactive = 0");
        for (qint64 id : c.storedInactive)
            d().exec("UPDATE Employee SET Inactive = 1 WHERE ID = ?", {id});
        data::GrantCheck check;
        check.editorId = c.editor == Clerk ? clerk : boss;
        check.employeeId = c.employee;
        check.loadedType = c.loadedType;
        // A new employee has no loaded type, so its type ID is 0.
        check.loadedTypeId = QString(c.loadedType).isEmpty() ? 0 : typeId(c.loadedType);
        check.type = c.type;
        check.typeId = typeId(c.type);
        check.loginChanged = c.loginChanged;
        // For an existing employee, the rights, user name and inactive flag are read as an editor
        // would have loaded them.
        if (c.employee) {
            for (const data::LookupItem& p : data::permissionLists(c.employee, d()).granted)
                check.loadedPermissions.insert(p.id);
            check.username = column(c.employee, "Username").toString();
            check.loadedInactive = column(c.employee, "Inactive").toInt() == 1;
        }
        // Overrides the stored user name, for instance with "" to take the login away.
        if (c.username)
            check.username = c.username;
        // Kept copies the loaded flag; Ticked and Unticked set it to true and false.
        check.inactive = c.inactive == Kept ? check.loadedInactive : c.inactive == Ticked;
        for (qint64 p : c.permissions)
            check.permissions << item(p);
        // checkGrant reads the editor's current row through d(), which is how stored changes to
        // the editor come to count.
        const data::GrantVerdict v = data::checkGrant(check, d());
        EXPECT_EQ(v.refusal, c.refusal);
        // names lists the rights the refusal is about.
        EXPECT_EQ(v.names, c.names);
    }
}

// An Admin demoted at another workstation while logged in here is judged at his next save as
// he stands then: he makes nobody an Admin and grants no right he lacks, and nothing is written.
TEST_F(Employees, AnAdminDemotedElsewhereIsJudgedAtHisNextSave)
{
    // Dee and Sam are Admins with passwords; Tim is a User without one.
    const qint64 dee = addEmployee("Dean", "Dee", "dee", adminType);
    const qint64 sam = addEmployee("Second", "Sam", "sam", adminType);
    const qint64 tim = addEmployee("Tobias", "Tim", "tim", userType);
    d().exec("UPDATE Employee SET Password = ? WHERE ID IN (?, ?)", {db::hashPassword("pw"), dee, sam});
    // Pairs a permission's ID with its name, the way the editor's list items look.
    auto right = [this](const char* name) { return data::LookupItem{permissionId(name), name}; };
    // Dee's save of Tim as the editor makes it: Tim as loaded, with the type and rights chosen.
    auto save = [&](qint64 type, const data::LookupList& rights) {
        data::EmployeeSave s;
        // Tim is loaded afresh on each call, so his current version and rights are used.
        s.employee = *data::loadEmployee(tim, d());
        data::GrantCheck check;
        check.editorId = dee;
        check.employeeId = tim;
        check.loadedTypeId = s.employee.userTypeId;
        // Only Admin and User occur here, so the type name follows from the ID.
        check.loadedType = check.loadedTypeId == adminType ? "Admin" : "User";
        check.typeId = s.employee.userTypeId = type;
        check.type = type == adminType ? "Admin" : "User";
        check.username = "tim";
        // Tim's current rows are the loaded rights, so a right he already holds is kept, not
        // granted.
        for (const data::LookupItem& p : data::permissionLists(tim, d()).granted)
            check.loadedPermissions.insert(p.id);
        check.permissions = rights;
        for (const data::LookupItem& p : rights)
            s.permissionIds << p.id;
        // With s.grant set, the save runs the grant check itself, inside its own change.
        s.grant = check;
        s.editedBy = "dee";
        s.today = QDate(2010, 12, 2);
        return data::saveEmployee(s, d());
    };
    // Tim now holds Delete Invoice.
    ASSERT_TRUE(save(userType, {right("Delete Invoice")}).saved()) << "as an Admin he grants anything";

    // Sam demotes him to a User with one right.
    auto samsCopy = t.openSecond();
    // Only Dee's row changes; his session here still takes him for an Admin.
    samsCopy->exec("UPDATE Employee SET UserTypeID = ?, RowVersion = RowVersion + 1 WHERE ID = ?", {userType, dee});
    // Dee now holds just Employee Entry/Edit.
    samsCopy->exec("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)",
                   {dee, permissionId("Employee Entry/Edit")});
    using R = data::GrantRefusal;
    const struct {
        const char* what;
        qint64 type;
        data::LookupList rights;
        R refusal;
        QStringList names;
    } cases[] = {
        {"makes Tim an Admin", adminType, {}, R::MakeAdmin, {}},
        {"grants a right he lacks now", userType, {right("Delete Invoice"), right("Client View")}, R::GrantNotHeld,
         {"Client View"}},
        {"grants the right he holds", userType, {right("Delete Invoice"), right("Employee Entry/Edit")}, R::None, {}},
    };
    // Delete Invoice, which Tim holds since the first save, is kept rather than granted; only
    // Client View counts as granted, and Dee lacks it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before each save, to show that a refused save leaves Tim's rights as they were.
        const QStringList before = permissionsOf(tim);
        const data::EmployeeSaveResult r = save(c.type, c.rights);
        EXPECT_EQ(r.refused.refusal, c.refusal);
        EXPECT_EQ(r.refused.names, c.names);
        if (c.refusal != R::None) {
            EXPECT_EQ(column(tim, "UserTypeID").toLongLong(), userType) << "nothing written";
            EXPECT_EQ(permissionsOf(tim), before);
        }
    }
    // Only the third case saved: Delete Invoice was kept and Employee Entry/Edit added.
    EXPECT_EQ(permissionsOf(tim), QStringList({"Delete Invoice", "Employee Entry/Edit"}));

    // Made an Admin again, he may make one at once.
    samsCopy->exec("UPDATE Employee SET UserTypeID = ?, RowVersion = RowVersion + 1 WHERE ID = ?", {adminType, dee});
    // Dee's next save finds him an Admin again, without logging in anew.
    EXPECT_TRUE(save(adminType, {}).saved());
    EXPECT_EQ(column(tim, "UserTypeID").toLongLong(), adminType);
}

// The rules hold inside the save's transaction: of two Admins who make each other inactive at
// the same moment from two workstations, the second save, waiting for the first, finds it is
// about to take away the last Admin and writes nothing.
TEST_F(Employees, TwoCopiesCannotEachMakeOneOfTheLastTwoAdminsInactive)
{
    // The two Admins with passwords, so they are the only ways in.
    const qint64 ann = addEmployee("Able", "Ann", "ann", adminType);
    const qint64 bob = addEmployee("Baker", "Bob", "bob", adminType);
    d().exec("UPDATE Employee SET Password = ? WHERE ID IN (?, ?)", {db::hashPassword("pw"), ann, bob});
    // Bob's copy: Ann made inactive, not committed yet.
    auto bobsCopy = t.openSecond();
    // The open transaction holds the change to Ann's row until the commit.
    bobsCopy->begin();
    bobsCopy->exec("UPDATE Employee SET Inactive = 1, RowVersion = RowVersion + 1 WHERE ID = ?", {ann});

    // Ann's copy makes Bob inactive meanwhile.
    std::atomic<qint64> annsBackend{0};
    std::atomic<bool> done{false};
    data::EmployeeSaveResult result;
    QString failure;
    // Ann's save runs on its own thread and connection, so it can block on Bob's lock while the
    // main thread goes on.
    std::thread annsCopy([&] {
        try {
            auto own = t.openSecond();
            // Ann's connection's backend process ID is published so that the main thread can watch
            // it wait.
            if (t.isPostgres())
                annsBackend = own->scalar("SELECT pg_backend_pid()").toLongLong();
            data::EmployeeSave s;
            s.employee = *data::loadEmployee(bob, *own);
            s.employee.inactive = true;
            s.editedBy = "ann";
            s.today = QDate(2010, 12, 2);
            data::GrantCheck check;
            check.editorId = ann;
            check.loadedType = check.type = "Admin";
            check.employeeId = bob;
            check.loadedTypeId = check.typeId = adminType;
            check.username = "bob";
            check.inactive = true;
            s.grant = check;
            result = data::saveEmployee(s, *own);
        } catch (const db::DbError& e) {
            failure = e.message();
        }
        // Set last, so the wait loop also stops if the save never had to wait.
        done = true;
    });
    // Bob's copy commits once Ann's waits for it (PostgreSQL shows the wait; on SQLite her
    // save waits for the write lock, or begins after the commit: either way it must see it).
    if (t.isPostgres()) {
        // Polls every 10 ms until Ann's backend shows a Lock wait or the thread has finished.
        while (!done && (annsBackend == 0 || d().scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND "
                                                        "wait_event_type = 'Lock'",
                                                        {qint64(annsBackend)})
                                                     .toInt() == 0))
            QThread::msleep(10);
    } else {
        // SQLite shows no wait, so 100 ms gives Ann's save time to start.
        QThread::msleep(100);
    }
    // Releases the lock; Ann's save then sees Ann as inactive and Bob as the last Admin.
    bobsCopy->commit();
    // Joins before reading result and failure, which the thread wrote.
    annsCopy.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_FALSE(result.saved());
    // Refused as the last Admin, or (when her save began after Bob's commit) as no Admin who
    // can log in any more.
    EXPECT_TRUE(result.refused.refusal == data::GrantRefusal::LastAdmin ||
                result.refused.refusal == data::GrantRefusal::DeactivateAdmin)
        << int(result.refused.refusal);
    EXPECT_EQ(column(bob, "Inactive").toInt(), 0) << "Bob stays the one way in";
    // Bob's own change to Ann stands.
    EXPECT_EQ(column(ann, "Inactive").toInt(), 1);
}

} // namespace
