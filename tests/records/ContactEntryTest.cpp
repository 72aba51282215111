// The client contact editor: its required fields, the start and end pickers, travel time, the
// employee list, and the task lines saved with the contact as one change.
#include "RecordsTest.h"

#include "contracts/frmContractEntry.h"
#include "data/RecordsFixture.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "records/frmCustomerContactEntry.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

using namespace records_test;
using testing_support::click;
using testing_support::pick;
using testing_support::type;

namespace {

// The exact text shown when a contact is saved without one of its four required fields; tests
// compare it verbatim, so a change to the form's wording must be made here too.
const QString kRequired = "You must enter an employee, type, short description and status before saving.";
// Shown by Update for every refused task line: a missing task or quantity, a non-numeric quantity
// or price, or a category without an item.
const QString kLineMessage = "You must enter a task and quantity before saving. If Category selected, you must select "
                             "item. Qty must be numeric.";

// One task line as addLine types it; an empty task, category or item leaves that combo untouched,
// while qty, price and notes are always typed, so an empty string there clears the box.
struct Line {
    QString task;
    // Defaults to "1" so cases that name only a task still pass the quantity check.
    QString qty = "1";
    QString category;
    QString item;
    QString price;
    QString notes;
};

// Every test starts from RecordsTest's data, then adds three employees, two contact types, two
// task types, a vehicle on each contract and one driver on contractA.
class ContactEntry : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Another employee of the same name comes first in the list.
        namesake = employee("Smith", "John");
        // Inserted after its namesake, so it is the second "Smith, John" in the list;
        // TheLoggedInUserIsChosenByEmployeeID depends on that order to show the choice is made by
        // ID, not by name.
        me = employee("Smith", "John");
        brandt = employee("Brandt", "Tom");
        modMain::SetUser(me, "jsmith", "Admin");
        // Kept because RoundTrip and the contacts inserted directly need its ID as ContactTypeID.
        phone = insert("CustomerContactType", {{"Name", "Phone"}});
        insert("CustomerContactType", {{"Name", "Visit"}});
        insert("ContactTaskType", {{"Name", "Audit"}});
        insert("ContactTaskType", {{"Name", "Call"}});
        // One unit per contract: only T-12 may appear among the Vehicle items of a contact on
        // contractA.
        vehicle(contractA, "T-12");
        vehicle(contractB, "B-1");
        driver(contractA, "Ann", "Young");
    }
    qint64 employee(const QString& last, const QString& first, bool inactive = false)
    {
        // Inactive is stored as 1 or 0.
        return insert("Employee", {{"LastName", last}, {"FirstName", first}, {"Inactive", inactive ? 1 : 0}});
    }
    // Opens the editor on contractA with type, short description and status filled; the employee
    // is already the logged-in user, so the contact saves as it stands.
    frmCustomerContactEntry* newContact()
    {
        auto* f = open<frmCustomerContactEntry>();
        f->SetContractID(contractA);
        pick(f, "cmbType", "Phone");
        type(f, "txtShort", "Quarterly review");
        pick(f, "cmbStatus", "Open");
        return f;
    }
    // Fills the task editor and presses Update, which only changes the grid; nothing reaches
    // CustomerContactTask before the contact's Save.
    void addLine(QWidget* f, const Line& l)
    {
        if (!l.task.isEmpty())
            pick(f, "cmbTask", l.task);
        type(f, "txtQty", l.qty);
        if (!l.category.isEmpty())
            pick(f, "cmbCategory", l.category);
        if (!l.item.isEmpty())
            pick(f, "cmbItem", l.item);
        type(f, "txtAmount", l.price);
        type(f, "txtNotes", l.notes);
        click(f, "btnUpdate");
    }
    // Row 0 of the task grid is its header, so lines start at row 1 and rows() counts one more
    // than the lines shown.
    static ferrow::FlexGrid* grid(QWidget* f) { return w<ferrow::FlexGrid>(f, "vsfgTasks"); }
    static void clickRow(QWidget* f, int row)
    {
        // Sets the current row and then raises Click, the order a user's click gives, so the form
        // loads that row into the editor; settle lets its handlers finish before the test reads
        // the controls.
        grid(f)->setRow(row);
        emit grid(f)->Click();
        testing_support::settle();
    }
    // Task, Qty, Category, Item, Notes, Invoice, Price of a grid row.
    static QStringList shownLine(QWidget* f, int row)
    {
        QStringList out;
        // Columns 0, 1 and 3 are not compared here; column 0 is read on its own after a failed
        // save.
        for (int c : {2, 4, 5, 6, 7, 8, 9})
            out << grid(f)->textMatrix(row, c);
        return out;
    }
    static void setTime(QWidget* f, const char* name, const QTime& t)
    {
        w<QTimeEdit>(f, name)->setTime(t);
        testing_support::settle();
    }
    static QDateTime shownMoment(QWidget* f, const char* date, const char* time)
    {
        // Combines the separate date picker and time editor into the moment the form shows, e.g.
        // dtEndDate 2010-12-03 and dtEnd 00:05 give 2010-12-03 00:05.
        return QDateTime(w<records::DatePicker>(f, date)->date(), w<QTimeEdit>(f, time)->time());
    }
    qint64 savedID(QWidget* f)
    {
        click(f, "btnSave");
        // Any message at all fails the test, with its texts printed, so a refused save cannot pass
        // unnoticed as an ID of 0.
        EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
        // lblID holds the saved contact's ID; an empty label gives 0.
        return label(f, "lblID").toLongLong();
    }
    QList<QVariantList> storedLines(qint64 contact)
    {
        QList<QVariantList> out;
        // Ordered by ID, the order the lines were written; Price and InvoiceID map NULL to an
        // invalid QVariant so a missing price can be told apart from a price of 0.
        QSqlQuery q = database().query("SELECT Notes, Qty, Price, InvoiceID FROM CustomerContactTask WHERE ContactID = ? "
                                       "ORDER BY ID",
                                       {contact});
        while (q.next())
            out.append({db::toText(q.value(0)), db::toDouble(q.value(1)), q.value(2).isNull() ? QVariant() : QVariant(db::toDouble(q.value(2))),
                        q.value(3).isNull() ? QVariant() : QVariant(db::toId(q.value(3)))});
        return out;
    }
    qint64 namesake = 0;
    qint64 me = 0;
    qint64 brandt = 0;
    qint64 phone = 0;
};

