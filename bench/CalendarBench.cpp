// How fast the calendar draws on a large firm: the month of a contract manager who watches 100
// contracts (every kind of item saved in the filter), and one day's details, beside the same
// calendar query read natively.
//
//   bench_calendar                       a generated SQLite database in a temporary folder
//   bench_calendar --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_calendar --small               a small firm, for a quick look
#include "GenerateFirm.h"
#include "Harness.h"

#include "calendar/frmCalendarNavigator.h"
#include "core/modMain.h"
#include "data/Calendar.h"
#include "grid/FlexGrid.h"
#include "controls/Services.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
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
        db::Transaction tx(d);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString connection;
    bench::FirmSize size;
    if (!bench::readArguments(app.arguments(), "bench_calendar", connection, size))
        return 2;
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    const bench::Firm firm = bench::generateFirm(database, size, true);
    addCalendarData(database, firm);
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    bench::NativeConnection native(target);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }
    modMain::SetUser(firm.managerID, "boss", "User");

    bench::Report report("Calendar navigator");
    const QDate last = kMonth.addMonths(1).addDays(-1);
    const db::Sql month = frmCalendarNavigator::GetSQL(kMonth, last);
    const QList<data::calendar::Item> monthItems = data::calendar::readItems(database, month);

    frmCalendarNavigator form;
    form.resize(936, 703);
    const double draw = bench::timeIt([&] { form.LoadCalendar(kMonth); });
    const double bare = bench::timeIt([&] {
        if (native.read(month) < 0)
            std::fprintf(stderr, "%s\n", qPrintable(native.error()));
    });
    report.add(bench::Result{QStringLiteral("the month of a manager watching %1 contracts").arg(kWatched),
                             int(monthItems.size()), draw, bare, bench::Bound::List});

    // One day's details, as a click on the busiest day lists them.
    const QDate day = busiestDay(monthItems);
    const db::Sql oneDay = frmCalendarNavigator::GetSQL(day, day);
    auto* grid = form.findChild<ferrow::FlexGrid*>("vsfgCalendar");
    const int offset = kMonth.dayOfWeek() % 7 + day.day() - 1;
    int dayRows = 0;
    const double details = bench::timeIt([&] {
        grid->setRow(0);
        grid->setCol(offset % 7);
        grid->setRow(offset / 7 + 1);
        dayRows = form.findChild<ferrow::FlexGrid*>("vsfgItems")->rows() - 1;
    });
    const double bareDay = bench::timeIt([&] { native.read(oneDay); });
    report.add(bench::Result{"the details of its busiest day (" + day.toString("M/d/yyyy") + ")", dayRows, details,
                             bareDay, dayRows >= 1000 ? bench::Bound::List : bench::Bound::Small});

    const int code = report.print();
    db::setCurrent(nullptr);
    return code;
}
