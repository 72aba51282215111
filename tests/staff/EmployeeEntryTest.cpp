// The employee editor: the record and its audit dates, the picker, logins and passwords, the
// permission lists, who may grant what, and saves over another user's change.
#include "core/Forms.h"
#include "staff/Register.h"
#include "core/MDI.h"
#include "core/frmLogin.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Values.h"
#include "controls/Services.h"
#include "controls/DateBox.h"
#include "staff/frmEmployeeEntry.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"
#include "support/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QSignalBlocker>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QMap>
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace testing_support;


namespace {

// The single instant the fixed clock reports for every test. Its time of day is not midnight, so
// the audit-date checks can tell a stored date from a stored date and time, and the termination
// box's default can be compared with its date part.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

using testing_support::FixedClock;

// Collects the list's item texts in display order, so tests compare order as well as content; an
// empty list gives an empty QStringList.
QStringList itemsOf(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Collects the combo box's item texts by index, whatever item is current; an index of -1 does not
// affect the result.
QStringList itemsOf(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Each test gets a fresh TestDb, a MessageRecorder that catches the message boxes, and at most one
// editor owned by form. SetUp installs the fixed clock, reads the Admin and User type IDs, adds a
// Manager type and logs in as an Admin employee. Helpers then drive the editor by object name and
// read results straight from the database.
class EmployeeEntry : public ::testing::Test {
public:
    void SetUp() override
    {
        // The clock is installed before any form exists, so any default the editor takes from
        // ferrow::clock() comes from kNow.
        ferrow::setClock(std::make_unique<FixedClock>(kNow));
        auto& d = tdb.db();
        // Admin and User are read by name from the types TestDb already holds; only the third type
        // is created here.
        adminType = d.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"Admin"}).toLongLong();
        userType = d.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"User"}).toLongLong();
        // A type that is neither Admin nor User. The permission-by-type and privilege tests use it
        // to check rules for an ordinary non-Admin type.
        otherType = d.insert("INSERT INTO EmployeeType (Name) VALUES (?) RETURNING ID", {"Manager"});
        // The logged-in Admin whose username "boss" becomes EnteredBy on every insert the editor
        // makes, unless a test logs in as someone else.
        boss = addEmployee("Boss", "Bea", "boss", adminType);
        logInAs(boss);
    }
    void TearDown() override
    {
        // The editor is destroyed first, while the clock and the login globals it was opened under
        // still hold.
        form.reset();
        ferrow::setClock(nullptr);
        // The modMain login globals are process-wide, so they are cleared here or one test's login
        // would carry into the next.
        modMain::UserID = 0;
        modMain::UserName.clear();
        modMain::UserType.clear();
    }

    // Inserts a complete employee directly, bypassing the editor. EnteredBy 'old' and the fixed
    // audit, birth, hire and payroll values differ from what a save writes, so tests can see which
    // columns a save changed. An empty password stores an empty string, not a hash, for employees
    // with no login. RETURNING ID gives the new key.
    qint64 addEmployee(const QString& last, const QString& first, const QString& username, qint64 typeId,
                       const QString& password = "secret")
    {
        return tdb.db().insert(
            "INSERT INTO Employee (LastName, FirstName, MiddleName, Username, Password, UserTypeID, Inactive, "
            "EnteredBy, EnteredDate, DOB, HireDate, PayRate, JobTitle, VacationDays) "
            "VALUES (?, ?, '', ?, ?, ?, 0, 'old', ?, ?, ?, ?, ?, ?) RETURNING ID",
            {last, first, username, password.isEmpty() ? QString("") : hashOf(password), typeId,
             QDate(2009, 1, 5), QDate(1970, 6, 1), QDate(2001, 3, 4), 21.5, "Clerk", 10});
    }
    // Hashing is slow on purpose; the fixture's employees share one hash per password.
    static QString hashOf(const QString& password)
    {
        static QMap<QString, QString> hashes;
        // The first request for a password computes its hash and later requests reuse it. The
        // static map outlives each test, so the saving holds across the whole run.
        if (!hashes.contains(password))
            hashes.insert(password, db::hashPassword(password));
        return hashes.value(password);
    }
    // Looks up a permission's ID by its exact name.
    qint64 permissionId(const QString& name)
    {
        return tdb.db().scalar("SELECT ID FROM Permission WHERE Name = ?", {name}).toLongLong();
    }
    // Writes one UserPermission row per name straight into the database, as rights the employee
    // already holds before the editor loads him.
    void grant(qint64 employee, const QStringList& names)
    {
        for (const QString& n : names)
            tdb.db().exec("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)",
                          {employee, permissionId(n)});
    }
    // Reads the employee's permission names, sorted by name in SQL. Comparisons with literal lists
    // therefore do not depend on the order in which rows were written.
    QStringList permissionsOf(qint64 employee)
    {
        QStringList out;
        QSqlQuery q = tdb.db().query("SELECT Permission.Name FROM UserPermission INNER JOIN Permission "
                                     "ON Permission.ID = UserPermission.PermissionID WHERE UserID = ? "
                                     "ORDER BY Permission.Name",
                                     {employee});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // EXPECT rather than ASSERT. A missing employee is reported as a failure, but the helper still
    // returns the query's record, and callers then read values from it.
    QSqlRecord row(qint64 id)
    {
        QSqlQuery q = tdb.db().query("SELECT * FROM Employee WHERE ID = ?", {id});
        EXPECT_TRUE(q.next()) << "no employee " << id;
        return q.record();
    }
    // Imitates a login by setting the modMain globals from the stored row. LEFT JOIN keeps an
    // employee with no type loadable, and db::toText turns the type name into text. The ASSERT
    // leaves only this helper, not the calling test.
    void logInAs(qint64 id)
    {
        QSqlQuery q = tdb.db().query("SELECT Employee.ID, Username, EmployeeType.Name FROM Employee "
                                     "LEFT JOIN EmployeeType ON EmployeeType.ID = Employee.UserTypeID "
                                     "WHERE Employee.ID = ?",
                                     {id});
        ASSERT_TRUE(q.next());
        modMain::UserID = id;
        modMain::UserName = q.value(1).toString();
        modMain::UserType = db::toText(q.value(2));
    }

    // A new editor replaces, and so destroys, any editor a test opened before.
    void open() { form = std::make_unique<frmEmployeeEntry>(); }
    // Finds a child of the current editor by object name and type.
    template <class T> T* w(const char* name) { return child<T>(form.get(), name); }
    // Loads an employee through LoadUser directly, without going through the picker.
    void show(qint64 id) { form->LoadUser(id); }
    // Messages are cleared before the click, so each save's messages can be checked on their own.
    void save()
    {
        msgs.clear();
        click(form.get(), "btnSave");
    }
    // Starts a new record and fills the three fields the save requires.
    void fillNew(const QString& last, const QString& first, const QString& typeName)
    {
        click(form.get(), "btnNew");
        type(form.get(), "txtLastName", last);
        type(form.get(), "txtFirstName", first);
        pick(form.get(), "cmbType", typeName);
    }
    // The user leaves the user-name box.
    void leaveUsername()
    {
        // Sends a synthetic FocusOut straight to the user-name box. This runs the check made on
        // leaving the box without moving real keyboard focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w<QLineEdit>("txtUsername"), &out);
    }
    // The employee the picker names. An index of -1 means a new, unsaved record, which gives 0.
    qint64 shownId()
    {
        auto* c = w<QComboBox>("cmbName");
        return c->currentIndex() >= 0 ? c->currentData().toLongLong() : 0;
    }
    // Clears the selection, then adds each row with the Select flag, so the rows build up a
    // multi-selection. The last row given also becomes current.
    void selectRows(QListWidget* l, std::initializer_list<int> rows)
    {
        l->clearSelection();
        for (int r : rows) {
            l->setCurrentRow(r, QItemSelectionModel::Select);
        }
    }

    // Declared before form, so when the fixture is destroyed the editor goes first and the
    // database last.
    TestDb tdb;
    MessageRecorder msgs;
    std::unique_ptr<frmEmployeeEntry> form;
    qint64 adminType = 0, userType = 0, otherType = 0, boss = 0;
};