// --- the contact -------------------------------------------------------------------------------

TEST_F(ContactEntry, NeedsAnEmployeeTypeShortDescriptionAndStatus)
{
    // Each case names the controls to set and whether the contact saves; "the user alone" relies
    // on the preselected employee, and the last case shows a single space counts as a short
    // description.
    checkRequired<frmCustomerContactEntry>(
        {{"the user alone", {}, false},
         {"no short description", {{"cmbType", "Phone"}, {"cmbStatus", "Open"}}, false},
         {"no status", {{"cmbType", "Phone"}, {"txtShort", "Call"}}, false},
         {"no type", {{"txtShort", "Call"}, {"cmbStatus", "Open"}}, false},
         {"all four", {{"cmbType", "Phone"}, {"txtShort", " "}, {"cmbStatus", "Void"}}, true}},
        "CustomerContact", kRequired);

    // "New" chooses no employee.
    auto* f = newContact();
    // New clears the employee as well, so refilling the other three is not enough to save.
    click(f, "btnNew");
    pick(f, "cmbType", "Phone");
    type(f, "txtShort", "Call");
    pick(f, "cmbStatus", "Open");
    // Drops the messages from checkRequired so the count below sees only this Save.
    messages.clear();
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, kRequired);
}

TEST_F(ContactEntry, RoundTrip)
{
    // Each case gives the control, the value entered, the column, the value stored and, for travel
    // time, the text shown again, "1.50".
    const qint64 id = roundTrip<frmCustomerContactEntry>(
        {{"cmbEmployee", "Brandt, Tom", "EmployeeID", brandt},
         {"dtStartDate", QDate(2010, 11, 29), "StartTime", QDate(2010, 11, 29)},
         {"txtTravel", "1.5", "TravelTime", 1.5, "1.50"},
         {"cmbType", "Phone", "ContactTypeID", phone},
         {"txtShort", "Quarterly review", "ShortDescription", "Quarterly review"},
         {"txtDesc", "Went through\nthe files", "Description", "Went through\nthe files"},
         {"txtLocation", "Main office", "Location", "Main office"},
         {"cmbStatus", "Closed", "Status", "Closed"}},
        "CustomerContact");
    // Both at 08:00 AM; the start date carried the end date along.
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("StartTime")), QDateTime(QDate(2010, 11, 29), QTime(8, 0)));
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("EndTime")), QDateTime(QDate(2010, 11, 29), QTime(8, 0)));
    auto* f = open<frmCustomerContactEntry>();
    // The window title and the tab caption are checked as the user sees them.
    EXPECT_EQ(f->windowTitle(), "Client Contact Entry/Edit");
    EXPECT_EQ(w<QTabWidget>(f, "SSTab1")->tabText(1), "Task Info");
}

