// The time navigator: whose time it lists, its filters, the hours and totals it shows, what
// "Print" hands to the report, and where a double-click leads.
#include "TimeFixture.h"
#include "staff/Register.h"

#include "core/Changes.h"
#include "core/Interfaces.h"
#include "data/TimeNavigator.h"
#include "grid/FlexGrid.h"
#include "reports/Viewer.h"
#include "staff/frmEmployeeTimeNavigator.h"
#include "support/Widgets.h"

#include <QDateEdit>
#include <QLabel>
#include <QSqlRecord>

using namespace testing_support;
using namespace time_fixture;


namespace {

// kDec1 and kDec3 bracket kToday, so a range from one to the other covers three days.
const QDate kDec1(2010, 12, 1), kDec3(2010, 12, 3);

// Stands in for the client contact editor, which another part of the program provides.
class FakeContactEditor : public QWidget, public core::RecordEditor {
public:
    FakeContactEditor() { setObjectName("frmCustomerContactEntry"); }
    void SetContractID(qint64) override {}
    // Keeps the ID the navigator asked to load, so a test can check which contact a double-click
    // opened.
    void LoadRecord(qint64 id) override { loaded = id; }
    data::RecordKind recordKind() const override { return data::RecordKind::Contact; }
    qint64 loaded = 0;
};

// Adds Ann, an ordinary user who may open the navigator, and Bob, who has no rights, and spreads
// their time over 1 to 3 December; each test opens the window through open, so it can log in
// first.
class TimeNavigator : public TimeFixture {
public:
    void SetUp() override
    {
        // The base SetUp must run first, because the entries below need its time types, its
        // contract and a logged-in user.
        TimeFixture::SetUp();
        ann = addEmployee("Avery", "Ann", "ann");
        bob = addEmployee("Baker", "Bob", "bob");
        grant(ann, {"Employee Time Navigator"});
        // Today (2 December) and around it.
        entry(ann, kToday, 8, work, "ann works today, and this description runs past thirty characters");
        entry(bob, kToday, 4, vacation, "bob's day off");
        contact(bob, QDateTime(kToday, QTime(9, 0)), 90, 0.75, "bob visits Acme");
        entry(ann, kDec1, 2, work, "ann yesterday");
        // This contact and the next sit at 00:00:00 on 1 December and 23:59:59 on 3 December, the
        // two edges of a three-day range.
        contact(ann, QDateTime(kDec1, QTime(0, 0)), 30, 0, "ann at midnight");
        contact(ann, QDateTime(kDec3, QTime(23, 59, 59)), 1, 0, "ann late");
    }
    void TearDown() override
    {
        // The window is destroyed before the base TearDown closes the remaining windows and resets
        // the clock and the user.
        form.reset();
        TimeFixture::TearDown();
    }
    // The window is built only when called, so it reads whichever user and rights are current at
    // that moment.
    void open() { form = std::make_unique<frmEmployeeTimeNavigator>(); }
    template <class T> T* w(const char* name) { return child<T>(form.get(), name); }
    ferrow::FlexGrid* grid() { return w<ferrow::FlexGrid>("vsfgTime"); }
    QStringList listed()
    {
        QStringList out;
        // Row 0 is the header, so data rows start at 1.
        for (int r = 1; r < grid()->rows(); ++r)
            out << grid()->textMatrix(r, data::TimeColDescription);
        return out;
    }
    int rowOf(const QString& description)
    {
        // Returns the first row with that description; when there is none it records a non-fatal
        // failure and returns -1, so the test goes on.
        for (int r = 1; r < grid()->rows(); ++r)
            if (grid()->textMatrix(r, data::TimeColDescription) == description)
                return r;
        ADD_FAILURE() << "no row " << description.toStdString();
        return -1;
    }
    void range(const QDate& from, const QDate& to)
    {
        w<QDateEdit>("dtStart")->setDate(from);
        w<QDateEdit>("dtEnd")->setDate(to);
    }
    // An empty text chooses nothing.
    void choose(const char* list, const QString& text)
    {
        if (text.isEmpty())
            w<QComboBox>(list)->setCurrentIndex(-1);
        else
            pick(form.get(), list, text);
    }
    void doubleClick(const QString& description)
    {
        // The row is selected first, because the double-click signal carries no position and acts
        // on the grid's current row.
        grid()->setRow(rowOf(description));
        emit grid()->DblClick();
    }