// --- the record --------------------------------------------------------------------------------

TEST_F(EmployeeEntry, RequiredFieldsStopTheSave)
{
    // Each failing case leaves out one of first name, last name or type. The last case shows that
    // text made only of spaces counts as filled.
    struct Case {
        const char* first;
        const char* last;
        const char* typeName;
        bool saved;
    } cases[] = {
        {"", "Moore", "User", false},
        {"Bob", "", "User", false},
        {"Bob", "Moore", nullptr, false},
        {"  ", "Moore", "User", true},   // only empty text fails
    };
    // One editor serves every case. New is pressed at the start of each case.
    open();
    // New drops what the refused case left typed.
    msgs.setDefaultAnswer(ferrow::vbDiscard);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1|%2|%3").arg(c.first, c.last, c.typeName).toStdString());
        // The row count before the case. An accepted save must add exactly one row and a refused
        // save none.
        const int before = tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt();
        click(form.get(), "btnNew");
        type(form.get(), "txtFirstName", c.first);
        type(form.get(), "txtLastName", c.last);
        // A null type name leaves the type box unpicked, which is the third refused case.
        if (c.typeName)
            pick(form.get(), "cmbType", c.typeName);
        save();
        const int after = tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt();
        EXPECT_EQ(after, before + (c.saved ? 1 : 0));
        if (!c.saved) {
            // A refused save shows exactly one message, with the fixed text and title below.
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().text, "First Name, Last Name, and Type are Required.");
            EXPECT_EQ(msgs.last().title, "Required Fields");
        } else {
            // The joined message texts are printed only if the assertion fails, to show what was
            // unexpectedly shown.
            EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
        }
    }
}

TEST_F(EmployeeEntry, InsertThenUpdateKeepsAuditDatesAndPickerOrder)
{
    addEmployee("Adams", "Zed", "zed", userType);
    addEmployee("Young", "Amy", "amy", userType);
    open();
    // A freshly opened editor sits on a new record with nothing chosen in the picker.
    EXPECT_EQ(w<QComboBox>("cmbName")->currentIndex(), -1);   // starts on a new record

    fillNew("Moore", "Bob", "User");
    // The apostrophe checks that text reaches the database and the screen unchanged.
    type(form.get(), "txtCity", "O'Fallon");
    type(form.get(), "txtPhone", "5551234567");
    type(form.get(), "txtPayRate", "18.25");
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();

    auto* picker = w<QComboBox>("cmbName");
    // The picker lists every employee as "Last, First" in alphabetical order, the fixture's Admin
    // included. The new employee takes his sorted place among the four entries and becomes
    // current.
    EXPECT_EQ(itemsOf(picker), QStringList({"Adams, Zed", "Boss, Bea", "Moore, Bob", "Young, Amy"}));
    EXPECT_EQ(picker->currentText(), "Moore, Bob");
    const qint64 id = shownId();
    ASSERT_NE(id, 0);
    EXPECT_EQ(w<QLineEdit>("txtCity")->text(), "O'Fallon");

    QSqlRecord r = row(id);
    // The employee's audit dates carry no time of day.
    EXPECT_EQ(db::toDateTime(r.value("EnteredDate")), QDateTime(kNow.date(), QTime(0, 0)));
    EXPECT_EQ(db::toDateTime(r.value("EditedDate")), QDateTime(kNow.date(), QTime(0, 0)));
    EXPECT_EQ(r.value("EnteredBy").toString(), "boss");
    EXPECT_EQ(r.value("Phone1").toString(), "5551234567");
    EXPECT_DOUBLE_EQ(r.value("PayRate").toDouble(), 18.25);
    // The vacation box was never typed in, and a new employee's count is stored as 0.
    EXPECT_EQ(r.value("VacationDays").toInt(), 0);
    // Terminated was not ticked, so no release date is stored.
    EXPECT_EQ(r.value("ReleaseDate").isNull(), true);
    EXPECT_EQ(r.value("UserTypeID").toLongLong(), userType);

    // A renamed employee moves to his new place; the Entered pair stays.
    modMain::UserName = "boss2";
    type(form.get(), "txtLastName", "Aaron");
    // Empties the pay rate box, which must store NULL rather than 0.
    type(form.get(), "txtPayRate", "");
    w<QCheckBox>("chkTerminated")->setChecked(true);
    w<ferrow::DateBox>("dtTerminationDate")->setDate(QDate(2010, 11, 30));
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    // The new last name sorts first. The picker follows the employee to index 0 and still holds
    // his ID.
    EXPECT_EQ(itemsOf(picker).first(), "Aaron, Bob");
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(shownId(), id);
    r = row(id);
    EXPECT_EQ(r.value("EnteredBy").toString(), "boss");
    EXPECT_EQ(r.value("EditedBy").toString(), "boss2");
    EXPECT_TRUE(r.value("PayRate").isNull());   // an empty box writes NULL
    EXPECT_EQ(db::toDate(r.value("ReleaseDate")), QDate(2010, 11, 30));
    // Four rows: the fixture's Admin, the two added here and the one inserted. The update added
    // none.
    EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt(), 4);
}

