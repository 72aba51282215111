// The main window's menus: every item asks its permission and then opens its window once.
#include "CoreFixture.h"
#include "core/Register.h"

#include "core/frmAbout.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

using namespace core_tests;


namespace {

// Stands in for the windows of the other subsystems.
class StubForm : public QWidget {
public:
    // The given name becomes both the object name and the window title, so each stub carries the
    // name of the form it replaces, and the fixed size gives its frame something to show.
    explicit StubForm(const QString& name)
    {
        setObjectName(name);
        setWindowTitle(name);
        resize(200, 120);
    }
};

// Builds a main window with one company row and a logged-in employee 7 of the ordinary type "User"
// who holds no permissions. Each test therefore starts from refusal and grants only what it needs.
class Menus : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The core forms are registered first. Every menu entry that names a form then gets a stub
        // factory, except the about box and the company settings, which stay the real core forms.
        // Entries whose form is null are skipped.
        registerCoreForms();
        for (const MDI::MenuEntry& e : MDI::menuEntries()) {
            const QString form = e.form ? QString::fromLatin1(e.form) : QString();
            if (!form.isEmpty() && form != "frmAbout" && form != "frmCompanyInfo")
                forms::registerForm(form, [form] { return new StubForm(form); });
        }
        d().exec("INSERT INTO Company (Name, State) VALUES (?, ?)", {"Acme", "TX"});
        // The employee's type is "User", and it is compared exactly: the admin test below shows
        // that only "Admin" passes every item.
        addEmployee(7, "joe", QString("x"), 0, "User");
        modMain::SetUser(7, "joe", "User");
        mdi = new MDI;
        mdi->show();
        // Without unlocking, every item except Exit stays disabled, as the locked-until-login test
        // checks.
        mdi->UnlockForUser("joe");
    }

    // The item is an object name such as "mnuVehicleType", the same value menuEntries() holds in
    // e.name, not a caption.
    void choose(const QString& item) { testing_support::click(mdi, item); }
    // Gives nullptr when no window of that class is open; the tests use this to tell whether an
    // item opened its window.
    QWidget* open(const char* form) { return forms::findByClass(form); }

    // Made anew in each SetUp.
    MDI* mdi = nullptr;
};

// Walks the menu bar depth-first, so each menu's caption comes just before its own items, and
// compares the captions with the expected order.
TEST_F(Menus, TreeHoldsEveryItemWithItsCaptionInOrder)
{
    const QStringList expected = {
        "File", "Setup", "Automation Server", "Exit",
        "Service Contracts", "Service Contract Entry/Edit", "Document Manager",
        "Calendar", "Calendar Navigator", "Event Entry",
        "Employee Time", "Time Navigator", "Time Entry/Edit",
        "Financial", "Billing Navigator", "QB Sync",
        "Administrative", "Client Contact Type Entry/Edit", "Client Contact Task Type Entry/Edit",
        "Client Entry/Edit", "Client Type Entry/Edit", "Drug & Alcohol Test Type Entry/Edit",
        "Employee Entry/Edit", "Employee Time Type Entry/edit", "Onsite Contract Report Template",
        "Registration Document Type Entry/Edit", "Vehicle Type Entry/Edit",
        "Reports", "Employee Reports", "Employee Time Report",
        "Help", "About"};
    QStringList shown;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            // A caption shows a literal ampersand doubled; collapsing it turns "Drug && Alcohol"
            // into "Drug & Alcohol", as written in expected.
            shown << a->text().replace("&&", "&");
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    walk(mdi->menuBar()->actions());
    EXPECT_EQ(shown, expected);
    // No action anywhere in the window may carry a keyboard shortcut; on failure the object name
    // tells which action has one.
    for (QAction* a : mdi->findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
}

// Every item with one permission: refused without it, opens its window with it.
TEST_F(Menus, EveryItemAsksItsPermission)
{
    // Entries with no permission, and entries accepting either of two permissions, are skipped;
    // the OrItems cases cover the latter.
    for (const MDI::MenuEntry& e : MDI::menuEntries()) {
        if (!e.permission || e.orPermission)
            continue;
        SCOPED_TRACE(e.name);
        // First pass with nothing granted: the item must show exactly one message with this text,
        // title and icon, and open no window.
        messages.clear();
        choose(e.name);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, "You do not have permission to view this record.");
        EXPECT_EQ(messages.last().title, "Invalid Permission");
        EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
        EXPECT_EQ(open(e.form), nullptr);

        // Clearing the table before granting leaves the user with exactly this permission, so an
        // item cannot pass on the strength of another entry's grant.
        d().exec("DELETE FROM UserPermission");
        grant(7, e.permission);
        messages.clear();
        choose(e.name);
        EXPECT_TRUE(messages.empty()) << messages.texts().join('|').toStdString();
        QWidget* form = open(e.form);
        ASSERT_NE(form, nullptr);
        // The window must sit in a subwindow of this main window's MDI area, not float on its own.
        EXPECT_TRUE(mdi->mdiArea()->subWindowList().contains(forms::frameOf(form)));
        // Closing everything and flushing deferred deletes means that the next entry's findByClass
        // cannot see a window left over from this one.
        forms::closeAll();
        flushDeletes();
        d().exec("DELETE FROM UserPermission");
    }
}