TEST_F(ContactEntry, TheLoggedInUserIsChosenByEmployeeID)
{
    auto* f = open<frmCustomerContactEntry>();
    auto* employees = w<QComboBox>(f, "cmbEmployee");
    // Sorted by last then first name; both Smiths show the same text, so only currentData can tell
    // them apart.
    EXPECT_EQ(items(employees), QStringList({"Brandt, Tom", "Smith, John", "Smith, John"}));
    EXPECT_EQ(employees->currentData().toLongLong(), me);
    // Index 2 is the second Smith, the logged-in user, not the first match by name.
    EXPECT_EQ(employees->currentIndex(), 2);
    // Setting the contract afterwards keeps the chosen employee.
    f->SetContractID(contractA);
    EXPECT_EQ(employees->currentData().toLongLong(), me);
}

TEST_F(ContactEntry, AnInactiveEmployeeStaysOnTheContact)
{
    const qint64 gone = employee("Adams", "Al", true);
    const qint64 id = insert("CustomerContact", {{"ContractID", contractA}, {"EmployeeID", gone}, {"ContactTypeID", phone},
                                                 {"ShortDescription", "Old"}, {"Status", "Open"},
                                                 {"StartTime", QDateTime(QDate(2010, 1, 4), QTime(9, 0))},
                                                 {"EndTime", QDateTime(QDate(2010, 1, 4), QTime(9, 15))}});
    auto* f = open<frmCustomerContactEntry>();
    // Inactive employees are left out of the list for a new contact.
    EXPECT_FALSE(items(w<QComboBox>(f, "cmbEmployee")).contains("Adams, Al"));
    f->LoadContact(id);
    // Loading a contact adds its inactive employee, marked " (inactive)", and selects it.
    EXPECT_EQ(w<QComboBox>(f, "cmbEmployee")->currentText(), "Adams, Al (inactive)");
    savedID(f);
    // Saving keeps the inactive employee's ID instead of switching to the logged-in user.
    EXPECT_EQ(db::toId(row("CustomerContact", id).value("EmployeeID")), gone);
    click(f, "btnNew");
    // New drops the added entry again.
    EXPECT_FALSE(items(w<QComboBox>(f, "cmbEmployee")).contains("Adams, Al (inactive)"));
}

TEST_F(ContactEntry, TheEndFollowsTheStart)
{
    // Each case sets only the start time on a new contact; the end lands 15 minutes later, moving
    // to the next day when that passes midnight, e.g. 23:50 gives 00:05 on the 3rd.
    const QDate day(2010, 12, 2);
    const struct {
        const char* what;
        QTime start;
        QDateTime end;
    } cases[] = {
        {"a quarter of an hour later", QTime(10, 0), QDateTime(day, QTime(10, 15))},
        {"past midnight: the next day", QTime(23, 50), QDateTime(day.addDays(1), QTime(0, 5))},
        {"just before midnight", QTime(23, 45), QDateTime(day.addDays(1), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* f = newContact();
        setTime(f, "dtStart", c.start);
        EXPECT_EQ(shownMoment(f, "dtEndDate", "dtEnd"), c.end);
        const qint64 id = savedID(f);
        // The stored start carries the date day, so the new form opens on that date.
        EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("StartTime")), QDateTime(day, c.start));
        EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("EndTime")), c.end);
        // Closed so the next case starts from a fresh form.
        forms::closeAll();
    }

    // A new start date takes the end along, to the next day for a contact past midnight;
    // changing the end moves nothing.
    auto* f = newContact();
    setTime(f, "dtStart", QTime(23, 50));
    w<records::DatePicker>(f, "dtStartDate")->setDate(QDate(2010, 12, 10));
    // 23:50 plus 15 minutes crosses midnight, so the end date follows the start to the 11th, not
    // the 10th.
    EXPECT_EQ(shownMoment(f, "dtEndDate", "dtEnd"), QDateTime(QDate(2010, 12, 11), QTime(0, 5)));
    setTime(f, "dtStart", QTime(9, 0));
    w<records::DatePicker>(f, "dtStartDate")->setDate(QDate(2010, 12, 12));
    // From 09:00 the end stays on the same day, 09:15 on the 12th.
    EXPECT_EQ(shownMoment(f, "dtEndDate", "dtEnd"), QDateTime(QDate(2010, 12, 12), QTime(9, 15)));
    setTime(f, "dtEnd", QTime(11, 0));
    w<records::DatePicker>(f, "dtEndDate")->setDate(QDate(2010, 12, 13));
    // Moving the end, date and time, leaves the start at the 12th, 09:00.
    EXPECT_EQ(shownMoment(f, "dtStartDate", "dtStart"), QDateTime(QDate(2010, 12, 12), QTime(9, 0)));
}