TEST_F(EmployeeEntry, NullDatesStayNull)
{
    const qint64 id = addEmployee("Nolan", "Ned", "ned", userType);
    // NULL dates in the row check that loading maps them to empty date boxes rather than to some
    // default date.
    tdb.db().exec("UPDATE Employee SET DOB = NULL, HireDate = NULL WHERE ID = ?", {id});
    open();
    show(id);
    EXPECT_TRUE(w<ferrow::DateBox>("dtDOB")->isNull());
    EXPECT_TRUE(w<ferrow::DateBox>("dtHireDate")->isNull());
    EXPECT_FALSE(w<QCheckBox>("chkTerminated")->isChecked());
    // With Terminated unticked, the termination box shows the fixed clock's date, and the save
    // below still stores no release date.
    EXPECT_EQ(w<ferrow::DateBox>("dtTerminationDate")->date(), kNow.date());
    // Saving an unchanged record must leave all three dates NULL.
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    QSqlRecord r = row(id);
    EXPECT_TRUE(r.value("DOB").isNull());
    EXPECT_TRUE(r.value("HireDate").isNull());
    EXPECT_TRUE(r.value("ReleaseDate").isNull());

    // A new employee whose dates nobody entered gets none either; a date set later is kept.
    fillNew("Park", "Pat", "User");
    EXPECT_TRUE(w<ferrow::DateBox>("dtDOB")->isNull());
    save();
    const qint64 park = shownId();
    r = row(park);
    EXPECT_TRUE(r.value("DOB").isNull());
    EXPECT_TRUE(r.value("HireDate").isNull());
    // A date set after the first save is written by the next save and stays shown after it.
    w<ferrow::DateBox>("dtDOB")->setDate(QDate(1980, 2, 29));
    save();
    EXPECT_EQ(db::toDate(row(park).value("DOB")), QDate(1980, 2, 29));
    EXPECT_EQ(w<ferrow::DateBox>("dtDOB")->date(), QDate(1980, 2, 29));
}

TEST_F(EmployeeEntry, ATickedTerminationAlwaysWritesTheDateShown)
{
    // Delete empties the birth and hire dates; the termination date has no empty state, so a
    // ticked "Terminated" never stores the box's hidden lowest date.
    const qint64 id = addEmployee("Reed", "Rae", "rae", userType);
    open();
    show(id);
    w<QCheckBox>("chkTerminated")->setChecked(true);
    auto* released = w<ferrow::DateBox>("dtTerminationDate");
    released->setDate(QDate(2010, 11, 30));
    released->setFocus();
    // Delete on the termination box. The test expects whatever date the box shows afterwards to be
    // what is stored.
    QTest::keyClick(released, Qt::Key_Delete);
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    const QDate stored = db::toDate(row(id).value("ReleaseDate"));
    // Compared with the box's own date after the key, so the check holds whichever part of the
    // date the key changed.
    EXPECT_EQ(stored, released->date());
    EXPECT_EQ(stored.year(), 2010);   // the key edits a part of the date; the date stays real
}

// The termination date is kept only for a terminated employee, so it can be edited only then;
// the picker's drop-down arrow stays clear of the buttons beside it.
TEST_F(EmployeeEntry, TerminationDateOpensWithItsTickAndThePickerIsInSight)
{
    // A very long first name makes the picker's entry long. The layout check below then tests that
    // the picker stays clear of the button beside it even under that pressure.
    const qint64 id = addEmployee("Reed", QString("Rae ").repeated(30), "rae", userType);
    open();
    // The window is shown so the widgets get real geometry. processEvents below lets any pending
    // layout finish before the geometry is compared.
    form->show();
    show(id);
    auto* released = w<ferrow::DateBox>("dtTerminationDate");
    auto* terminated = w<QCheckBox>("chkTerminated");
    EXPECT_FALSE(terminated->isChecked());
    // The termination date box is disabled while Terminated is unticked, and it follows each tick
    // and untick at once.
    EXPECT_FALSE(released->isEnabled());
    terminated->setChecked(true);
    EXPECT_TRUE(released->isEnabled());
    terminated->setChecked(false);
    EXPECT_FALSE(released->isEnabled());

    QApplication::processEvents();
    auto* picker = w<QComboBox>("cmbName");
    auto* docs = w<QPushButton>("btnDocs");
    // The picker's rectangle must not overlap the documents button, and its right edge must stay
    // at or left of the button's left edge.
    EXPECT_FALSE(picker->geometry().intersects(docs->geometry()));
    EXPECT_LE(picker->geometry().right(), docs->geometry().left());
}

