// The login window: every outcome with its message, the user's values, the status bar and
// what the login log recorded.
#include "CoreFixture.h"

#include "core/frmLogin.h"
#include "db/Password.h"

#include <QAction>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>

using namespace core_tests;

namespace {

// Before each login test the main window is shown and locked until login, and the login form is
// loaded.
class Login : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        mdi = new MDI;
        mdi->show();
        mdi->LockUntilLogin();
        login = forms::load<frmLogin>();
    }

    // Types both boxes and clicks Login, the same path a user takes.
    void attempt(const QString& name, const QString& password)
    {
        testing_support::type(login, "txtUsername", name);
        testing_support::type(login, "txtPassword", password);
        testing_support::click(login, "btnLogin");
    }

    MDI* mdi = nullptr;
    frmLogin* login = nullptr;
};

// One login case: typed name and password, the expected message and title (nullptr for both on
// success) and the number of login log rows written.
struct LoginCase {
    const char* name;
    const char* typedName;
    const char* typedPassword;
    const char* message; // nullptr: logs in
    const char* title;
    int logged;          // login log rows written
};

class LoginCases : public Login, public ::testing::WithParamInterface<LoginCase> {
protected:
    // Employees: an active admin; an inactive one (1); one with NULL Inactive; one whose type id
    // has no type; apostrophes in name and password; a password stored as plain text; an id above
    // 32767; and an Admin with an empty user name.
    void SetUp() override
    {
        Login::SetUp();
        addEmployee(1, "admin", db::hashPassword("secret"), 0, "Admin");
        addEmployee(2, "gone", db::hashPassword("secret"), 1);
        addEmployee(3, "limbo", db::hashPassword("secret"), QVariant());
        addEmployee(4, "notype", db::hashPassword("secret"), 0, "");
        addEmployee(5, "O'Brien", db::hashPassword("it's mine"), 0);
        addEmployee(6, "legacy", QString("old pass"), 0);
        addEmployee(40000, "far", db::hashPassword("secret"), 0);
        // An Admin whose login was taken away by clearing his user name: blanks never reach him.
        addEmployee(7, "", db::hashPassword("secret"), 0, "Admin");
    }
};

TEST_P(LoginCases, AnswersAndRecords)
{
    const LoginCase& c = GetParam();
    attempt(QString::fromUtf8(c.typedName), QString::fromUtf8(c.typedPassword));
    const auto log = loginLog();
    ASSERT_EQ(log.size(), c.logged);
    // A refusal shows one exclamation box, sets no user, keeps the window and leaves the menu item
    // disabled. When it was logged, the row has UserID 0 and both boxes are emptied.
    if (c.message) {
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join('|').toStdString();
        EXPECT_EQ(messages.last().text.toStdString(), c.message);
        EXPECT_EQ(messages.last().title.toStdString(), c.title);
        EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
        EXPECT_EQ(modMain::UserID, 0);
        EXPECT_EQ(modMain::UserName, "");
        EXPECT_NE(forms::find<frmLogin>(), nullptr) << "the login window stays";
        EXPECT_FALSE(mdi->findChild<QAction*>("CompanyInfo")->isEnabled());
        if (c.logged) {
            EXPECT_EQ(log.first(), qMakePair(qint64(0), QString("Login")));
            EXPECT_EQ(login->findChild<QLineEdit*>("txtUsername")->text(), "") << "both boxes are emptied";
            EXPECT_EQ(login->findChild<QLineEdit*>("txtPassword")->text(), "");
        }
    } else {
        EXPECT_TRUE(messages.empty()) << messages.texts().join('|').toStdString();
        EXPECT_NE(modMain::UserID, 0);
        EXPECT_EQ(log.first(), qMakePair(modMain::UserID, QString("Login")));
        EXPECT_EQ(forms::find<frmLogin>(), nullptr) << "the login window closes";
        EXPECT_EQ(mdi->panelText(1), modMain::UserName);
        EXPECT_TRUE(mdi->findChild<QAction*>("CompanyInfo")->isEnabled());
        EXPECT_TRUE(mdi->findChild<QAction*>("mnuEmployeeTimeReport")->isEnabled());
        EXPECT_TRUE(mdi->statusBar()->isEnabled());
    }
}