// One case for an item that accepts either of two permissions: what is granted, whether the form
// should open, and whether it should open read-only.
struct OrCase {
    const char* item;
    const char* form;
    const char* granted; // nullptr: neither
    bool opens;
    bool viewOnly;
};

// Runs the Menus fixture once for each OrCase.
class OrItems : public Menus, public ::testing::WithParamInterface<OrCase> {};

// The view permission opens the form with viewOnly true, the entry/edit permission opens it
// editable, and neither permission gives one Invalid Permission message.
TEST_P(OrItems, EitherNameOpensViewAloneOpensReadOnly)
{
    const OrCase& c = GetParam();
    if (c.granted)
        grant(7, c.granted);
    choose(c.item);
    QWidget* form = open(c.form);
    if (!c.opens) {
        EXPECT_EQ(form, nullptr);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().title, "Invalid Permission");
        return;
    }
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(messages.empty());
    // viewOnly is a dynamic property; a form that never sets it reads false.
    EXPECT_EQ(form->property("viewOnly").toBool(), c.viewOnly);
}

// Each of the two items is tried with its view permission, with its entry/edit permission, and
// with nothing granted.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrItems,
    ::testing::Values(OrCase{"mnuCustomerEntry", "frmCustomerEntry", "Client View", true, true},
                      OrCase{"mnuCustomerEntry", "frmCustomerEntry", "Client Entry/Edit", true, false},
                      OrCase{"mnuCustomerEntry", "frmCustomerEntry", nullptr, false, false},
                      OrCase{"mnuServiceContractEntry", "frmContractEntry", "Service Contract View", true, true},
                      OrCase{"mnuServiceContractEntry", "frmContractEntry", "Service Contract Entry/Edit", true,
                             false},
                      OrCase{"mnuServiceContractEntry", "frmContractEntry", nullptr, false, false}));

// The user type is compared case by case: "admin" is refused on the first item, while "Admin"
// opens every entry that has a form, with no message at all.
TEST_F(Menus, AdminPassesEveryItemButOnlyWhenSpelledExactly)
{
    modMain::SetUser(7, "joe", "admin");
    choose("mnuVehicleType");
    EXPECT_EQ(messages.shown().size(), 1) << "\"admin\" is an ordinary type";
    messages.clear();

    modMain::SetUser(7, "joe", "Admin");
    // No window is closed between choices, so all of them are open together when they are checked
    // below.
    for (const MDI::MenuEntry& e : MDI::menuEntries())
        if (e.form)
            choose(e.name);
    EXPECT_TRUE(messages.empty()) << messages.texts().join('|').toStdString();
    for (const MDI::MenuEntry& e : MDI::menuEntries())
        if (e.form)
            EXPECT_NE(open(e.form), nullptr) << e.form;
}

// Choosing an item whose window is already open must not create a second instance, move it,
// retitle it or bring it to the front.
TEST_F(Menus, ChoosingAnOpenWindowLeavesItAsItIs)
{
    modMain::SetUser(7, "joe", "Admin");
    choose("mnuCalendarNavigator");
    QWidget* calendar = open("frmCalendarNavigator");
    ASSERT_NE(calendar, nullptr);
    // Moving the frame and changing the title mark the window, so a recreated or reset instance
    // would be noticed.
    forms::frameOf(calendar)->move(40, 30);
    calendar->setWindowTitle("changed");
    // Opening a second window makes that window active, which lets the check below see whether the
    // calendar gets raised again.
    choose("mnuTimeEntry");
    QMdiSubWindow* active = mdi->mdiArea()->activeSubWindow();
    ASSERT_EQ(active, forms::frameOf(open("frmTimeEntry")));

    choose("mnuCalendarNavigator");
    EXPECT_EQ(open("frmCalendarNavigator"), calendar) << "no second instance";
    EXPECT_EQ(forms::frameOf(calendar)->pos(), QPoint(40, 30));
    EXPECT_EQ(calendar->windowTitle(), "changed");
    EXPECT_EQ(mdi->mdiArea()->activeSubWindow(), active) << "not brought to the front";
    // Only the calendar's frame and the time entry's frame are open.
    EXPECT_EQ(mdi->mdiArea()->subWindowList().size(), 2);
}