TEST_F(EmployeeEntry, WithoutPayrollPermissionThePayrollColumnsAreKept)
{
    const qint64 clerk = addEmployee("Clark", "Cy", "cy", userType);
    // The clerk may edit employees but holds no payroll permission, which is the case this test
    // covers.
    grant(clerk, {"Employee Entry/Edit"});
    const qint64 other = addEmployee("Olsen", "Oda", "oda", userType);
    logInAs(clerk);
    open();
    // The payroll tab is disabled for this user. The test's own note says the vacation sub-tab is
    // disabled in every case.
    EXPECT_FALSE(w<QTabWidget>("ssMain")->isTabEnabled(1));
    EXPECT_FALSE(w<QTabWidget>("ssPayroll")->isTabEnabled(3));   // "Vac./Sick/Pers." always off
    show(other);
    // Whatever the hidden boxes hold, the stored payroll values are left alone.
    type(form.get(), "txtPayRate", "99");
    type(form.get(), "txtCity", "Troy");
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    const QSqlRecord r = row(other);
    EXPECT_EQ(r.value("City").toString(), "Troy");
    // These are the payroll values addEmployee stored, unchanged by the save.
    EXPECT_DOUBLE_EQ(r.value("PayRate").toDouble(), 21.5);
    EXPECT_EQ(r.value("JobTitle").toString(), "Clerk");
    EXPECT_EQ(db::toDate(r.value("HireDate")), QDate(2001, 3, 4));
    EXPECT_EQ(r.value("VacationDays").toInt(), 10);
}

TEST_F(EmployeeEntry, ASaveOverAnotherUsersChangeWritesNothing)
{
    const qint64 id = addEmployee("Vance", "Val", "val", userType);
    grant(id, {"Client View"});
    // Two passes. In the first, another connection changes the row and raises its RowVersion. In
    // the second, it deletes the row.
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted elsewhere" : "changed elsewhere");
        // Each pass opens a fresh editor. The second pass therefore loads the row as the first
        // pass left it, and only the deletion makes its save conflict.
        open();
        show(id);
        type(form.get(), "txtCity", "Mine");
        // Changes the permission list as well as the city, so a refused save must also leave the
        // UserPermission rows alone.
        click(form.get(), "btnAddAll");
        // A second connection to the same database, as another running copy of the program would
        // use.
        auto second = tdb.openSecond();
        if (deleted) {
            second->exec("DELETE FROM Employee WHERE ID = ?", {id});
        } else {
            // The RowVersion bump is what the editor detects. The other value of City lets the
            // check below prove that the other user's write survives.
            second->exec("UPDATE Employee SET City = 'Theirs', RowVersion = RowVersion + 1 WHERE ID = ?", {id});
        }
        save();
        // One message, with the title and text the db helpers give for the outcome met.
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().title, db::saveConflictTitle());
        EXPECT_EQ(msgs.last().text, db::saveConflictMessage(deleted ? db::SaveOutcome::DeletedElsewhere
                                                                    : db::SaveOutcome::ChangedElsewhere));
        EXPECT_EQ(permissionsOf(id), QStringList({"Client View"}));   // rows untouched too
        // The refused typing stays in the box, so the user can try again.
        EXPECT_EQ(w<QLineEdit>("txtCity")->text(), "Mine");           // the typing stays on screen
        if (!deleted)
            EXPECT_EQ(row(id).value("City").toString(), "Theirs");
    }
}

// The save writes the employee it loaded. A picker that names another employee than the one on
// screen (his load was cut short) writes over neither of them and adds nobody.
TEST_F(EmployeeEntry, TheSaveWritesTheEmployeeLoadedNotTheOneThePickerNames)
{
    const qint64 val = addEmployee("Vance", "Val", "val", userType);
    // Both new rows start at the same row version. A save that checked only the version would
    // therefore also match the other employee's row.
    const qint64 wes = addEmployee("West", "Wes", "wes", userType);   // at the same row version
    const int employees = tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt();
    open();
    show(val);
    {
        // The blocker stops the picker's change signals, so choosing the second employee does not
        // load him. The picker then names one employee while the other's data is on screen.
        // Blocking ends with the scope.
        const QSignalBlocker quiet(w<QComboBox>("cmbName"));
        modMain::SelectLookupID(w<QComboBox>("cmbName"), wes);
    }
    type(form.get(), "txtCity", "Elsewhere");
    save();
    // The save is refused with the conflict title. Neither employee's city changes and no row is
    // added.
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().title, db::saveConflictTitle());
    EXPECT_EQ(row(wes).value("LastName").toString(), "West");
    EXPECT_TRUE(row(wes).value("City").toString().isEmpty());
    EXPECT_TRUE(row(val).value("City").toString().isEmpty());
    EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt(), employees);

    // Loading the same employee again ends the mismatch, and the next save goes through.
    show(val);
    type(form.get(), "txtCity", "Mine");
    save();
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(row(val).value("City").toString(), "Mine");
}

// --- user names and passwords -------------------------------------------------------------------

// After "changed by another user", choosing the employee shown once more shows him as stored
// now, so the next save goes through. Both ways of choosing with the keyboard count.
TEST_F(EmployeeEntry, ChoosingTheEmployeeShownAgainReloadsIt)
{
    const qint64 id = addEmployee("Vance", "Val", "val", userType);
    // Two keyboard ways of choosing the employee already shown: opening the popup and pressing
    // Return on its current item, or type-ahead with "V", the first letter of his last name.
    const std::function<void(QComboBox*)> chooseAgain[] = {
        [](QComboBox* c) {
            c->showPopup();
            settle();
            QTest::keyClick(c->view(), Qt::Key_Return);
            settle();
        },
        [](QComboBox* c) {
            // Starts the type-ahead afresh, so the single "V" is matched on its own and not after
            // letters typed in an earlier pass.
            modMain::ResetTypeAhead();
            modMain::ComboTypeAhead(c, "V");
            settle();
        },
    };
    for (const auto& choose : chooseAgain) {
        // Each pass starts from the same stored city, because the previous pass saved its own.
        tdb.db().exec("UPDATE Employee SET City = 'Old' WHERE ID = ?", {id});
        open();
        show(id);
        type(form.get(), "txtCity", "Mine");
        // The other connection's write raises RowVersion, so the save just after it is refused.
        tdb.openSecond()->exec("UPDATE Employee SET City = 'Theirs', RowVersion = RowVersion + 1 WHERE ID = ?", {id});
        save();
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().text, db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere));

        auto* picker = w<QComboBox>("cmbName");
        // After the refused save the picker still names the same employee.
        ASSERT_EQ(picker->currentText(), "Vance, Val");
        msgs.clear();
        // Queues Discard as the answer to the save-changes question that choosing again asks.
        msgs.answer({ferrow::vbDiscard});
        choose(picker);
        // Choosing again first asks about the refused typing. After Discard the editor reloads the
        // row, shows the other user's city, and the following save succeeds.
        EXPECT_EQ(msgs.texts(), QStringList{"Save changes to employee Vance, Val?"}) << "the refused typing is asked about";
        EXPECT_EQ(shownId(), id);
        EXPECT_EQ(w<QLineEdit>("txtCity")->text(), "Theirs") << "shown as stored now";
        type(form.get(), "txtCity", "Mine again");
        save();
        EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(row(id).value("City").toString(), "Mine again");
        // Each pass ends with no editor, so the next pass opens a fresh one.
        form.reset();
    }
}