TEST_F(ContactEntry, AContactOverSeveralDaysKeepsItsLengthWhenTheStartMoves)
{
    // 32 hours 30 minutes long; each step below must keep that length between start and end.
    const QDateTime start(QDate(2010, 12, 1), QTime(22, 0));
    const QDateTime end(QDate(2010, 12, 3), QTime(6, 30));
    const qint64 id = insert("CustomerContact", {{"ContractID", contractA}, {"EmployeeID", me}, {"ContactTypeID", phone},
                                                 {"ShortDescription", "Audit trip"}, {"Status", "Open"},
                                                 {"StartTime", start}, {"EndTime", end}});
    auto* f = open<frmCustomerContactEntry>();
    f->LoadContact(id);
    const struct {
        const char* what;
        QDate startDate;   // invalid: left as it is
        QTime startTime;
        QDateTime end;
    } steps[] = {
        {"a later day", QDate(2010, 12, 5), QTime(), QDateTime(QDate(2010, 12, 7), QTime(6, 30))},
        {"a later hour", QDate(), QTime(23, 45), QDateTime(QDate(2010, 12, 7), QTime(8, 15))},
        {"an earlier day", QDate(2010, 11, 30), QTime(), QDateTime(QDate(2010, 12, 2), QTime(8, 15))},
    };
    // Each step changes only the start date or the start time and the end moves by the same
    // amount: Dec 5 22:00 gives Dec 7 06:30, then 23:45 adds 1 h 45 to give 08:15, then Nov 30
    // takes five days off to give Dec 2 08:15.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.startDate.isValid())
            w<records::DatePicker>(f, "dtStartDate")->setDate(s.startDate);
        else
            setTime(f, "dtStart", s.startTime);
        EXPECT_EQ(shownMoment(f, "dtEndDate", "dtEnd"), s.end);
    }
    // The save stores the last start and end the pickers showed.
    savedID(f);
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("StartTime")), QDateTime(QDate(2010, 11, 30), QTime(23, 45)));
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("EndTime")), QDateTime(QDate(2010, 12, 2), QTime(8, 15)));
}

TEST_F(ContactEntry, AStoredTimeKeepsItsSecondsUntilChanged)
{
    // Stored with 30 seconds, which the time editor does not show.
    const QDateTime start(QDate(2010, 6, 1), QTime(14, 5, 30));
    const qint64 id = insert("CustomerContact", {{"ContractID", contractA}, {"EmployeeID", me}, {"ContactTypeID", phone},
                                                 {"ShortDescription", "Visit"}, {"Status", "Open"}, {"StartTime", start},
                                                 {"EndTime", start.addSecs(600)}});
    auto* f = open<frmCustomerContactEntry>();
    f->LoadContact(id);
    EXPECT_EQ(w<QTimeEdit>(f, "dtStart")->time(), QTime(14, 5));
    // An unchanged start saves the stored 14:05:30 and 14:15:30, not the minutes shown.
    savedID(f);
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("StartTime")), start);
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("EndTime")), start.addSecs(600));

    // The end keeps the ten minutes the pickers show.
    setTime(f, "dtStart", QTime(14, 6));
    savedID(f);
    // The changed start drops its seconds and is stored as 14:06:00.
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("StartTime")), QDateTime(start.date(), QTime(14, 6)));
    EXPECT_EQ(db::toDateTime(row("CustomerContact", id).value("EndTime")), QDateTime(start.date(), QTime(14, 16)));
}

TEST_F(ContactEntry, TravelTimeIsNoneOrANumber)
{
    // Empty travel time saves as 0; text that is not wholly a number, such as "2,5x", refuses the
    // save with one message.
    const struct {
        const char* typed;
        bool saves;
        double stored;
    } cases[] = {{"", true, 0}, {"1.5", true, 1.5}, {"abc", false, 0}, {"2,5x", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        auto* f = newContact();
        // A new contact shows travel time as "0.00" before anything is typed.
        EXPECT_EQ(w<ferrow::FormattedTextBox>(f, "txtTravel")->text(), "0.00");
        type(f, "txtTravel", c.typed);
        click(f, "btnSave");
        if (c.saves) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
            EXPECT_EQ(row("CustomerContact", label(f, "lblID").toLongLong()).value("TravelTime").toDouble(), c.stored);
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, "Travel Time must be numeric.");
            // A refused save leaves lblID empty.
            EXPECT_EQ(label(f, "lblID"), "");
        }
        forms::closeAll();
    }
    // Only the empty and "1.5" cases save, one contact each.
    EXPECT_EQ(count("CustomerContact"), 2);
}