// With no factory registered for the form, the permission is still asked first, and only after the
// grant does the item say the window is unavailable.
TEST_F(Menus, WindowOfALaterVersionSaysSoAfterThePermission)
{
    forms::unregisterForm("frmQBSync");
    choose("QBSync");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Invalid Permission") << "the permission is asked first";
    messages.clear();
    // "QB Sync" is the permission's name; the item chosen is the object name "QBSync".
    grant(7, "QB Sync");
    choose("QBSync");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "This window is not available in this version of Ferrow.");
}

// Neither item checks a permission, even though this user holds none.
TEST_F(Menus, ExitAndAboutAskNothing)
{
    choose("About");
    EXPECT_TRUE(messages.empty());
    // The about box is the real core form rather than a stub, so its labels can be checked.
    auto* about = forms::find<frmAbout>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Screen");
    EXPECT_EQ(testing_support::child<QLabel>(about, "lblTitle")->text(), "Ferrow");
    EXPECT_EQ(testing_support::child<QLabel>(about, "lblVersion")->text(), "Version 2.7 12/2/2010");

    // The system-information button only shows a message with no icon and leaves the box open;
    // only cmdOK closes it.
    testing_support::click(about, "cmdSysInfo");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(messages.last().icon, ferrow::vbNoIcon);
    EXPECT_NE(forms::find<frmAbout>(), nullptr) << "the about box stays open";
    testing_support::click(about, "cmdOK");
    EXPECT_EQ(forms::find<frmAbout>(), nullptr);

    messages.clear();
    // Exit shows no message, and the login log gets exactly one Logoff row, for employee 7.
    choose("Exit");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(loginLog(), (QList<QPair<qint64, QString>>{{7, "Logoff"}}));
}

// Locking disables every entry except Exit, every top-level menu except File, and the status bar;
// unlocking enables all actions and fills the status panels.
TEST_F(Menus, LockedUntilLoginThenEverythingAndTheUserName)
{
    mdi->LockUntilLogin();
    for (const MDI::MenuEntry& e : MDI::menuEntries())
        EXPECT_EQ(mdi->findChild<QAction*>(e.name)->isEnabled(), QString(e.name) == "Exit") << e.name;
    for (const char* menu : {"mneServiceContracts", "mnuCalendar", "mnuEmployeeTime", "Financial", "mnuAdmin",
                             "mnuReports", "mnuEmployee", "Help"})
        EXPECT_FALSE(mdi->findChild<QMenu*>(menu)->menuAction()->isEnabled()) << menu;
    EXPECT_TRUE(mdi->findChild<QMenu*>("File")->menuAction()->isEnabled());
    EXPECT_FALSE(mdi->statusBar()->isEnabled());

    mdi->UnlockForUser("joe");
    for (QAction* a : mdi->findChildren<QAction*>())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Panel 1 holds the user name, panel 2 a time and panel 3 a date.
    EXPECT_EQ(mdi->panelText(1), "joe");
    EXPECT_EQ(mdi->panelText(3), "12/2/2010");
    EXPECT_EQ(mdi->panelText(2), "9:30 AM");

    // A user name that looks like markup is shown as stored, not rendered.
    const QString markup = "<b>jo</b>";
    // Unlocking a second time replaces the name shown in panel 1.
    mdi->UnlockForUser(markup);
    auto* panel = mdi->findChild<QLabel*>("StatusBar1_Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), markup);
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
}

// At two window sizes, once the layout has settled, the background picture keeps its size, and its
// centre lies within one pixel of the viewport's centre on both axes.
TEST_F(Menus, BackgroundPictureStaysCentred)
{
    for (QSize size : {QSize(900, 700), QSize(1300, 820)}) {
        mdi->resize(size);
        // The resize takes effect through pending events, which must run before the viewport is
        // measured.
        testing_support::settle();
        const QRect area = mdi->clientArea()->viewport()->rect();
        const QRect pic = mdi->clientArea()->backgroundImageRect();
        EXPECT_EQ(pic.size(), QSize(178, 161));
        // QRect::center halves with integers, so with an odd length the two centres can differ by
        // one pixel.
        EXPECT_LE(std::abs(pic.center().x() - area.center().x()), 1);
        EXPECT_LE(std::abs(pic.center().y() - area.center().y()), 1);
    }
}

} // namespace