    std::unique_ptr<frmEmployeeTimeNavigator> form;
    qint64 ann = 0, bob = 0;
};

TEST_F(TimeNavigator, WithoutTheManagerRightOnlyTheUsersOwnTimeIsListed)
{
    const QString annToday = "ann works today, and this description runs past thirty characters";
    // Ann holds only the navigator right, so her own name is the only employee offered.
    logInAs(ann);
    open();
    EXPECT_EQ(itemsOf(w<QComboBox>("cmbEmployee")), QStringList({"Avery, Ann"}));
    EXPECT_EQ(w<QComboBox>("cmbEmployee")->currentText(), "Avery, Ann");
    EXPECT_EQ(w<QDateEdit>("dtStart")->date(), kToday);
    EXPECT_EQ(w<QDateEdit>("dtEnd")->date(), kToday);
    EXPECT_EQ(listed(), QStringList({annToday}));   // the description is not cut
    click(form.get(), "bntClear");
    EXPECT_EQ(listed(), QStringList({annToday}));
    range(kDec1, kDec3);
    // Even with no employee chosen, the refresh lists only Ann's time, because without the manager
    // right her own filter holds.
    w<QComboBox>("cmbEmployee")->setCurrentIndex(-1);
    click(form.get(), "btnRefresh");
    // Both edge contacts are in, and contacts and time entries are mixed in date order.
    EXPECT_EQ(listed(), QStringList({"ann at midnight", "ann yesterday", annToday, "ann late"}));

    // A time manager clears to everyone.
    grant(ann, {"Employee Time Manager"});
    // Rights are read when the window opens, so it is rebuilt after the grant.
    form.reset();
    open();
    EXPECT_EQ(itemsOf(w<QComboBox>("cmbEmployee")), QStringList({"Avery, Ann", "Baker, Bob", "Boss, Bea"}));
    // On opening, the window still shows only Ann's own time for today; only Clear widens the list
    // to everyone.
    EXPECT_EQ(listed(), QStringList({annToday}));
    click(form.get(), "bntClear");
    EXPECT_EQ(w<QComboBox>("cmbEmployee")->currentIndex(), -1);
    EXPECT_EQ(listed(), QStringList({annToday, "bob's day off", "bob visits Acme"}));
}

TEST_F(TimeNavigator, FiltersNarrowTheList)
{
    open();   // as the administrator
    struct Case {
        const char* name;
        QDate from, to;
        const char* employee;
        const char* type;
        bool contract;
        QStringList expected;
    } cases[] = {
        {"one day of everyone", kToday, kToday, "", "", false,
         {"ann works today, and this description runs past thirty characters", "bob's day off", "bob visits Acme"}},
        {"an employee over three days", kDec1, kDec3, "Baker, Bob", "", false, {"bob's day off", "bob visits Acme"}},
        {"a time type", kDec1, kDec3, "", "Work", false,
         {"ann yesterday", "ann works today, and this description runs past thirty characters"}},
        {"a contract", kDec1, kDec3, "", "", true, {"ann at midnight", "bob visits Acme", "ann late"}},
        {"a type and a contract", kDec1, kDec3, "", "Work", true, {}},
        {"the end before the start", kDec3, kDec1, "", "", false, {}},
    };
    // The contract box shows a contract as the client name, a dash and the contract's ID, so the
    // text is built from acmeContract.
    const QString contract = "Acme - " + QString::number(acmeContract);
    // The cases run in order on one window, so each case sets every filter; choose clears any
    // filter the case before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        range(c.from, c.to);
        choose("cmbEmployee", c.employee);
        choose("cmbType", c.type);
        choose("cmbContract", c.contract ? contract : QString());
        click(form.get(), "btnRefresh");
        EXPECT_EQ(listed(), c.expected);
        // With nothing listed, each total must read 0.00 rather than keep the previous case's
        // figure.
        if (c.expected.isEmpty())
            for (const char* total : {"lblHours", "lblTravel", "lblTotal"})
                EXPECT_EQ(w<QLabel>(total)->text(), "0.00");
    }
}

