/*
 * Drives the calendar navigator window end to end against the fixture's firm. open() loads the
 * window at a fixed size and picks up its month grid and its details grid; the helpers then select
 * day cells, read the details rows, and pick or read list selections on the filter tab. The tests
 * build their data and save a filter first, and only then open the window, so its first build of
 * the month already includes them. The DayCells test checks the line-fitting functions alone,
 * without a window. Opened editors are found again through the forms registry, where the fixture's
 * fakes record the ID they were asked to load.
 */
#include "calendar/CalendarFixture.h"
#include "calendar/DayCells.h"
#include "calendar/frmCalendarEvent.h"
#include "calendar/frmCalendarNavigator.h"
#include "calendar/frmPrintCalendar.h"
#include "grid/FlexGrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

using namespace testing_support;
using calendar_tests::flushDeletes;

namespace {

class CalendarNavigator : public calendar_tests::CalendarTest {
protected:
    // Loads a fresh navigator and caches its two grids. The fixed size keeps row heights, and the
    // number of lines a day cell has room for, the same on every run. nav, grid and items stay
    // null until this runs, so every helper needs open() first.
    frmCalendarNavigator* open()
    {
        nav = forms::load<frmCalendarNavigator>();
        nav->resize(936, 703);
        grid = child<ferrow::FlexGrid>(nav, "vsfgCalendar");
        items = child<ferrow::FlexGrid>(nav, "vsfgItems");
        return nav;
    }
    void selectCell(int row, int col)
    {
        // The column is set before the row. settle() runs last, so the date label and the details
        // grid are up to date when the caller reads them.
        grid->setCol(col);
        grid->setRow(row);
        settle();
    }
    QString selectedDate() { return child<QLabel>(nav, "lblSelectedDate")->text(); }
    // The details list as "Customer|Contract|Type|Description" lines (the ID column is hidden).
    QStringList details()
    {
        // Row 0 is the header, so rows start at 1. Column 2, the hidden ID column, is left out,
        // which is why an event without a contract reads "|0|Event|...".
        QStringList out;
        for (int r = 1; r < items->rows(); ++r)
            out << QStringList{items->textMatrix(r, 0), items->textMatrix(r, 1), items->textMatrix(r, 3),
                               items->textMatrix(r, 4)}
                       .join('|');
        return out;
    }
    int detailsRow(const QString& type)
    {
        // Returns the first row whose type matches. With no match, the test is marked failed but
        // goes on with -1.
        for (int r = 1; r < items->rows(); ++r)
            if (items->textMatrix(r, frmCalendarNavigator::ColType) == type)
                return r;
        ADD_FAILURE() << "no details row " << type.toStdString();
        return -1;
    }
    QStringList selectedTexts(const char* list)
    {
        QStringList out;
        auto* l = child<QListWidget>(nav, list);
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected())
                out << l->item(i)->text();
        return out;
    }
    void select(const char* list, const QStringList& texts)
    {
        // Adds to the current selection and clears nothing. The ASSERT_EQ in this void helper
        // returns only from the helper, so a missing or duplicated text fails the test while the
        // caller keeps running.
        auto* l = child<QListWidget>(nav, list);
        for (const QString& t : texts) {
            const auto found = l->findItems(t, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << t.toStdString();
            found.first()->setSelected(true);
        }
    }
    qint64 driver(qint64 contract, const QDate& dlExpire)
    {
        // Only DLExpire is set among the driver's dates, so each call yields one "DL Expire" item,
        // shown as "Ray, Al" in the details.
        return db::insertRecord(d(), "Driver", {{"ContractID", contract}, {"LastName", QString("Ray")},
                                                {"FirstName", QString("Al")}, {"DLExpire", dlExpire}});
    }

    // Set by open(); null before it.
    frmCalendarNavigator* nav = nullptr;
    ferrow::FlexGrid* grid = nullptr;
    ferrow::FlexGrid* items = nullptr;
};

TEST_F(CalendarNavigator, MonthLayouts)
{
    open();
    EXPECT_EQ(child<QLabel>(nav, "lblMonth")->text(), "December 2010");
    EXPECT_EQ(nav->GetTheDate(), QDate(2010, 12, 2));
    // Each case gives the column of the 1st (0 is SUN) and the cell of the last day. December
    // 2010: the 1st is index 3, so the 31st is index 3 + 30 = 33, week 33 / 7 = 4, row 5 since row
    // 0 holds the day names, column 33 % 7 = 5. May 2010: 6 + 30 = 36 gives row 6, column 1, the
    // only case needing a sixth week.
    const struct {
        QDate month;
        int firstCol;
        int lastRow, lastCol;
        bool fiveWeeks;
    } cases[] = {
        {QDate(2010, 12, 20), 3, 5, 5, true},   // Wednesday the 1st, Friday the 31st
        {QDate(2010, 5, 1), 6, 6, 1, false},    // Saturday the 1st: a sixth week row
        {QDate(2015, 2, 14), 0, 4, 6, true},    // Sunday the 1st, 28 days: four rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        nav->LoadCalendar(c.month);
        EXPECT_EQ(nav->GetTheDate(), QDate(2010, 12, 2)) << "a rebuild keeps the navigator's date";
        EXPECT_EQ(child<QLabel>(nav, "lblMonth")->text(), c.month.toString("MMMM yyyy"));
        EXPECT_EQ(grid->textMatrix(0, 0), "SUN");
        EXPECT_EQ(grid->textMatrix(0, 6), "SAT");
        EXPECT_EQ(grid->textMatrix(1, c.firstCol), " 1");
        EXPECT_EQ(grid->textMatrix(c.lastRow, c.lastCol), " " + QString::number(c.month.daysInMonth()));
        EXPECT_EQ(nav->cellDate(c.lastRow, c.lastCol), QDate(c.month.year(), c.month.month(), c.month.daysInMonth()));
        EXPECT_EQ(nav->fiveWeekMonth(), c.fiveWeeks);
        int filled = 0;
        // Days outside the month stay blank, so the non-empty cells across the six week rows count
        // exactly the month's days.
        for (int r = 1; r <= 6; ++r)
            for (int col = 0; col < 7; ++col)
                filled += grid->textMatrix(r, col).isEmpty() ? 0 : 1;
        EXPECT_EQ(filled, c.month.daysInMonth());
        // The week rows share the grid's height; a sixth row only when the month needs it.
        EXPECT_EQ(grid->isRowHidden(5), c.fiveWeeks);
        EXPECT_EQ(grid->rowHeight(0), grid->rowHeight(4));
        // For a five-week month, five times the first row's height must come within 6 pixels of
        // the viewport height; for a six-week month, six times.
        EXPECT_NEAR(grid->rowHeight(0) * (c.fiveWeeks ? 5 : 6), grid->viewport()->height(), 6);
        EXPECT_EQ(selectedDate(), "");
    }
    // After the loop the grid still holds the last case, February 2015.
    EXPECT_EQ(grid->textMatrix(5, 0), "") << "February 2015 leaves rows 5 and 6 empty";
    nav->close();
}

TEST_F(CalendarNavigator, SteppingFrom31January)
{
    // 31 January has no match in February. The steps show the day clamped to 28, then kept at 28
    // in March and on the way back, not restored to 31.
    clock->setNow(QDateTime(QDate(2011, 1, 31), QTime(9, 0)));
    open();
    const struct {
        const char* button;
        const char* title;
        QDate date;
    } steps[] = {{"btnForward", "February 2011", QDate(2011, 2, 28)},
                 {"btnForward", "March 2011", QDate(2011, 3, 28)},
                 {"btnBack", "February 2011", QDate(2011, 2, 28)},
                 {"btnBack", "January 2011", QDate(2011, 1, 28)}};
    for (const auto& s : steps) {
        click(nav, s.button);
        EXPECT_EQ(child<QLabel>(nav, "lblMonth")->text(), s.title);
        EXPECT_EQ(nav->GetTheDate(), s.date);
    }
}

TEST_F(CalendarNavigator, DayCellsListTheirItemsAndADayShowsItsDetails)
{
    // Three sources land on 10 December: a DL expiry on the Acme contract, a client contact on the
    // contract whose customer row does not exist, and an event running until 9:00 on the 11th,
    // which therefore shows on both days.
    driver(mine, QDate(2010, 12, 10));
    const qint64 visit = db::insertRecord(d(), "CustomerContactType", {{"Name", QString("Visit")}});
    db::insertRecord(d(), "CustomerContact", {{"ContractID", orphan}, {"ContactTypeID", visit},
                                              {"ShortDescription", QString("Audit")},
                                              {"StartTime", QDateTime(QDate(2010, 12, 10), QTime(16, 0))},
                                              {"EndTime", QDateTime(QDate(2010, 12, 10), QTime(17, 0))}});
    addEvent(QDateTime(QDate(2010, 12, 10), QTime(8, 0)), QDateTime(QDate(2010, 12, 11), QTime(9, 0)),
             "Office party\nbring food");
    // Only month and day of the birth date count: 5 December 1980 shows on 5 December 2010.
    d().exec("UPDATE Employee SET DOB = ? WHERE ID = ?", {QDate(1980, 12, 5), me});
    saveFilter({mine, orphan}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    open();

    // December 2010 starts on a Wednesday: the 5th is row 2 under SUN, the 10th under FRI.
    const QColor busy(192, 255, 255);
    const struct {
        int row, col;
        QString text;
        bool busy;
    } cells[] = {
        {2, 5, QString(" 10\nClient Contact\nDL Expire - Acme - %1\nOffice party bring food").arg(mine), true},
        {2, 6, " 11\nOffice party bring food", true},
        {2, 0, " 5\nEmployee Birthday", true},
        {3, 0, " 12", false},
    };
    // A cell shows the day number, then one line per item. A client contact shows only its kind, a
    // contract item adds customer and contract, and a newline in an event's description becomes a
    // space, while the details list keeps it. Busy days get the busy color; the 12th has nothing
    // and keeps the plain one.
    for (const auto& c : cells) {
        EXPECT_EQ(grid->textMatrix(c.row, c.col), c.text);
        EXPECT_EQ(grid->cellBackColor(c.row, c.col) == busy, c.busy) << c.text.toStdString();
    }

    selectCell(2, 5);
    EXPECT_EQ(selectedDate(), "12/10/2010");
    // The contact's contract has no customer row, so its customer column is empty; the event
    // belongs to no contract and reads 0.
    EXPECT_EQ(details(), QStringList({QString("|%1|Client Contact|Visit - Audit").arg(orphan),
                                      QString("Acme|%1|DL Expire|Ray, Al").arg(mine),
                                      "|0|Event|Office party\nbring food"}));
    EXPECT_EQ(items->textMatrix(0, 4), "Description");
    EXPECT_TRUE(items->colHidden(frmCalendarNavigator::ColItemID));

    selectCell(3, 0);   // a day without items: the header row alone
    EXPECT_EQ(selectedDate(), "12/12/2010");
    EXPECT_EQ(items->rows(), 1);
    EXPECT_EQ(items->cols(), 5);

    selectCell(1, 0);   // 28 November: outside the month
    EXPECT_EQ(selectedDate(), "");
    // A day outside the month empties the details grid down to no header at all, unlike an empty
    // day in the month, which keeps the header row and five columns.
    EXPECT_EQ(items->rows(), 0);
    EXPECT_EQ(items->cols(), 0);

    // A rebuild leaves no day selected.
    selectCell(2, 5);
    click(nav, "btnForward");
    EXPECT_EQ(selectedDate(), "");
    EXPECT_EQ(items->rows(), 0);
}

// A day cell shows as many whole lines as it has room for; when items are left out, the day's
// number says how many, and every other line shows an item (the day's list shows them all).
TEST(DayCells, WholeLinesAndHowManyMore)
{
    // Room counts lines, including the day-number line. When all four lines do not fit, the first
    // line carries "+N more" and the rest go to items: room 3 keeps two of the three calls, so "+1
    // more"; room 0 shows nothing at all.
    const QString three = " 16\nCall 0\nCall 1\nCall 2";
    const struct {
        QString text;
        int room;
        QStringList shown;
    } cases[] = {
        {three, 9, {" 16", "Call 0", "Call 1", "Call 2"}},
        {three, 4, {" 16", "Call 0", "Call 1", "Call 2"}},
        {three, 3, {" 16  +1 more", "Call 0", "Call 1"}},
        {three, 2, {" 16  +2 more", "Call 0"}},
        {three, 1, {" 16  +3 more"}},
        {three, 0, {}},
        {" 17", 1, {" 17"}},
        {" 18\n", 2, {" 18", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calendar::shownLines(c.text, c.room), c.shown) << c.room << " " << c.text.toStdString();

    // A cell's height counts whole lines only: a line short of a pixel is left out, not cut.
    QFont font;
    // A fixed pixel size makes lineSpacing, and so the heights below, independent of the system
    // font.
    font.setPixelSize(13);
    const int line = QFontMetrics(font).lineSpacing();
    const QString eight = " 20\nA\nB\nC\nD\nE\nF\nG\nH";
    // By these cases, a cell fits n lines when its height is at least n line spacings plus 3
    // pixels. 4 * line + 3 fits four lines (the day plus A, B and C, leaving 5 of 8 out); one
    // pixel less fits three; line + 2 fits none.
    const struct {
        int height;
        QStringList shown;
    } heights[] = {
        {4 * line + 3, {" 20  +5 more", "A", "B", "C"}},
        {4 * line + 2, {" 20  +6 more", "A", "B"}},
        {2 * line + 3, {" 20  +7 more", "A"}},
        {line + 3, {" 20  +8 more"}},
        {line + 2, {}},
        {9 * line + 3, eight.split('\n')},
    };
    for (const auto& h : heights)
        EXPECT_EQ(calendar::shownLines(eight, calendar::linesThatFit(h.height, font)), h.shown) << h.height;
}

TEST_F(CalendarNavigator, FiltersAreSavedAndReloadedThroughTheWindow)
{
    d().exec("UPDATE Employee SET ContractManager = 1 WHERE ID = ?", {me});
    driver(mine, QDate(2010, 12, 10));
    db::insertRecord(d(), "Issues", {{"ContractID", mine}, {"Category", QString("Driver")},
                                     {"Description", QString("Renew")}, {"DueDate", QDate(2010, 12, 10)}});
    db::insertRecord(d(), "Vehicle", {{"ContractID", mine}, {"Unit", QString("T-1")},
                                      {"TagExpiration", QDate(2010, 12, 10)}});
    addEvent(QDateTime(QDate(2010, 12, 10), QTime(8, 0)), QDateTime(QDate(2010, 12, 10), QTime(9, 0)), "Meeting");

    // A first-time user: every list, nothing selected, events only.
    open();
    // The contract without a customer row is listed with an empty customer name and comes first.
    EXPECT_EQ(child<QListWidget>(nav, "lstContract")->item(0)->text(), QString(" - %1").arg(orphan));
    EXPECT_EQ(child<QListWidget>(nav, "lstItem")->count(), 11);
    EXPECT_EQ(child<QListWidget>(nav, "lstEmployee")->item(0)->text(), "Berg, Anna");
    for (const char* list : {"lstContract", "lstItem", "lstEmployee"})
        EXPECT_TRUE(selectedTexts(list).isEmpty()) << list;
    // With no saved filter only the event shows, though a driver, an issue and a vehicle all have
    // dates on the 10th.
    EXPECT_EQ(grid->textMatrix(2, 5), " 10\nMeeting");

    auto* tabs = child<QTabWidget>(nav, "SSTab1");
    tabs->setCurrentIndex(frmCalendarNavigator::TabFilters);
    EXPECT_FALSE(child<QWidget>(nav, "frmTitle")->isVisibleTo(nav));
    select("lstContract", {QString("Acme - %1").arg(mine)});
    select("lstItem", {"DL Expire", "Issue Due"});
    select("lstEmployee", {"Berg, Anna"});
    // The save writes one row per selected entry, 1 contract + 2 items + 1 employee = 4. It then
    // switches back to the calendar tab and rebuilds the month; the vehicle's date stays out.
    click(nav, "btnSaveFilter");
    EXPECT_EQ(tabs->currentIndex(), frmCalendarNavigator::TabCalendar);
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM CalendarFilter WHERE EmployeeID = ?", {me}).toInt(), 4);
    EXPECT_EQ(grid->textMatrix(2, 5),
              QString(" 10\nDL Expire - Acme - %1\nMeeting\nIssue Due - Acme - %1").arg(mine));

    // Reopened, the stored choice is selected again; a stored contract that is gone is not,
    // and the next save drops it.
    nav->close();
    flushDeletes();
    // A filter row for contract 9999, which has no ServiceContract row, is written straight to the
    // table.
    d().exec("INSERT INTO CalendarFilter (EmployeeID, FilterType, ItemID) VALUES (?, 'Contracts', 9999)", {me});
    open();
    EXPECT_EQ(selectedTexts("lstContract"), QStringList({QString("Acme - %1").arg(mine)}));
    EXPECT_EQ(selectedTexts("lstItem"), QStringList({"DL Expire", "Issue Due"}));
    EXPECT_EQ(selectedTexts("lstEmployee"), QStringList({"Berg, Anna"}));
    // Select-all picks all 11 kinds, select-none clears the employees, and the following save
    // stores only the contract that still exists.
    click(nav, "btnSAItems");
    EXPECT_EQ(selectedTexts("lstItem").size(), 11);
    click(nav, "btnSNEmployees");
    click(nav, "btnSaveFilter");
    EXPECT_EQ(data::calendar::savedFilter(d(), me).contracts, QList<qint64>({mine}));
    EXPECT_EQ(data::calendar::savedFilter(d(), me).items.size(), 11);
    EXPECT_TRUE(data::calendar::savedFilter(d(), me).managers.isEmpty());
}

TEST_F(CalendarNavigator, OpenItemRoutesEachKindToItsEditorUnderItsPermission)
{
    // The event editor is registered as the real window rather than a fake, so its ID is read from
    // lblID. It is unregistered at the end, since the fixture's TearDown removes only its own
    // fakes.
    forms::registerForm("frmCalendarEvent", [] { return forms::load<frmCalendarEvent>(); });
    const QDate day(2010, 12, 10);
    const QDateTime at(day, QTime(9, 0));
    const qint64 visit = db::insertRecord(d(), "CustomerContactType", {{"Name", QString("Visit")}});
    const qint64 contact = db::insertRecord(d(), "CustomerContact", {{"ContractID", mine}, {"ContactTypeID", visit},
                                                                     {"StartTime", at}, {"EndTime", at}});
    const qint64 drv = db::insertRecord(d(), "Driver", {{"ContractID", mine}, {"MVRExpire", day}});
    const qint64 issue = db::insertRecord(d(), "Issues", {{"ContractID", mine}, {"DueDate", day}});
    const qint64 doc = db::insertRecord(d(), "RegistrationDoc", {{"ContractID", mine}, {"ExpDate", day}});
    const qint64 unit = db::insertRecord(d(), "Vehicle", {{"ContractID", mine}, {"PAIDue", day}});
    const qint64 event = addEvent(at, at, "Meeting");
    d().exec("UPDATE Employee SET DOB = ? WHERE ID = ?", {QDate(1980, 12, 10), me});
    saveFilter({mine}, {1, 4, 5, 7, 9, 11});
    open();
    selectCell(2, 5);

    const struct {
        const char* type;
        perm::Name permission;
        const char* window;
        qint64 id;
    } routes[] = {
        {"Client Contact", perm::ClientContactEntryEdit, "frmCustomerContactEntry", contact},
        {"MVR Expire", perm::DriverEntryEdit, "frmDriverEntry", drv},
        {"Issue Due", perm::IssueEntryEdit, "frmIssueEntry", issue},
        {"Reg. Doc. Expire", perm::RegistrationDocumentEntryEdit, "frmRegDocEntry", doc},
        {"Vehicle PAI Due", perm::VehicleEntryEdit, "frmVehicleEntry", unit},
        {"Event", perm::CalendarEventEntryEdit, "frmCalendarEvent", event},
    };
    // Each kind is tried twice. Without its edit right, the refusal must show and nothing open.
    // After grant(), the editor must open with no message and load the item's ID. The navigator
    // stays enabled while editors are open.
    for (const auto& r : routes) {
        SCOPED_TRACE(r.type);
        items->setRow(detailsRow(r.type));
        messages.clear();
        click(nav, "btnOpenItem");
        ASSERT_EQ(messages.texts(), QStringList({"You do not have permission to view this record."}));
        EXPECT_EQ(forms::findByClass(r.window), nullptr);

        grant(me, r.permission.str());
        messages.clear();
        click(nav, "btnOpenItem");
        EXPECT_TRUE(messages.empty()) << messages.texts().join("; ").toStdString();
        if (QString(r.window) == "frmCalendarEvent")
            EXPECT_EQ(child<QLabel>(forms::findByClass(r.window), "lblID")->text(), QString::number(r.id));
        else
            ASSERT_NE(fake(r.window), nullptr) << "not opened";
        if (QString(r.window) != "frmCalendarEvent")
            EXPECT_EQ(fake(r.window)->loaded, r.id);
        EXPECT_TRUE(nav->isEnabled());
    }

    // A birthday opens nothing; "Open Contract" on it asks nothing either.
    messages.clear();
    items->setRow(detailsRow("Employee Birthday"));
    click(nav, "btnOpenItem");
    click(nav, "btnOpenContract");
    EXPECT_TRUE(messages.empty());

    // "Open Contract" on a contract item: refused without either right, opened with the view right.
    items->setRow(detailsRow("Issue Due"));
    click(nav, "btnOpenContract");
    EXPECT_EQ(messages.texts(), QStringList({"You do not have permission to view this record."}));
    EXPECT_EQ(forms::findByClass("frmContractEntry"), nullptr);
    grant(me, perm::ServiceContractView.str());
    messages.clear();
    click(nav, "btnOpenContract");
    EXPECT_TRUE(messages.empty());
    ASSERT_NE(fake("frmContractEntry"), nullptr);
    EXPECT_EQ(fake("frmContractEntry")->loaded, mine);
    // Closes the windows the loop left open before the real event window is unregistered.
    forms::closeAll();
    forms::unregisterForm("frmCalendarEvent");
}

TEST_F(CalendarNavigator, PrintOffersTheShownMonthAndTitlesTheRange)
{
    // Two expiries sit either side of the month end; only the 31 December one falls inside the
    // dialog's default range.
    driver(mine, QDate(2010, 12, 31));
    driver(mine, QDate(2011, 1, 1));
    saveFilter({mine}, {3});
    open();
    click(nav, "btnPrintMonth");
    // The dialog disables the navigator until it closes, by Cancel or by Print.
    EXPECT_FALSE(nav->isEnabled());
    auto* dialog = forms::find<frmPrintCalendar>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QDateEdit>(dialog, "dtStart")->date(), QDate(2010, 12, 1));
    EXPECT_EQ(child<QDateEdit>(dialog, "dtEnd")->date(), QDate(2010, 12, 31));
    // The title is both dates as month/day/year without leading zeros, joined by " - ", and it
    // follows the date edits, as the change below shows.
    EXPECT_EQ(dialog->reportTitle(), "12/1/2010 - 12/31/2010");
    const QList<data::calendar::Item> printed = data::calendar::readItems(d(), dialog->reportQuery());
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].itemDate, QDate(2010, 12, 31));

    child<QDateEdit>(dialog, "dtStart")->setDate(QDate(2011, 1, 15));
    child<QDateEdit>(dialog, "dtEnd")->setDate(QDate(2011, 2, 10));
    EXPECT_EQ(dialog->reportTitle(), "1/15/2011 - 2/10/2011");
    click(dialog, "btnCancel");
    // The closed dialog is gone from the registry only once flushDeletes has run.
    flushDeletes();
    EXPECT_EQ(forms::find<frmPrintCalendar>(), nullptr);
    EXPECT_TRUE(nav->isEnabled());

    // "Print" hands the range to the report and closes the dialog; the navigator is usable again.
    click(nav, "btnPrintMonth");
    click(forms::find<frmPrintCalendar>(), "btnPrint");
    flushDeletes();
    EXPECT_EQ(forms::find<frmPrintCalendar>(), nullptr);
    EXPECT_TRUE(nav->isEnabled());
}

} // namespace
