/*
 * Each core test's SetUp resets the modMain globals and only then installs a FakeClock as the
 * program clock, keeping a raw pointer to it. TearDown works in a fixed order: it closes every
 * form with unsaved changes treated as answered, deletes the main window, runs deferred deletions,
 * removes the clock and resets the globals again. The helpers reach the test database through d()
 * to insert employees and permissions and to read the login log back.
 */
#pragma once
// Shared set-up of the core tests: a fresh database, recorded message boxes, a clean program
// state, a controllable clock, and helpers to add employees and rights.
#include "core/Forms.h"
#include "core/MDI.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "db/Database.h"
#include "controls/Services.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace core_tests {

// Wall time and a monotonic count move only when a test calls advanceMs, which moves both by the
// same amount; setNow changes wall time alone.
class FakeClock : public ferrow::Clock {
public:
    QDateTime now() const override { return now_; }
    qint64 monotonicMs() const override { return ms_; }
    void advanceMs(qint64 ms) { ms_ += ms; now_ = now_.addMSecs(ms); }
    void setNow(const QDateTime& dt) { now_ = dt; }

private:
    QDateTime now_{QDate(2010, 12, 2), QTime(9, 30)};
    qint64 ms_ = 1000000;
};

// Deletes what closing left for later.
inline void flushDeletes()
{
    // Deferred deletions posted by deleteLater are not run by a bare processEvents outside an
    // event loop, so they are sent explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline void resetProgramState()
{
    // Signs the user out, empties the company texts, zeroes the delay, tax rate and preview size
    // and clears type-ahead, so no test sees what an earlier one loaded.
    modMain::SetUser(0, "", "");
    modMain::CompanyName = modMain::CompanyAddress1 = modMain::CompanyAddress2 = modMain::CompanyCity =
        modMain::CompanyState = modMain::CompanyZip = modMain::CompanyPhone = modMain::CompanyFax =
            modMain::CompanyEmail = modMain::CompanyWebsite = QString();
    modMain::KeyPressDelay = 0;
    modMain::TaxRate = 0;
    modMain::FilePreviewMaxSize = 0;
    modMain::ResetTypeAhead();
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        clock = new FakeClock;
        // setClock takes ownership; the raw pointer stays valid until TearDown installs nullptr.
        ferrow::setClock(std::unique_ptr<ferrow::Clock>(clock));
    }
    void TearDown() override
    {
        {
            // A test may leave typing unsaved: the windows go without a question.
            const core::ChangesAnswered answered;
            forms::closeAll();
        }
        // The main window goes after its forms have closed; the clock is removed only after
        // deferred deletions have run, and the globals are reset last so values set while forms
        // closed are cleared too.
        delete MDI::current();
        flushDeletes();
        ferrow::setClock(nullptr);
        resetProgramState();
    }

    db::Database& d() { return testDb.db(); }

    qint64 addEmployee(qint64 id, const QString& username, const QVariant& password, const QVariant& inactive = 0,
                       const QString& typeName = "User", const QString& first = "Ann", const QString& last = "Lee")
    {
        // An empty type name gives the fixed UserTypeID 9999 instead of a looked-up id; the NoType
        // login case expects such an employee to log in with an empty user type.
        const QVariant typeId = typeName.isEmpty()
            ? QVariant(9999)
            : d().scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {typeName});
        d().exec("INSERT INTO Employee (ID, Username, Password, Inactive, UserTypeID, FirstName, LastName) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {id, username, password, inactive, typeId, first, last});
        return id;
    }

    void grant(qint64 userId, const QString& permission)
    {
        const QVariant pid = d().scalar("SELECT ID FROM Permission WHERE Name = ?", {permission});
        // In a void helper ASSERT returns from grant only, but the test is still marked failed.
        ASSERT_TRUE(pid.isValid()) << "no permission " << permission.toStdString();
        d().exec("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)", {userId, pid});
    }

    // (UserID, Event) of every login log row, oldest first.
    QList<QPair<qint64, QString>> loginLog()
    {
        QList<QPair<qint64, QString>> rows;
        QSqlQuery q = d().query("SELECT UserID, Event FROM EmployeeLoginLog ORDER BY ID");
        while (q.next())
            rows << qMakePair(q.value(0).toLongLong(), q.value(1).toString());
        return rows;
    }

    testing_support::TestDb testDb;
    testing_support::MessageRecorder messages;
    FakeClock* clock = nullptr;
};

} // namespace core_tests