TEST_F(ContactEntry, PrintNeedsASavedContact)
{
    auto* f = newContact();
    // The contact is filled but never saved, so lblID is still empty.
    click(f, "btnPrint");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "You must save the Contact before printing.");
    EXPECT_EQ(messages.last().title, "Cannot Print");
}

// --- the task lines ----------------------------------------------------------------------------

TEST_F(ContactEntry, ALineIsRefusedWithoutTaskNumberOrItem)
{
    // Each case adds one line to the same form; only the last two are accepted: a quantity may be
    // 0 or a negative fraction, and a price may carry a dollar sign and thousands separator.
    const struct {
        const char* what;
        Line line;
        bool added;
    } cases[] = {
        {"no task", {"", "1"}, false},
        {"no quantity", {"Audit", ""}, false},
        {"quantity not a number", {"Audit", "two"}, false},
        {"price not a number", {"Audit", "1", "", "", "abc"}, false},
        {"category without item", {"Audit", "1", "Vehicle"}, false},
        {"negative fraction, no price", {"Audit", "-0.5"}, true},
        {"price as money", {"Call", "0", "Vehicle", "T-12", "$1,250.50"}, true},
    };
    // One form for every case, so the row count is taken before each to see whether that line was
    // added.
    auto* f = newContact();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const int rows = grid(f)->rows();
        addLine(f, c.line);
        if (c.added) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
            EXPECT_EQ(grid(f)->rows(), rows + 1);
            // After an accepted line the editor is cleared: no task chosen and quantity back to
            // "1".
            EXPECT_EQ(w<QComboBox>(f, "cmbTask")->currentIndex(), -1);
            EXPECT_EQ(w<QLineEdit>(f, "txtQty")->text(), "1");
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, kLineMessage);
            EXPECT_EQ(messages.last().title, "Required Fields");
            EXPECT_EQ(grid(f)->rows(), rows);
            // What was typed stays for the user to correct.
            EXPECT_EQ(w<QLineEdit>(f, "txtQty")->text(), c.line.qty);
            // Clears the refused entry so the next case starts from an empty editor.
            click(f, "bntNew");
        }
    }
    // Rows keep the order they were added; the price is shown as a plain number, "1250.5", and a
    // line without one shows nothing.
    EXPECT_EQ(shownLine(f, 1), QStringList({"Audit", "-0.5", "", "", "", "", ""}));
    EXPECT_EQ(shownLine(f, 2), QStringList({"Call", "0", "Vehicle", "T-12", "", "", "1250.5"}));

    // Saved with the contact: no price is NULL, a price of 0 would be 0.
    const qint64 id = savedID(f);
    // Notes were typed empty and are stored as "", not NULL; neither line has an invoice.
    EXPECT_EQ(storedLines(id), QList<QVariantList>({{"", -0.5, QVariant(), QVariant()}, {"", 0.0, 1250.5, QVariant()}}));
}

TEST_F(ContactEntry, ItemsOfEachCategoryComeFromTheContactsContract)
{
    // A registration document and a safety score on contractA, so those categories have one item
    // each.
    const qint64 title = insert("RegistrationDocType", {{"Name", "Title"}});
    const qint64 doc = insert("RegistrationDoc", {{"ContractID", contractA}, {"TypeID", title}});
    insert("SafetyScore", {{"ContractID", contractA}, {"ScoreDate", QDate(2010, 6, 30)}});
    // A registration document's item reads its type name, " - " and its ID; Accident has no rows
    // on the contract and so no items.
    const struct {
        const char* category;
        QStringList items;
    } cases[] = {{"Vehicle", {"T-12"}},
                 {"Driver", {"Young, Ann"}},
                 {"Registration Document", {"Title - " + QString::number(doc)}},
                 {"Safety Score", {"6/30/2010"}},
                 {"Accident", {}}};
    auto* f = newContact();
    // The category list is fixed and sorted, whatever data the contract has.
    EXPECT_EQ(items(w<QComboBox>(f, "cmbCategory")),
              QStringList({"Accident", "Driver", "Drug & Alcohol Test", "Issue", "Registration Document",
                           "Roadside Inspection", "Safety Score", "Vehicle"}));
    for (const auto& c : cases) {
        // Each pick refills the item combo from the contact's contract, so contractB's B-1 never
        // appears.
        pick(f, "cmbCategory", c.category);
        EXPECT_EQ(items(w<QComboBox>(f, "cmbItem")), c.items) << c.category;
    }
}

