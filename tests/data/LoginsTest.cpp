// The credential check and the login log.
#include "data/Logins.h"
#include "db/Password.h"
#include "support/db/TestDb.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

class Logins : public ::testing::Test {
protected:
    void add(qint64 id, const QString& username, const QVariant& password, const QVariant& inactive,
             const QString& type)
    {
        const QVariant typeId = type.isEmpty() ? QVariant(9999)
                                               : t.db().scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {type});
        t.db().exec("INSERT INTO Employee (ID, Username, Password, Inactive, UserTypeID) VALUES (?, ?, ?, ?, ?)",
                    {id, username, password, inactive, typeId});
    }
    TestDb t;
};

TEST_F(Logins, OnlyAnActiveUserWithTheRightPasswordGetsIn)
{
    const QString hash = db::hashPassword("secret");
    add(1, "Admin", hash, 0, "Admin");
    add(2, "gone", hash, 1, "User");
    add(3, "limbo", hash, QVariant(QMetaType(QMetaType::Int)), "User");
    add(4, "notype", hash, 0, "");
    add(40000, "far", hash, 0, "User");
    struct Case {
        const char* name;
        const char* password;
        qint64 id;   // 0: refused
        const char* userName;
        const char* type;
    } cases[] = {
        {"admin", "secret", 1, "Admin", "Admin"},   // any case; the stored name comes back
        {"admin", "Secret", 0, "", ""},
        {"nobody", "secret", 0, "", ""},
        {"gone", "secret", 0, "", ""},
        {"limbo", "secret", 0, "", ""},          // NULL inactive does not pass as active
        {"notype", "secret", 4, "notype", ""},
        {"far", "secret", 40000, "far", "User"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<data::LoginUser> user = data::checkLogin(c.name, c.password, t.db());
        ASSERT_EQ(user.has_value(), c.id != 0);
        if (user) {
            EXPECT_EQ(user->id, c.id);
            EXPECT_EQ(user->userName, c.userName);
            EXPECT_EQ(user->userType, c.type);
        }
    }
}

// Clearing an employee's user name takes his login away: no name of blanks, nor one the
// database's collation takes for an empty one, logs in with his password, and a clear-text
// password stays as it was (no login re-hashed it).
TEST_F(Logins, ABlankOrEmptyNameNeverLogsIn)
{
    add(1, "", db::hashPassword("secret"), 0, "Admin");
    add(2, "", QString("old pass"), 0, "User");
    const struct {
        const char* what;
        const char* typed;
    } names[] = {{"empty", ""}, {"blanks", "   "}, {"tabs and blanks", "\t \t"}, {"zero-width space", "\u200b"}};
    for (const auto& n : names) {
        for (const char* password : {"secret", "old pass"}) {
            SCOPED_TRACE(std::string(n.what) + " / " + password);
            EXPECT_FALSE(data::checkLogin(QString::fromUtf8(n.typed), password, t.db()));
        }
    }
    EXPECT_EQ(t.db().scalar("SELECT Password FROM Employee WHERE ID = 2").toString(), "old pass");
}

TEST_F(Logins, AClearTextPasswordIsReplacedByItsHashOnce)
{
    add(6, "legacy", QString("old pass"), 0, "User");
    EXPECT_FALSE(data::checkLogin("legacy", "wrong", t.db()));
    EXPECT_EQ(t.db().scalar("SELECT Password FROM Employee WHERE ID = 6").toString(), "old pass")
        << "a failed attempt changes nothing";
    ASSERT_TRUE(data::checkLogin("legacy", "old pass", t.db()));
    const QString stored = t.db().scalar("SELECT Password FROM Employee WHERE ID = 6").toString();
    EXPECT_TRUE(db::isPasswordHash(stored));
    EXPECT_TRUE(db::verifyPassword(stored, "old pass"));
    EXPECT_TRUE(data::checkLogin("legacy", "old pass", t.db())) << "the hash lets the same password in";
}

// Every row names the workstation it was made at. A failed attempt keeps the name typed only
// when it is an employee's (an inactive one's too); any other text may be a password typed
// into the wrong box, and the row says only that an unknown name was tried.
TEST_F(Logins, EventsAreLoggedInOrderWithTheirWorkstationAndNoUnknownName)
{
    add(12, "ann", db::hashPassword("pw"), 0, "User");
    add(13, "Gone", db::hashPassword("pw"), 1, "User");
    add(14, "", QString(""), 0, "User");   // an employee without a login
    const QDateTime when(QDate(2010, 12, 2), QTime(9, 30));
    data::recordLoginEvent(0, when, data::LoginEvent::Login, "Admin-pw-2026", "front-desk", t.db());
    data::recordLoginEvent(0, when, data::LoginEvent::Login, "ANN", "front-desk", t.db());
    data::recordLoginEvent(0, when, data::LoginEvent::Login, "gone", "front-desk", t.db());
    data::recordLoginEvent(0, when, data::LoginEvent::Login, "", "front-desk", t.db());
    data::recordLoginEvent(12, when, data::LoginEvent::Login, "ann", "back-office", t.db());
    data::recordLoginEvent(12, when.addSecs(60), data::LoginEvent::Logoff, "ann", "back-office", t.db());
    QSqlQuery q = t.db().query("SELECT UserID, Event, UserName, Workstation FROM EmployeeLoginLog ORDER BY ID");
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join(" | ");
    EXPECT_EQ(rows, QStringList({"0 | Login | (unknown name) | front-desk", "0 | Login | ANN | front-desk",
                                 "0 | Login | gone | front-desk", "0 | Login | (unknown name) | front-desk",
                                 "12 | Login | ann | back-office", "12 | Logoff | ann | back-office"}));
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM EmployeeLoginLog WHERE UserName LIKE ?", {"%pw-2026%"}).toInt(), 0);
}

// An unknown name (or an inactive one) costs the same work as a known one with a wrong
// password: one Argon2id verification at the cost of the hashes the program makes, so the time
// a refusal takes does not tell which names exist. The work is counted, not timed: a busy
// machine makes any one check take longer.
TEST_F(Logins, AnUnknownNameTakesAsLongAsAWrongPassword)
{
    const QString hash = db::hashPassword("right");
    add(6, "known", hash, 0, "User");
    add(7, "gone", hash, 1, "User");
    QStringList verified;
    db::setHashCheckObserver([&verified](const QString& settings) { verified << settings; });
    const auto restore = qScopeGuard([] { db::setHashCheckObserver({}); });
    const QString cost = hash.section('$', 0, 3);
    ASSERT_TRUE(cost.startsWith("$argon2id$")) << cost.toStdString();
    const struct {
        const char* name;
        const char* password;
        bool in;
    } cases[] = {{"nobody", "wrong", false}, {"gone", "right", false}, {"known", "wrong", false}, {"known", "right", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        verified.clear();
        EXPECT_EQ(data::checkLogin(c.name, c.password, t.db()).has_value(), c.in);
        EXPECT_EQ(verified, QStringList{cost});
    }
}

// Failures for one name at one workstation make later attempts there wait, growing, counted
// from the log (so across restarts and copies); a successful login there starts the count again.
// Other names are not slowed, and the name is never held back at another workstation. Names
// that are no employee's count together, so guessing names backs off as well.
TEST_F(Logins, RepeatedFailuresForANameMakeTheNextAttemptAtThatWorkstationWait)
{
    add(6, "Ann", db::hashPassword("pw"), 0, "User");
    add(7, "bob", db::hashPassword("pw"), 0, "User");
    const QDateTime start(QDate(2010, 12, 2), QTime(9, 0));
    const QString here = "ws-1", there = "ws-2";
    auto fail = [&](const QDateTime& when, const QString& name = "ann", const QString& at = "ws-1") {
        data::recordLoginEvent(0, when, data::LoginEvent::Login, name, at, t.db());
    };
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start), 0);
    for (int i = 0; i < 3; ++i)
        fail(start.addSecs(i));
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start.addSecs(2)), 2) << "after three failures: two seconds";
    EXPECT_EQ(data::loginWaitSeconds("ANN", here, start.addSecs(4)), 0) << "names are compared without case";
    fail(start.addSecs(4));
    fail(start.addSecs(6));
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start.addSecs(6)), 8);
    EXPECT_EQ(data::loginWaitSeconds("bob", here, start.addSecs(6)), 0);
    for (int i = 0; i < 20; ++i)
        fail(start.addSecs(10 + i));
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start.addSecs(29)), 300) << "at most five minutes";
    // The count is read from the database: a second copy of the program at the same
    // workstation sees the same ...
    auto other = t.openSecond();
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start.addSecs(29), *other), 300);
    // ... and another workstation none at all, nor after two failures of its own.
    EXPECT_EQ(data::loginWaitSeconds("ann", there, start.addSecs(29), *other), 0);
    fail(start.addSecs(30), "ann", there);
    fail(start.addSecs(31), "ann", there);
    EXPECT_EQ(data::loginWaitSeconds("ann", there, start.addSecs(31)), 0);
    // A successful login elsewhere leaves the count here as it is; one here starts again.
    data::recordLoginEvent(6, start.addSecs(40), data::LoginEvent::Login, "ann", there, t.db());
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start.addSecs(41)), 288);
    data::recordLoginEvent(6, start.addSecs(400), data::LoginEvent::Login, "ann", here, t.db());
    EXPECT_EQ(data::loginWaitSeconds("ann", here, start.addSecs(401)), 0);

    // Unknown names share one count at a workstation, whatever was typed.
    fail(start.addSecs(500), "carl", here);
    fail(start.addSecs(501), "dora", here);
    fail(start.addSecs(502), "Admin-pw-2026", here);
    EXPECT_EQ(data::loginWaitSeconds("eve", here, start.addSecs(502)), 2);
    EXPECT_EQ(data::loginWaitSeconds("eve", there, start.addSecs(502)), 0);
    EXPECT_EQ(data::loginWaitSeconds("bob", here, start.addSecs(502)), 0);
}

