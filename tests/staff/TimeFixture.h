/*
 * Sets up each staff time test with a database, a client contract, an administrator who is logged
 * in, and the program clock fixed at kNow. Tests then add employees, rights, time entries and
 * contacts through the helpers, and may log in as someone else. SetUp must run before any helper,
 * because the helpers use the IDs it stores and logInAs reads the employee rows. The two employee
 * types are looked up, not inserted. TearDown resets the shared program state: it closes open
 * windows, then removes the clock and clears the current user.
 */
#pragma once
// A small firm for the time windows and the employee editor's notes and tasks: employees with
// user names, two time types, a client with a contract, a fixed clock (2 December 2010), and
// helpers to log in and to add time entries and client contacts.
#include "core/Forms.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "db/Record.h"
#include "controls/Services.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Clock.h"

#include <QComboBox>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace time_fixture {

// Every date the windows default to comes from this moment through the fixed clock, so kToday is
// what "today" means in every test.
inline const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));
inline const QDate kToday = kNow.date();

using testing_support::FixedClock;

class TimeFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        // The clock is set first so that windows and records made afterwards see 2 December 2010
        // rather than the real date.
        ferrow::setClock(std::make_unique<FixedClock>(kNow));
        auto& d = tdb.db();
        // The Admin and User types must already be in the test database; only the two time types,
        // the customer and its contract are inserted here.
        adminType = d.scalar("SELECT ID FROM EmployeeType WHERE Name = 'Admin'").toLongLong();
        userType = d.scalar("SELECT ID FROM EmployeeType WHERE Name = 'User'").toLongLong();
        work = d.insert("INSERT INTO EmployeeTimeType (Name) VALUES ('Work') RETURNING ID");
        vacation = d.insert("INSERT INTO EmployeeTimeType (Name) VALUES ('Vacation') RETURNING ID");
        acme = db::insertRecord(d, "Customer", {{"Name", QString("Acme")}});
        acmeContract = db::insertRecord(d, "ServiceContract", {{"CustomerID", acme}});
        boss = addEmployee("Boss", "Bea", "boss", adminType);
        // Logging in as the administrator gives every test a current user; a test that needs a
        // narrower user calls logInAs itself.
        logInAs(boss);
    }
    void TearDown() override
    {
        {
            // A test may leave typing unsaved: the windows go without a question.
            const core::ChangesAnswered answered;
            forms::closeAll();
        }
        // The clock and the user are program-wide, so each is reset here, or the next test would
        // inherit them.
        ferrow::setClock(nullptr);
        modMain::SetUser(0, "", "");
    }

    qint64 addEmployee(const QString& last, const QString& first, const QString& username, qint64 type = 0,
                       bool inactive = false)
    {
        // A type of 0 means the ordinary User type; inactive is stored as 1 or 0.
        return tdb.db().insert("INSERT INTO Employee (LastName, FirstName, Username, UserTypeID, Inactive) "
                               "VALUES (?, ?, ?, ?, ?) RETURNING ID",
                               {last, first, username, type ? type : userType, inactive ? 1 : 0});
    }
    void grant(qint64 employee, const QStringList& names)
    {
        // Each name becomes a permission ID inside the insert; a name with no Permission row
        // selects nothing and so inserts nothing.
        for (const QString& n : names)
            tdb.db().exec("INSERT INTO UserPermission (UserID, PermissionID) SELECT ?, ID FROM Permission WHERE Name = ?",
                          {employee, n});
    }
    void logInAs(qint64 id)
    {
        // The LEFT JOIN keeps an employee whose type row is missing; the type name then comes back
        // null and is passed on as an empty string.
        QSqlQuery q = tdb.db().query("SELECT E.Username, T.Name FROM Employee E LEFT JOIN EmployeeType T "
                                     "ON T.ID = E.UserTypeID WHERE E.ID = ?",
                                     {id});
        // An ASSERT in a void helper returns only from the helper: an unknown ID fails the test,
        // but the caller carries on.
        ASSERT_TRUE(q.next());
        modMain::SetUser(id, q.value(0).toString(), q.value(1).toString());
    }
    qint64 entry(qint64 who, const QDate& day, double hours, qint64 type, const QString& text)
    {
        // Every entry is marked as entered by boss at kNow, whoever it is for.
        return db::insertRecord(tdb.db(), "EmployeeTime",
                                {{"EmployeeID", who}, {"TranDate", day}, {"Hours", hours}, {"TypeID", type},
                                 {"Description", text}, {"EnteredBy", QString("boss")}, {"EnteredDate", kNow}});
    }
    qint64 contact(qint64 who, const QDateTime& start, int minutes, double travel, const QString& text)
    {
        // The end time is the start plus the minutes given, so a 90-minute contact spans 09:00 to
        // 10:30; the contract is always Acme's.
        return db::insertRecord(tdb.db(), "CustomerContact",
                                {{"EmployeeID", who}, {"ContractID", acmeContract}, {"StartTime", start},
                                 {"EndTime", start.addSecs(minutes * 60)}, {"TravelTime", travel},
                                 {"ShortDescription", text}});
    }
    static QStringList itemsOf(const QComboBox* c)
    {
        // Lists a combo box's texts in order, so a test can compare the whole list at once.
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }

    testing_support::TestDb tdb;
    // Being a member, it holds the message handler from the fixture's construction to its
    // destruction, so every box a test raises is recorded.
    testing_support::MessageRecorder msgs;
    // Filled in by SetUp and zero until then.
    qint64 adminType = 0, userType = 0, work = 0, vacation = 0, acme = 0, acmeContract = 0, boss = 0;
};

} // namespace time_fixture