TEST_F(ContactEntry, ALineKeepsAnItemItsCategoryNoLongerOffers)
{
    auto* f = newContact();
    addLine(f, {"Audit", "1", "Vehicle", "T-12", "", "tires"});
    const qint64 id = savedID(f);
    // Renames the unit, so the Vehicle category no longer offers T-12.
    database().exec("UPDATE Vehicle SET Unit = 'T-12A' WHERE Unit = 'T-12'");
    f->LoadContact(id);
    clickRow(f, 1);
    // The stored item stays shown though the list lacks it.
    EXPECT_EQ(w<QComboBox>(f, "cmbItem")->currentText(), "T-12");
    type(f, "txtNotes", "tires, again");
    // Update accepts the line with its unlisted item.
    click(f, "btnUpdate");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(shownLine(f, 1), QStringList({"Audit", "1", "Vehicle", "T-12", "tires, again", "", ""}));
}

TEST_F(ContactEntry, LinesAreAddedChangedAndRemovedOnlyWithTheContact)
{
    auto* f = newContact();
    addLine(f, {"Audit", "1", "", "", "", "first"});
    addLine(f, {"Call", "2", "Vehicle", "T-12", "15", "second"});
    addLine(f, {"Call", "3", "", "", "", "third"});
    // Added lines live only in the grid until the contact is saved.
    EXPECT_EQ(count("CustomerContactTask"), 0);
    const qint64 id = savedID(f);
    ASSERT_EQ(storedLines(id).size(), 3);
    // Each row of the grid names the line it shows.
    QList<qint64> rowIDs, lineIDs;
    // Grid rows from 1, since row 0 is the header; each row's rowId must equal its line's ID in
    // storage order.
    for (int r = 1; r < grid(f)->rows(); ++r)
        rowIDs << grid(f)->rowId(r);
    QSqlQuery q = database().query("SELECT ID FROM CustomerContactTask WHERE ContactID = ? ORDER BY ID", {id});
    while (q.next())
        lineIDs << q.value(0).toLongLong();
    EXPECT_EQ(rowIDs, lineIDs);
    // A second save updates the lines it wrote.
    savedID(f);
    ASSERT_EQ(storedLines(id).size(), 3);

    // Reopened: the lines by task type, category and item; a click loads one into the editor.
    forms::closeAll();
    // A fresh form, so the grid comes from the database; rows sort by task, then category, then
    // item, which puts "third" (no category) before "second" (Vehicle).
    f = open<frmCustomerContactEntry>();
    f->LoadContact(id);
    EXPECT_EQ(shownLine(f, 1)[0], "Audit");
    EXPECT_EQ(shownLine(f, 2)[4], "third");
    EXPECT_EQ(shownLine(f, 3)[4], "second");
    clickRow(f, 3);
    EXPECT_EQ(w<QComboBox>(f, "cmbTask")->currentText(), "Call");
    EXPECT_EQ(w<QComboBox>(f, "cmbCategory")->currentText(), "Vehicle");
    EXPECT_EQ(w<QComboBox>(f, "cmbItem")->currentText(), "T-12");
    // The price shows as typed, "15".
    EXPECT_EQ(w<ferrow::FormattedTextBox>(f, "txtAmount")->text(), "15");
    type(f, "txtNotes", "second, changed");
    // Emptying the price leaves the line with no price at all, shown as an empty Price column.
    type(f, "txtAmount", "");
    click(f, "btnUpdate");
    EXPECT_EQ(shownLine(f, 3), QStringList({"Call", "2", "Vehicle", "T-12", "second, changed", "", ""}));
    savedID(f);

    // Removing asks first; "No" keeps the line.
    clickRow(f, 1);
    // The next message box is answered No.
    messages.answer({ferrow::vbNo});
    click(f, "btnDelete");
    EXPECT_EQ(messages.last().text, "Are you sure you want to permanently delete the selected Task?");
    EXPECT_EQ(messages.last().title, "Delete Confirmation");
    EXPECT_EQ(messages.last().buttons, ferrow::vbYesNo);
    // Still three lines plus the header.
    EXPECT_EQ(grid(f)->rows(), 4);
    clickRow(f, 1);
    messages.answer({ferrow::vbYes});
    click(f, "btnDelete");
    // Gone from the grid, yet the database keeps all three lines until the contact is saved.
    EXPECT_EQ(grid(f)->rows(), 3);
    EXPECT_EQ(storedLines(id).size(), 3);

    // Leaving the contact with "New" forgets the removal.
    click(f, "btnNew");
    f->LoadContact(id);
    // Reloading shows the removed line again, header plus three.
    EXPECT_EQ(grid(f)->rows(), 4);
    clickRow(f, 1);
    messages.answer({ferrow::vbYes});
    click(f, "btnDelete");
    messages.clear();
    savedID(f);
    // The first line, Audit, is removed by this save; the price cleared earlier is stored as NULL.
    EXPECT_EQ(storedLines(id), QList<QVariantList>({{"second, changed", 2.0, QVariant(), QVariant()}, {"third", 3.0, QVariant(), QVariant()}}));

    // A line never saved queues nothing; Delete on a line not yet added asks nothing.
    addLine(f, {"Audit", "1"});
    // Row 3 is the line just added and never saved; removing it takes it off the grid with nothing
    // to queue.
    clickRow(f, 3);
    messages.answer({ferrow::vbYes});
    click(f, "btnDelete");
    EXPECT_EQ(grid(f)->rows(), 3);
    messages.clear();
    pick(f, "cmbTask", "Audit");
    // Only a task picked, no Update: Delete asks nothing and just clears the editor.
    click(f, "btnDelete");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(w<QComboBox>(f, "cmbTask")->currentIndex(), -1);
}