// Attempts dated after now (a clock that ran ahead and was set back, rows written by hand)
// never make the wait longer than five minutes, and a success dated ahead does not wipe out the
// failures before it.
TEST_F(Logins, AttemptsDatedAheadNeverStretchTheWait)
{
    add(6, "ann", db::hashPassword("pw"), 0, "User");
    const QDateTime now(QDate(2010, 12, 2), QTime(9, 0));
    const struct {
        const char* workstation;
        qint64 ahead;   // seconds
    } cases[] = {{"ws-day", 86400}, {"ws-decade", 3650LL * 86400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workstation);
        for (int i = 0; i < 11; ++i)
            data::recordLoginEvent(0, now.addSecs(c.ahead + i), data::LoginEvent::Login, "ann", c.workstation, t.db());
        EXPECT_LE(data::loginWaitSeconds("ann", c.workstation, now, t.db()), 300);
        EXPECT_EQ(data::loginWaitSeconds("ann", c.workstation, now.addSecs(300), t.db()), 0);
    }
    for (int i = 0; i < 3; ++i)
        data::recordLoginEvent(0, now.addSecs(i), data::LoginEvent::Login, "ann", "ws-1", t.db());
    data::recordLoginEvent(6, now.addDays(1), data::LoginEvent::Login, "ann", "ws-1", t.db());
    EXPECT_EQ(data::loginWaitSeconds("ann", "ws-1", now.addSecs(2), t.db()), 2);
}

} // namespace