TEST_F(TimeNavigator, HoursTravelAndTotalsAreShownToTheHundredth)
{
    open();
    // Clear, as the administrator, lists everyone's time for today: two time entries and Bob's
    // contact.
    click(form.get(), "bntClear");
    const int visit = rowOf("bob visits Acme");
    // A contact row is marked Contract in the type column, which is hidden.
    EXPECT_EQ(grid()->textMatrix(visit, data::TimeColTranType), "Contract");
    EXPECT_EQ(grid()->cellDisplayText(visit, data::TimeColHours), "1.50");   // 90 minutes
    EXPECT_EQ(grid()->cellDisplayText(visit, data::TimeColTravel), "0.75");
    // Dates show as month/day/year with two-digit month and day.
    EXPECT_EQ(grid()->cellDisplayText(visit, data::TimeColDate), "12/02/2010");
    EXPECT_EQ(grid()->cellDisplayText(rowOf("bob's day off"), data::TimeColTravel), "0.00");
    // The type and ID columns stay in the grid, hidden, so a double-click can still read them.
    EXPECT_TRUE(grid()->colHidden(data::TimeColTranType));
    EXPECT_TRUE(grid()->colHidden(data::TimeColTranID));
    // Hours 8 + 4 + 1.5; travel only on the contact.
    EXPECT_EQ(w<QLabel>("lblHours")->text(), "13.50");
    EXPECT_EQ(w<QLabel>("lblTravel")->text(), "0.75");
    // The total is hours plus travel: 13.50 + 0.75 = 14.25.
    EXPECT_EQ(w<QLabel>("lblTotal")->text(), "14.25");
}

TEST_F(TimeNavigator, PrintHandsOverTheLastFillWithItsCaptions)
{
    open();
    click(form.get(), "bntClear");
    range(kDec1, kDec3);
    pick(form.get(), "cmbType", "Work");
    click(form.get(), "btnRefresh");
    const QStringList shown = listed();
    ASSERT_EQ(shown.size(), 2);
    // Changed but not refreshed: the printout is still the list on screen, under its captions.
    pick(form.get(), "cmbType", "Vacation");
    pick(form.get(), "cmbEmployee", "Baker, Bob");
    range(kToday, kToday);

    // lastFill keeps the filters as they stood at the last refresh, with dates written
    // month/day/year without leading zeros, and the employee and the contract empty when none was
    // chosen.
    const frmEmployeeTimeNavigator::Printout& p = form->lastFill();
    EXPECT_EQ(p.startDate, "12/1/2010");
    EXPECT_EQ(p.endDate, "12/3/2010");
    EXPECT_EQ(p.employee, "");
    EXPECT_EQ(p.timeType, "Work");
    EXPECT_EQ(p.contract, "");

    // Printing asks its own right.
    logInAs(ann);
    // Clearing first lets the count below see only the boxes this click shows.
    msgs.clear();
    click(form.get(), "btnPrint");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, "You do not have permission to view this record.");
    EXPECT_EQ(msgs.last().title, "Invalid Permission");
    grant(ann, {"Report - Employee Time"});
    msgs.clear();
    click(form.get(), "btnPrint");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    // The report opens in a Viewer window, found by its class; its rows are compared through their
    // Description field.
    auto* viewer = dynamic_cast<Viewer*>(forms::findByClass("Viewer"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->report(), nullptr);
    EXPECT_EQ(viewer->report()->layoutName(), "crptEmployeeTimeNavigatorReport");
    const ferrow::report::ReportData& paper = viewer->report()->data();
    QStringList onPaper;
    for (const auto& row : paper.rows)
        onPaper << row[paper.indexOf("Description")].toString();
    EXPECT_EQ(onPaper, shown);   // the rows of the last fill, not of the filters changed since
}