TEST_F(ContactEntry, ABilledLineCannotBeRemovedButCanBeChanged)
{
    auto* f = newContact();
    addLine(f, {"Audit", "1", "", "", "", "billed"});
    const qint64 id = savedID(f);
    // Marks the line billed directly in the database; the reload shows the invoice in the Invoice
    // column.
    database().exec("UPDATE CustomerContactTask SET InvoiceID = 12 WHERE ContactID = ?", {id});
    f->LoadContact(id);
    EXPECT_EQ(shownLine(f, 1)[5], "12");

    clickRow(f, 1);
    messages.answer({ferrow::vbYes});
    // Yes answers the confirmation, then a second message refuses, so two are shown and the row
    // stays.
    click(f, "btnDelete");
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.last().text, "This Task has been Billed. It cannot be deleted.");
    EXPECT_EQ(messages.last().title, "Cannot Delete");
    EXPECT_EQ(grid(f)->rows(), 2);

    clickRow(f, 1);
    type(f, "txtQty", "4");
    click(f, "btnUpdate");
    // Changing the quantity keeps the invoice.
    EXPECT_EQ(shownLine(f, 1)[5], "12");
    messages.clear();
    savedID(f);
    // Stored with quantity 4 and the invoice still 12.
    EXPECT_EQ(storedLines(id), QList<QVariantList>({{"billed", 4.0, QVariant(), QVariant(qint64(12))}}));

    // Clicking the header changes nothing in the task editor.
    clickRow(f, 1);
    QHeaderView* header = grid(f)->horizontalHeader();
    // Clicks inside the header's third section, a few pixels in from its left edge.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 3, 3));
    testing_support::settle();
    EXPECT_EQ(w<QLineEdit>(f, "txtQty")->text(), "4");
}

TEST_F(ContactEntry, AFailedSaveWritesNothingAndKeepsTheForm)
{
    // Saving a line whose notes read "fail" now errors, as the saves below show; the third line
    // added is that one.
    records_fixture::failTaskLinesNotedFail(tdb);
    auto* f = newContact();
    addLine(f, {"Audit", "1", "", "", "", "one"});
    addLine(f, {"Audit", "2", "", "", "", "two"});
    addLine(f, {"Call", "3", "", "", "", "fail"});
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Unexpected Error");
    // Neither the contact nor the two lines before the failing one were kept.
    EXPECT_EQ(count("CustomerContact"), 0);
    EXPECT_EQ(count("CustomerContactTask"), 0);
    EXPECT_EQ(label(f, "lblID"), "");
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(grid(f)->textMatrix(r, 0), "") << r;

    // The same form saves once the line is put right: one contact, three lines.
    clickRow(f, 3);
    type(f, "txtNotes", "three");
    click(f, "btnUpdate");
    messages.clear();
    const qint64 id = savedID(f);
    EXPECT_EQ(count("CustomerContact"), 1);
    EXPECT_EQ(storedLines(id).size(), 3);

    // A stored contact: a changed line, a queued removal and the contact's own change all stay
    // undone when a line fails.
    clickRow(f, 1);
    // Queues the removal of row 1, makes row 2 fail, then changes the contact too.
    messages.answer({ferrow::vbYes});
    click(f, "btnDelete");
    clickRow(f, 2);
    type(f, "txtNotes", "fail");
    click(f, "btnUpdate");
    type(f, "txtShort", "changed");
    messages.clear();
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    // The stored short description and all three lines are unchanged; the queued removal stays in
    // the form.
    EXPECT_EQ(db::toText(row("CustomerContact", id).value("ShortDescription")), "Quarterly review");
    EXPECT_EQ(storedLines(id).size(), 3);
    // Row 2 is put right; the queued removal and the changed short description are both applied on
    // this save, leaving two lines.
    clickRow(f, 2);
    type(f, "txtNotes", "three again");
    click(f, "btnUpdate");
    messages.clear();
    savedID(f);
    EXPECT_EQ(db::toText(row("CustomerContact", id).value("ShortDescription")), "changed");
    EXPECT_EQ(storedLines(id).size(), 2);
}

