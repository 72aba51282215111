// How fast the calendar draws on a large firm: the month of a contract manager who watches 100
// contracts (every kind of item saved in the filter), and one day's details, each up to the
// paint that shows it, beside the statements it ran run natively.
//
//   bench_calendar                       a generated SQLite database in a temporary folder
//   bench_calendar --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_calendar --small               a small firm, for a quick look
//   bench_calendar --only TEXT, --runs N, --scale N   as bench_workspace
#include "Harness.h"

#include "calendar/frmCalendarNavigator.h"
#include "core/modMain.h"
#include "data/Calendar.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"

#include <QApplication>
#include <QSqlQuery>
#include <cstdio>

namespace {

// The generated records of an ordinary contract fall in the first days of 2005 (vehicle
// inspections due, client contacts) and on the last of January (issues due).
const QDate kMonth(2005, 1, 1);
const int kWatched = 100;

// What the firm's calendar holds besides the records: an event most days over the years the
// records span, some of them over several days, and the staff's birthdays.
void addCalendarData(db::Database& d, const bench::Firm& firm)
{
    if (d.scalar("SELECT COUNT(*) FROM CalendarEvents").toLongLong() == 0) {
        std::printf("  calendar events and birthdays...\n");
        std::fflush(stdout);
        db::Transaction tx(d, db::Access::LongChange);
        QList<QVariantList> rows;
        for (int i = 0; i < 3000; ++i) {
            const QDateTime start(QDate(2004, 6, 1).addDays(i), QTime(8 + i % 9, 0));
            rows << QVariantList{start, start.addSecs(3600 * (i % 7 == 0 ? 50 : 2)),
                                 "Staff meeting " + QString::number(i), "bench", start};
        }
        d.execBatch("INSERT INTO CalendarEvents (EventDateStart, EventDateEnd, Description, EnteredBy, EnteredDate)"
                    " VALUES (?, ?, ?, ?, ?)",
                    rows);
        QList<QVariantList> births;
        QSqlQuery q = d.query("SELECT ID FROM Employee ORDER BY ID");
        for (int i = 0; q.next(); ++i)
            births << QVariantList{QDate(1960 + i, 1 + i % 12, 1 + (i * 7) % 28), q.value(0)};
        d.execBatch("UPDATE Employee SET DOB = ? WHERE ID = ?", births);
        tx.commit();
    }
    // The manager watches 100 of the contracts managed, with every kind of item.
    db::Transaction tx(d);
    d.exec("DELETE FROM CalendarFilter WHERE EmployeeID = ?", {firm.managerID});
    QList<QVariantList> filter;
    QSqlQuery q = d.query("SELECT ID FROM ServiceContract WHERE ContractManagerID = ? AND ID <> ? ORDER BY ID LIMIT ?",
                          {firm.managerID, firm.bigContractID, kWatched});
    while (q.next())
        filter << QVariantList{firm.managerID, "Contracts", q.value(0)};
    for (int kind = 1; kind <= 11; ++kind)
        filter << QVariantList{firm.managerID, "Items", kind};
    d.execBatch("INSERT INTO CalendarFilter (EmployeeID, FilterType, ItemID) VALUES (?, ?, ?)", filter);
    tx.commit();
}

// The busiest day of the shown month.
QDate busiestDay(const QList<data::calendar::Item>& items)
{
    QHash<QDate, int> perDay;
    QDate best;
    for (const auto& i : items)
        if (++perDay[i.itemDate] > perDay.value(best))
            best = i.itemDate;
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!setup.start(app.arguments(), "bench_calendar"))
        return setup.exitCode();
    db::Database& database = setup.database;
    addCalendarData(database, setup.firm);
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    modMain::SetUser(setup.firm.managerID, "boss", "User");

    bench::Session s(setup, setup.firm.scale > 1 ? QStringLiteral("Calendar navigator, the firm %1 times over")
                                                       .arg(setup.firm.scale)
                                                 : QStringLiteral("Calendar navigator"));
    const QDate last = kMonth.addMonths(1).addDays(-1);
    const QList<data::calendar::Item> monthItems =
        data::calendar::readItems(database, frmCalendarNavigator::GetSQL(kMonth, last));

    frmCalendarNavigator form;
    form.resize(936, 703);
    bench::show(&form);
    s.measure(QStringLiteral("the month of a manager watching %1 contracts").arg(kWatched),
              [&] { return int(monthItems.size()); },
              [&] {
                  form.LoadCalendar(kMonth);
                  bench::paint();
              });

    // One day's details, as a click on the busiest day lists them.
    const QDate day = busiestDay(monthItems);
    auto* grid = form.findChild<ferrow::FlexGrid*>("vsfgCalendar");
    auto* items = form.findChild<ferrow::FlexGrid*>("vsfgItems");
    const int offset = kMonth.dayOfWeek() % 7 + day.day() - 1;
    s.measure(
        "the details of its busiest day (" + day.toString("M/d/yyyy") + ")", [&] { return items->rows() - 1; },
        [&] {
            grid->setCol(offset % 7);
            grid->setRow(offset / 7 + 1);
            bench::paint();
        },
        [&] {
            grid->setRow(0);
            grid->setCol(0);
            bench::paint();
        });
    modMain::SetUser(0, "", "");
    return s.print();
}