TEST_F(EmployeeEntry, UserNamesAreUniqueIgnoringCase)
{
    qint64 amy = addEmployee("Young", "Amy", "amy", userType);
    // Two employees without a user name or password. Empty user names may repeat, as the case
    // "empty, another also empty" checks.
    qint64 nouser = addEmployee("Quiet", "Quinn", "", userType, "");
    addEmployee("Still", "Sam", "", userType, "");
    struct Case {
        const char* what;
        // Points at the ID variable, so the table can name employees created just above.
        qint64* employee;   // shown employee; null: a new one
        const char* typed;
        bool refused;
    } cases[] = {
        {"own name", &amy, "amy", false},
        {"own name in other case", &amy, "AMY", false},
        {"another's name in other case", &nouser, "Boss", true},
        {"another's name, new employee", nullptr, " amy ", true},
        {"empty, another also empty", &nouser, "", false},
        {"empty, new employee", nullptr, "", false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same editor is reused, loading a stored employee or starting a new one for each
        // case.
        if (c.employee)
            show(*c.employee);
        else
            fillNew("Neu", "Nia", "User");
        type(form.get(), "txtUsername", c.typed);
        msgs.clear();
        // Leaving the box runs the uniqueness check. A clash shows one message and keeps the text
        // for correction.
        leaveUsername();
        if (c.refused) {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().text, "This username already exists.  Please choose a different username.");
            EXPECT_EQ(msgs.last().title, "Username Exists");
            EXPECT_EQ(w<QLineEdit>("txtUsername")->text(), c.typed) << "kept as typed, to be corrected";
        } else {
            EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
            EXPECT_EQ(w<QLineEdit>("txtUsername")->text(), c.typed);
        }
        // Save checks again, for a name typed without leaving the box.
        type(form.get(), "txtUsername", c.typed);
        type(form.get(), "txtPassword", "pw");
        const int before = tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt();
        save();
        if (c.refused) {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().title, "Username Exists");
            EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt(), before);
        } else {
            EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
            // A saved user name is stored trimmed of surrounding spaces.
            EXPECT_EQ(row(shownId()).value("Username").toString(), QString(c.typed).trimmed());
        }
    }
    // The database holds the rule too, for two copies saving at the same moment.
    EXPECT_THROW(tdb.db().exec("INSERT INTO Employee (LastName, Username) VALUES ('X', 'AMY')"), db::DbError);
    EXPECT_NO_THROW(tdb.db().exec("INSERT INTO Employee (LastName, Username) VALUES ('Y', '')"));
}

TEST_F(EmployeeEntry, ClosingTheWindowIsNoLeavingOfTheUserNameBox)
{
    // The box loses the focus as the window goes; nothing is left to correct then.
    addEmployee("Young", "Amy", "amy", userType);
    const qint64 id = addEmployee("Lund", "Lia", "lia", userType);
    // Registers the staff forms so loadByName can build the editor inside the main window.
    registerStaffForms();
    auto mdi = std::make_unique<MDI>();
    mdi->show();
    auto* editor = qobject_cast<frmEmployeeEntry*>(forms::loadByName("frmEmployeeEntry"));
    ASSERT_NE(editor, nullptr);
    editor->LoadUser(id);
    // Switches to the tab at index 3, where the user-name box can take real keyboard focus, as the
    // ASSERT below confirms.
    child<QTabWidget>(editor, "ssMain")->setCurrentIndex(3);
    auto* username = child<QLineEdit>(editor, "txtUsername");
    username->setFocus();
    settle();
    ASSERT_TRUE(username->hasFocus());
    // Another employee's name in other case, which leaving the box would refuse.
    username->setText("AMY");
    msgs.clear();
    msgs.answer({ferrow::vbDiscard});
    // Closing the editor's frame moves focus out of the box. The test expects only the
    // save-changes question, not the user-name message. Discard then leaves the stored name
    // untouched.
    forms::frameOf(editor)->close();
    settle();
    EXPECT_EQ(msgs.texts(), QStringList{"Save changes to employee Lund, Lia?"}) << "and no check of the name";
    // The editor is gone once its frame closes.
    EXPECT_EQ(forms::find<frmEmployeeEntry>(), nullptr);
    EXPECT_EQ(row(id).value("Username").toString(), "lia");
}

TEST_F(EmployeeEntry, PasswordsAreHashedNeverShownAndKeptWhenLeftEmpty)
{
    open();
    // A new user needs a password.
    fillNew("Hill", "Hal", "User");
    type(form.get(), "txtUsername", "hal");
    save();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().title, "Required Fields");
    EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM Employee WHERE Username = 'hal'").toInt(), 0);

    type(form.get(), "txtPassword", "first pass");
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    const qint64 id = shownId();
    // The stored value is a password hash, and it verifies against the typed text.
    const QString set = row(id).value("Password").toString();
    EXPECT_TRUE(db::isPasswordHash(set));
    EXPECT_TRUE(db::verifyPassword(set, "first pass"));
    // After the save the password box is empty and masked, so the stored hash is never shown.
    EXPECT_EQ(w<QLineEdit>("txtPassword")->text(), "");   // never shown
    EXPECT_EQ(w<QLineEdit>("txtPassword")->echoMode(), QLineEdit::Password);

    // A save with the password box empty keeps the stored hash exactly.
    type(form.get(), "txtCity", "Kent");
    save();
    EXPECT_EQ(row(id).value("Password").toString(), set);   // kept

    // A typed password replaces the hash, and the old password no longer verifies.
    type(form.get(), "txtPassword", "second");
    save();
    const QString changed = row(id).value("Password").toString();
    EXPECT_TRUE(db::verifyPassword(changed, "second"));
    EXPECT_FALSE(db::verifyPassword(changed, "first pass"));
}