// An empty name or password is refused before any lookup, so no row is written; every other case
// writes one. Blanks are trimmed from the name but still checked and logged, and never match
// employee 7's empty name. The password " secret " also succeeds, so it is trimmed too. NULL
// Inactive counts as not active.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginCases,
    ::testing::Values(
        LoginCase{"EmptyName", "", "secret", "You must enter a username", "Invalid Username", 0},
        LoginCase{"EmptyPassword", "admin", "", "You must enter a password", "Invalid Password", 0},
        LoginCase{"BlanksOnlyName", "   ", "secret", "Your username and/or password is invalid.",
                  "Invalid Username/Password", 1},
        LoginCase{"WrongPassword", "admin", "Secret", "Your username and/or password is invalid.",
                  "Invalid Username/Password", 1},
        LoginCase{"UnknownUser", "nobody", "secret", "Your username and/or password is invalid.",
                  "Invalid Username/Password", 1},
        LoginCase{"Inactive", "gone", "secret", "Your username and/or password is invalid.",
                  "Invalid Username/Password", 1},
        LoginCase{"NullInactive", "limbo", "secret", "Your username and/or password is invalid.",
                  "Invalid Username/Password", 1},
        LoginCase{"Admin", "admin", "secret", nullptr, nullptr, 1},
        LoginCase{"NameTrimmedAndAnyCase", "  ADMIN ", " secret ", nullptr, nullptr, 1},
        LoginCase{"NoType", "notype", "secret", nullptr, nullptr, 1},
        LoginCase{"Apostrophes", "o'brien", "it's mine", nullptr, nullptr, 1},
        LoginCase{"LegacyClearText", "legacy", "old pass", nullptr, nullptr, 1},
        LoginCase{"IdAbove32767", "far", "secret", nullptr, nullptr, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Login, UserValuesAreTheStoredOnes)
{
    // UserName comes from the stored row: "Admin" even though "admin" is typed.
    addEmployee(1, "Admin", db::hashPassword("pw"), 0, "Admin");
    addEmployee(2, "notype", db::hashPassword("pw"), 0, "");
    addEmployee(40000, "far", db::hashPassword("pw"), 0, "User");
    attempt("admin", "pw");
    EXPECT_EQ(modMain::UserID, 1);
    EXPECT_EQ(modMain::UserName, "Admin") << "as stored, whatever case was typed";
    EXPECT_EQ(modMain::UserType, "Admin");
    EXPECT_EQ(mdi->panelText(1), "Admin");

    // Each round signs out and loads the login window again, because a success closed it.
    for (auto [name, id, type] : {std::tuple{"notype", 2, ""}, std::tuple{"far", 40000, "User"}}) {
        modMain::SetUser(0, "", "");
        login = forms::load<frmLogin>();
        attempt(name, "pw");
        EXPECT_EQ(modMain::UserID, id) << name;
        EXPECT_EQ(modMain::UserType, type) << name;
    }
}

// Each of the three failures is logged with UserID 0. The fourth attempt is right but waits 2
// seconds, is refused and is not logged; after the clock advances 2000 ms the same attempt logs
// in.
TEST_F(Login, FailedAttemptsThenSuccessRecordEveryAttempt)
{
    addEmployee(12, "ann", db::hashPassword("right"), 0);
    for (int i = 0; i < 3; ++i)
        attempt("ann", "wrong");
    // Three failures for a name: the next attempt waits, and is not checked meanwhile.
    messages.clear();
    attempt("ann", "right");
    EXPECT_EQ(modMain::UserID, 0);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.last().text.contains("Try again in 2 second(s).")) << messages.last().text.toStdString();
    clock->advanceMs(2000);
    attempt("ann", "right");
    EXPECT_EQ(modMain::UserID, 12);
    const QList<QPair<qint64, QString>> expected = {
        {0, "Login"}, {0, "Login"}, {0, "Login"}, {12, "Login"}};
    EXPECT_EQ(loginLog(), expected);
}

// Wrong passwords typed at one workstation hold the name back there only: the right password
// works at once at another. A name that is no user's leaves no trace of its text.
TEST_F(Login, FailuresAtOneWorkstationNeverHoldTheNameAtAnother)
{
    addEmployee(1, "admin", db::hashPassword("right"), 0, "Admin");
    // Restores the workstation name even when an assertion ends the test early.
    const auto restore = qScopeGuard([] { modMain::SetWorkstationName(QString()); });
    modMain::SetWorkstationName("front-desk");
    attempt("Admin-pw-2026", "right");
    for (int i = 0; i < 11; ++i) {
        clock->advanceMs(301000);   // past any wait, so each attempt is checked and counted
        attempt("admin", "wrong");
    }
    messages.clear();
    // After 11 counted failures the quoted wait is 300 seconds. This blocked attempt is not
    // logged, so front-desk holds 11 admin rows, not 12.
    attempt("admin", "right");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "There were too many failed attempts to log in as this user. Try again in 300 "
                                    "second(s).");

    modMain::SetWorkstationName("back-office");
    messages.clear();
    attempt("admin", "right");
    EXPECT_TRUE(messages.empty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(modMain::UserID, 1);
    QSqlQuery q = d().query("SELECT UserName, Workstation, COUNT(*) FROM EmployeeLoginLog "
                            "GROUP BY UserName, Workstation");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + " at " + q.value(1).toString() + ": " + q.value(2).toString();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"(unknown name) at front-desk: 1", "admin at back-office: 1",
                                 "admin at front-desk: 11"}));
}

// Return in the password box runs the attempt. Escape in the name box then closes the window, and
// since no one logged in, no Logoff row is added.
TEST_F(Login, EnterLogsInAndEscExitsWithoutLogoff)
{
    addEmployee(12, "ann", db::hashPassword("right"), 0);
    testing_support::type(login, "txtUsername", "ann");
    testing_support::type(login, "txtPassword", "wrong");
    auto* password = login->findChild<QLineEdit*>("txtPassword");
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    testing_support::settle();
    EXPECT_EQ(loginLog().size(), 1) << "Enter runs the attempt";
    ASSERT_EQ(messages.shown().size(), 1);

    QTest::keyClick(login->findChild<QLineEdit*>("txtUsername"), Qt::Key_Escape);
    testing_support::settle();
    EXPECT_EQ(loginLog().size(), 1) << "nobody logged in: no log-off";
}

// Exit on the main window after a login adds a Logoff row with the same user ID after the Login
// row.
TEST_F(Login, ExitRecordsLogoffOnlyWhenLoggedIn)
{
    addEmployee(12, "ann", db::hashPassword("right"), 0);
    attempt("ann", "right");
    testing_support::click(mdi, "Exit");
    const QList<QPair<qint64, QString>> expected = {{12, "Login"}, {12, "Logoff"}};
    EXPECT_EQ(loginLog(), expected);
}

} // namespace