// --- from the workspace ------------------------------------------------------------------------

TEST_F(ContactEntry, RecordedFromTheClientContactsTabAndFoundThereAgain)
{
    const qint64 title = insert("RegistrationDocType", {{"Name", "Title"}});
    const QString doc = "Title - " + QString::number(insert("RegistrationDoc", {{"ContractID", contractA}, {"TypeID", title}}));
    // The workspace opens the editor by name, so it is registered for this test; the Unregister
    // guard removes it even when an ASSERT returns early.
    forms::registerForm("frmCustomerContactEntry", [] { return forms::load<frmCustomerContactEntry>(); });
    struct Unregister {
        ~Unregister() { forms::unregisterForm("frmCustomerContactEntry"); }
    } unregister;
    auto* workspace = forms::load<frmContractEntry>();
    testing_support::settle();
    workspace->LoadContractByID(contractA);
    // On the contacts tab, btnAdd_7 opens a new contact for the loaded contract.
    w<QTabWidget>(workspace, "SSTab1")->setCurrentIndex(frmContractEntry::TabContacts);
    click(workspace, "btnAdd_7");
    auto* f = forms::find<frmCustomerContactEntry>();
    ASSERT_NE(f, nullptr);
    // The editor takes its contract from the workspace.
    EXPECT_EQ(label(f, "lblContractID"), QString::number(contractA));
    pick(f, "cmbType", "Phone");
    type(f, "txtShort", "Quarterly review");
    pick(f, "cmbStatus", "Open");
    type(f, "txtTravel", "0.75");
    addLine(f, {"Audit", "1", "Vehicle", "T-12", "", "tires"});
    addLine(f, {"Call", "2", "Driver", "Young, Ann", "35", "log book"});
    addLine(f, {"Audit", "0.5", "Registration Document", doc, "0", "renewal"});
    click(f, "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    // Exit closes the editor and leaves the workspace enabled.
    click(f, "btnExit");
    ASSERT_EQ(forms::find<frmCustomerContactEntry>(), nullptr);
    EXPECT_TRUE(workspace->isEnabled());

    auto* contacts = w<ferrow::FlexGrid>(workspace, "vsfgContacts");
    // The header row plus the one contact just saved.
    ASSERT_EQ(contacts->rows(), 2);
    contacts->setRow(1);
    // A double-click opens that contact in the editor again.
    emit contacts->DblClick();
    testing_support::settle();
    f = forms::find<frmCustomerContactEntry>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w<QComboBox>(f, "cmbEmployee")->currentData().toLongLong(), me);
    EXPECT_EQ(w<QLineEdit>(f, "txtShort")->text(), "Quarterly review");
    EXPECT_EQ(w<ferrow::FormattedTextBox>(f, "txtTravel")->text(), "0.75");
    ASSERT_EQ(grid(f)->rows(), 4);
    // Sorted by task, then category: Audit with Registration Document comes before Audit with
    // Vehicle; a price of 0 shows "0", while no price shows nothing.
    EXPECT_EQ(shownLine(f, 1), QStringList({"Audit", "0.5", "Registration Document", doc, "renewal", "", "0"}));
    EXPECT_EQ(shownLine(f, 2), QStringList({"Audit", "1", "Vehicle", "T-12", "tires", "", ""}));
    EXPECT_EQ(shownLine(f, 3), QStringList({"Call", "2", "Driver", "Young, Ann", "log book", "", "35"}));
}

} // namespace