// --- permission lists ---------------------------------------------------------------------------

TEST_F(EmployeeEntry, ListMovesAppendInReverseOrder)
{
    const qint64 id = addEmployee("Lund", "Lia", "lia", userType);
    open();
    show(id);
    auto* all = w<QListWidget>("lstAllPermissions");
    auto* mine = w<QListWidget>("lstUserPermissions");
    ASSERT_TRUE(all->isEnabled());
    const QStringList everything = itemsOf(all);
    // The moves below use the first four permissions by position.
    ASSERT_GE(everything.size(), 4);
    const QString p0 = everything[0], p1 = everything[1], p2 = everything[2], p3 = everything[3];

    // "Add >" with nothing current changes nothing.
    all->setCurrentRow(-1);
    all->clearSelection();
    click(form.get(), "btnAdd");
    EXPECT_EQ(mine->count(), 0);

    // Rows 1 and 3 move together and are appended last-first, giving p3 then p1. The remaining
    // list closes up, so it starts with p0 and p2.
    selectRows(all, {1, 3});
    click(form.get(), "btnAdd");
    EXPECT_EQ(itemsOf(mine), QStringList({p3, p1}));
    EXPECT_EQ(itemsOf(all).mid(0, 2), QStringList({p0, p2}));

    // Removing row 1 of the user's list moves p1 back to the end of the list of all permissions.
    selectRows(mine, {1});
    click(form.get(), "btnRemove");
    EXPECT_EQ(itemsOf(mine), QStringList({p3}));
    EXPECT_EQ(itemsOf(all).last(), p1);

    // The all list now ends with p1, after the last permission. Add All appends it in reverse, so
    // the user's list becomes p3, then p1, then the last permission, and so on.
    click(form.get(), "btnAddAll");
    EXPECT_EQ(all->count(), 0);
    EXPECT_EQ(mine->count(), everything.size());
    EXPECT_EQ(itemsOf(mine).mid(0, 3), QStringList({p3, p1, everything[everything.size() - 1]}));

    click(form.get(), "btnRemoveAll");
    EXPECT_EQ(mine->count(), 0);
    EXPECT_EQ(all->count(), everything.size());

    // The ID travels with its name: what is saved is what the list shows.
    selectRows(all, {0, 1});
    click(form.get(), "btnAdd");
    const QStringList shown = itemsOf(mine);
    save();
    QStringList expected = shown;
    expected.sort(Qt::CaseInsensitive);
    QStringList stored = permissionsOf(id);
    stored.sort(Qt::CaseInsensitive);
    EXPECT_EQ(stored, expected);
}

TEST_F(EmployeeEntry, SaveWritesPermissionsByType)
{
    struct Case {
        const char* typeName;
        bool editable;
        QStringList stored;
    } cases[] = {
        {"User", true, {"Client View", "Driver Entry/Edit"}},   // the list as it stands
        {"Admin", false, {}},                                    // an Admin keeps no rows
        {"Manager", false, {"Client View", "Vehicle Entry/Edit"}},   // kept as listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        // Every case starts from a new User holding two rights, with names unique per case so the
        // Admin case's row can be found later by user name.
        const qint64 id = addEmployee(QString("T") + c.typeName, "Tess", QString("t") + c.typeName, userType);
        grant(id, {"Client View", "Vehicle Entry/Edit"});
        open();
        show(id);
        auto* all = w<QListWidget>("lstAllPermissions");
        auto* mine = w<QListWidget>("lstUserPermissions");
        // Only the User case edits the lists: one right out, one in. The other cases change only
        // the type.
        if (c.editable) {
            mine->setCurrentRow(mine->row(mine->findItems("Vehicle Entry/Edit", Qt::MatchExactly).first()));
            click(form.get(), "btnRemove");
            all->setCurrentRow(all->row(all->findItems("Driver Entry/Edit", Qt::MatchExactly).first()));
            click(form.get(), "btnAdd");
        } else {
            pick(form.get(), "cmbType", c.typeName);
        }
        // Both lists and Add All are enabled only for the User type.
        EXPECT_EQ(mine->isEnabled(), c.editable);
        EXPECT_EQ(w<QWidget>("btnAddAll")->isEnabled(), c.editable);
        save();
        ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
        // An Admin keeps no permission rows. A Manager keeps the rows granted earlier, since its
        // lists cannot be edited.
        EXPECT_EQ(permissionsOf(id), c.stored);
    }
    // A former Admin turned back into a User has everything under "All Permissions".
    const qint64 former = tdb.db().scalar("SELECT ID FROM Employee WHERE Username = 'tAdmin'").toLongLong();
    show(former);
    // Turned back into a User, he has no rows left, so every stored permission appears in the all
    // list and none in his own.
    pick(form.get(), "cmbType", "User");
    EXPECT_EQ(w<QListWidget>("lstUserPermissions")->count(), 0);
    EXPECT_EQ(w<QListWidget>("lstAllPermissions")->count(),
              tdb.db().scalar("SELECT COUNT(*) FROM Permission").toInt());
}

// --- who may grant what ---------------------------------------------------------------------------