TEST_F(TimeNavigator, DoubleClickOpensTheEntryOrAsksForTheContact)
{
    // Registers the staff windows, so a double-click can open the time entry editor by name.
    registerStaffForms();
    // The fake is registered under the contact editor's name so the navigator builds it instead;
    // it is unregistered at the end so later tests never see it.
    forms::registerForm("frmCustomerContactEntry", [] { return new FakeContactEditor; });
    logInAs(ann);
    open();
    range(kDec1, kDec3);
    click(form.get(), "btnRefresh");

    // A time entry opens without any further right, and the editor shows the ID from the row's
    // hidden ID column.
    doubleClick("ann yesterday");
    auto* editor = forms::findByClass("frmTimeEntry");
    ASSERT_NE(editor, nullptr);
    const int yesterday = rowOf("ann yesterday");
    EXPECT_EQ(child<QLabel>(editor, "lblID")->text(), grid()->textMatrix(yesterday, data::TimeColTranID));

    msgs.clear();
    // A contact needs the contact entry right; without it a message is shown and no editor opens.
    doubleClick("ann late");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().text, "You do not have permission to view this record.");
    EXPECT_EQ(forms::findByClass("frmCustomerContactEntry"), nullptr);

    grant(ann, {"Client Contact Entry/Edit"});
    msgs.clear();
    doubleClick("ann late");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    auto* contactEditor = dynamic_cast<FakeContactEditor*>(forms::findByClass("frmCustomerContactEntry"));
    ASSERT_NE(contactEditor, nullptr);
    // The fake received the contact's ID as it stands in the hidden ID column of that row.
    EXPECT_EQ(contactEditor->loaded, grid()->textMatrix(rowOf("ann late"), data::TimeColTranID).toLongLong());
    forms::closeAll();
    forms::unregisterForm("frmCustomerContactEntry");
}

TEST_F(TimeNavigator, TimeSavedAnywhereIsListedAndASortedRowStillOpensItsOwnRecord)
{
    registerStaffForms();
    logInAs(ann);
    open();
    range(kDec1, kDec3);
    click(form.get(), "btnRefresh");
    // The list before any change is announced, to compare against below.
    const QStringList before = listed();

    // A kind the list does not show changes nothing; a time entry or a contact is listed at once.
    const qint64 early = entry(ann, kDec1, 1, work, "ann early");
    core::deliver({false, data::RecordKind::Vehicle, acmeContract, {1}});
    EXPECT_EQ(listed(), before);
    // The time entry's change carries no contract (0); its ID alone is enough for the row to
    // appear.
    core::deliver({false, data::RecordKind::TimeEntry, 0, {early}});
    EXPECT_EQ(listed().size(), before.size() + 1);
    EXPECT_TRUE(listed().contains("ann early"));
    const qint64 visit = contact(ann, QDateTime(kDec3, QTime(10, 0)), 60, 0, "ann visits");
    // The contact's change carries its contract and its own ID.
    core::deliver({false, data::RecordKind::Contact, acmeContract, {visit}});
    EXPECT_TRUE(listed().contains("ann visits"));

    // Sorted by its description, a row still names its own entry.
    grid()->sortByColumn(data::TimeColDescription, Qt::DescendingOrder);
    doubleClick("ann early");
    auto* editor = forms::findByClass("frmTimeEntry");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(child<QLabel>(editor, "lblID")->text(), QString::number(early));
    // rowId follows the row through the sort, so it still gives this entry's ID rather than that
    // of the row first placed at this position.
    EXPECT_EQ(grid()->rowId(rowOf("ann early")), early);
    forms::closeAll();
}

} // namespace