TEST_F(EmployeeEntry, PrivilegeRules)
{
    // The clerk holds Employee Entry/Edit and Client View, and so lacks QB Sync and Delete
    // Invoice.
    const qint64 clerk = addEmployee("Clark", "Cy", "cy", userType);
    grant(clerk, {"Employee Entry/Edit", "Client View"});
    // Made an Admin without a user name or password at the start of every case. He cannot log in,
    // which leaves the fixture's Admin as the last Admin who can.
    const qint64 otherAdmin = addEmployee("Adler", "Ada", "ada", adminType);

    enum Target { NewEmployee, AUser, AnAdmin, Self };
    struct Case {
        const char* what;
        bool editorIsAdmin;
        Target target;
        std::function<void(EmployeeEntry&)> change;
        const char* refusal;   // null: saved
        // Done in the database after the editor logged in, before the window opens.
        std::function<void(EmployeeEntry&, qint64 shown)> before = {};
    };
    // Builds a change that picks the given type in the editor.
    auto pickType = [](const char* t) { return [t](EmployeeEntry& f) { pick(f.form.get(), "cmbType", t); }; };
    auto addPermission = [](const char* name) {
        return [name](EmployeeEntry& f) {
            auto* all = f.w<QListWidget>("lstAllPermissions");
            all->setCurrentRow(all->row(all->findItems(name, Qt::MatchExactly).first()));
            click(f.form.get(), "btnAdd");
        };
    };
    auto typePassword = [](EmployeeEntry& f) { type(f.form.get(), "txtPassword", "taken over"); };
    auto typeCity = [](EmployeeEntry& f) { type(f.form.get(), "txtCity", "Elsewhere"); };
    auto makeInactive = [](EmployeeEntry& f) { click(f.form.get(), "chkInactive"); };
    // Stores the shown employee as inactive, so clicking Inactive in the case makes him active.
    auto storedInactive = [](EmployeeEntry& f, qint64 id) {
        f.tdb.db().exec("UPDATE Employee SET Inactive = 1 WHERE ID = ?", {id});
    };
    // Demotes the logged-in editor in the database after login, while modMain::UserType still says
    // Admin. The refusal expected for this case shows that the stored type counts.
    auto demoteEditor = [](EmployeeEntry& f, qint64) {
        f.tdb.db().exec("UPDATE Employee SET UserTypeID = ? WHERE ID = ?", {f.userType, modMain::UserID});
    };
    const Case cases[] = {
        {"user makes a new Admin", false, NewEmployee, pickType("Admin"),
         "Only an Admin user can make an employee an Admin."},
        {"user makes a user Admin", false, AUser, pickType("Admin"),
         "Only an Admin user can make an employee an Admin."},
        {"user demotes an Admin", false, AnAdmin, pickType("User"),
         "Only an Admin user can change the type of an Admin."},
        {"user sets an Admin's password", false, AnAdmin, typePassword,
         "Only an Admin user can change the username or password of an Admin."},
        {"user edits an Admin's address", false, AnAdmin, typeCity, nullptr},
        {"Admin makes a user Admin", true, AUser, pickType("Admin"), nullptr},
        {"Admin demotes another Admin", true, AnAdmin, pickType("Manager"), nullptr},
        {"Admin changes own type", true, Self, pickType("User"), "You cannot change your own type."},
        {"user changes own permissions", false, Self, addPermission("Driver Entry/Edit"),
         "You cannot change your own permissions."},
        {"user edits own address", false, Self, typeCity, nullptr},
        {"user grants a right he holds", false, AUser, addPermission("Client View"), nullptr},
        {"user grants a right he lacks", false, AUser, addPermission("Delete Invoice"),
         "You can only grant permissions that you have yourself. You do not have:\nDelete Invoice"},
        {"Admin grants anything", true, AUser, addPermission("Delete Invoice"), nullptr},
        {"user sets the password of one with more rights", false, AUser, typePassword,
         "You can only change the username or password of an employee whose permissions you have yourself. "
         "You do not have:\nQB Sync"},
        {"user sets own password", false, Self, typePassword, nullptr},
        {"user makes an Admin inactive", false, AnAdmin, makeInactive,
         "Only an Admin user can make an Admin inactive."},
        {"user makes inactive one with more rights", false, AUser, makeInactive,
         "You can only make an employee inactive whose permissions you have yourself. You do not have:\nQB Sync"},
        {"Admin makes another Admin inactive", true, AnAdmin, makeInactive, nullptr},
        {"user makes an inactive Admin active", false, AnAdmin, makeInactive,
         "Only an Admin user can make an Admin active.", storedInactive},
        {"Admin makes an inactive Admin active", true, AnAdmin, makeInactive, nullptr, storedInactive},
        {"user makes active one with more rights", false, AUser, makeInactive,
         "You can only grant permissions that you have yourself. You do not have:\nQB Sync", storedInactive},
        {"Admin demoted elsewhere makes a user Admin", true, AUser, pickType("Admin"),
         "Only an Admin user can make an employee an Admin.", demoteEditor},
        // The other Admin has no login: the one logged in is the last who can log in.
        {"Admin makes himself inactive, the last Admin", true, Self, makeInactive,
         "This is the last active Admin who can log in. He cannot be made inactive, given another type or left "
         "without a username."},
        {"Admin sets a user's password", true, AUser, typePassword, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new target in each case, with no login and holding QB Sync, a right the clerk lacks.
        const qint64 target = addEmployee("Tobias", "Tim", "", userType, "");
        grant(target, {"QB Sync"});   // a right the clerk lacks: keeping it is not granting it
        // Earlier cases can demote or change these two Admins, so both are restored before every
        // case.
        tdb.db().exec("UPDATE Employee SET UserTypeID = ?, Username = '', Password = '', Inactive = 0 WHERE ID = ?",
                      {adminType, otherAdmin});
        tdb.db().exec("UPDATE Employee SET UserTypeID = ? WHERE ID = ?", {adminType, boss});
        // The login happens before the before hook, so the hook's database changes come after the
        // globals were set.
        logInAs(c.editorIsAdmin ? boss : clerk);
        qint64 shown = 0;
        // Chooses the employee to load. Self uses the ID the login just set, and NewEmployee
        // leaves 0 for a new record.
        switch (c.target) {
        case NewEmployee: break;
        case AUser: shown = target; break;
        case AnAdmin: shown = otherAdmin; break;
        case Self: shown = modMain::UserID; break;
        }
        if (c.before)
            c.before(*this, shown);
        open();
        if (shown)
            show(shown);
        else
            fillNew("Neu", "Nia", "User");
        // Snapshots of the rights and the row, taken before the change, to prove a refused save
        // wrote nothing.
        const QStringList rightsBefore = shown ? permissionsOf(shown) : QStringList();
        const QSqlRecord before = shown ? row(shown) : QSqlRecord();
        c.change(*this);
        // Counted after the change and before the save, so a refused new employee must add no row.
        const int employees = tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt();
        save();
        if (c.refusal) {
            ASSERT_EQ(msgs.shown().size(), 1) << msgs.texts().join("; ").toStdString();
            EXPECT_EQ(msgs.last().text, c.refusal);
            EXPECT_EQ(msgs.last().title, "Invalid Permission");
            EXPECT_EQ(msgs.last().icon, ferrow::vbExclamation);
            EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM Employee").toInt(), employees);
            if (shown) {
                // An unchanged RowVersion shows a refused save wrote nothing to the row. In
                // allowed cases the version must change.
                EXPECT_EQ(row(shown).value("RowVersion"), before.value("RowVersion"));
                EXPECT_EQ(permissionsOf(shown), rightsBefore);
            }
        } else {
            EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
            if (shown)
                EXPECT_NE(row(shown).value("RowVersion"), before.value("RowVersion"));
        }
    }
}

// --- side commands --------------------------------------------------------------------------------

TEST_F(EmployeeEntry, ReportButtonsAskTheirPermissions)
{
    const qint64 clerk = addEmployee("Clark", "Cy", "cy", userType);
    // Of the five report permissions the clerk holds only the Tasks Report one.
    grant(clerk, {"Employee Entry/Edit", "Employee Tasks Report"});
    logInAs(clerk);
    struct Case {
        const char* button;
        const char* permission;
    } cases[] = {
        {"btnTimeReport", "Employee Time Report"},
        {"btnDailyLogReport", "Employee Daily Log Report"},
        {"btnEvaluationReport", "Employee Evaluation Report"},
        {"btnPayrollNotesReport", "Employee Payroll Notes Report"},
        {"btnTasksReport", "Employee Tasks Report"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // With a new record on screen, every report button answers that no employee is selected,
        // before any permission is checked.
        click(form.get(), "btnNew");
        msgs.clear();
        click(form.get(), c.button);
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().text, "No Employee selected.");
        EXPECT_EQ(msgs.last().title, "No Employee Selected");

        show(clerk);
        msgs.clear();
        click(form.get(), c.button);
        // Whether the permission is held is asked of the current login. A held one gives a single
        // message naming the employee shown.
        const bool held = modMain::HasPermissionNamed(c.permission);
        if (!held) {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().text, "You do not have permission to view this record.");
            EXPECT_EQ(msgs.last().title, "Invalid Permission");
            EXPECT_EQ(msgs.last().icon, ferrow::vbExclamation);
        } else {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_TRUE(msgs.last().text.contains("Clark, Cy")) << msgs.last().text.toStdString();
        }
    }
    msgs.clear();
    // The clerk lacks the documents permission, so the button is refused.
    click(form.get(), "btnDocs");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().title, "Invalid Permission");
}

// --- the user made here logs in ----------------------------------------------------------------

TEST_F(EmployeeEntry, ANewUserLogsInWithExactlyTheRightsGivenHere)
{
    open();   // a freshly opened editor offers every permission to the new employee
    // No New click is needed, because the freshly opened editor is already on a new record.
    type(form.get(), "txtLastName", "Pratt");
    type(form.get(), "txtFirstName", "Pat");
    pick(form.get(), "cmbType", "User");
    type(form.get(), "txtUsername", "pat");
    // The password has spaces at both ends, yet the login below types it without them and
    // succeeds.
    type(form.get(), "txtPassword", "  s3cret pass ");
    auto* all = w<QListWidget>("lstAllPermissions");
    for (const char* name : {"Employee Entry/Edit", "Calendar Navigator"}) {
        all->setCurrentRow(all->row(all->findItems(name, Qt::MatchExactly).first()));
        click(form.get(), "btnAdd");
    }
    save();
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    const qint64 pat = shownId();
    // The editor is closed before the login, so only the main window and the login form remain.
    form.reset();

    // Log in through the login window inside the main window, as at start-up.
    modMain::SetUser(0, "", "");
    registerStaffForms();
    // A plain widget is registered under the calendar form's name only when no form is registered
    // yet, so its menu item has a window to open. It is removed at the end only if it was added
    // here.
    const bool hadCalendar = forms::isRegistered("frmCalendarNavigator");
    if (!hadCalendar)
        forms::registerForm("frmCalendarNavigator", [] {
            auto* stand = new QWidget;
            stand->setObjectName("frmCalendarNavigator");
            return stand;
        });
    auto mdi = std::make_unique<MDI>();
    // The main window waits for a login, as at start-up.
    mdi->LockUntilLogin();
    frmLogin* login = forms::load<frmLogin>();
    // The user name is typed in capitals with a trailing space. The login globals must still show
    // the stored "pat".
    type(login, "txtUsername", "PAT ");
    type(login, "txtPassword", "s3cret pass");
    click(login, "btnLogin");
    ASSERT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(modMain::UserID, pat);
    EXPECT_EQ(modMain::UserName, "pat");
    EXPECT_EQ(modMain::UserType, "User");

    // Every stored permission is asked of the new login, and exactly the two granted must answer
    // yes.
    QStringList names, granted;
    QSqlQuery q = tdb.db().query("SELECT Name FROM Permission ORDER BY Name");
    while (q.next())
        names << q.value(0).toString();
    for (const QString& name : names)
        if (modMain::HasPermissionNamed(name))
            granted << name;
    EXPECT_EQ(granted, QStringList({"Calendar Navigator", "Employee Entry/Edit"}));

    // Every menu item that asks a permission: the two open their windows, the rest refuse.
    for (const MDI::MenuEntry& e : MDI::menuEntries()) {
        // Menu entries without a permission or without a form are skipped.
        if (!e.permission || !e.form)
            continue;
        SCOPED_TRACE(e.name);
        msgs.clear();
        mdi->menuItemChosen(e.name);
        // e.form is copied into a QString so it can be compared with the two form names.
        const QString form = e.form;
        // Only the two granted windows open without a message. Every other item shows the single
        // refusal.
        if (form == "frmEmployeeEntry" || form == "frmCalendarNavigator") {
            EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
            EXPECT_NE(forms::findByClass(e.form), nullptr);
        } else {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().text, "You do not have permission to view this record.");
        }
    }
    // Closes every form the menu opened before the registration made here is undone.
    forms::closeAll();
    if (!hadCalendar)
        forms::unregisterForm("frmCalendarNavigator");
}

} // namespace
