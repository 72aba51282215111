// How fast billing is on a large firm with years of invoiced history (every month of every
// contract invoiced up to half a year ago):
//  - "Refresh" in the billing navigator, up to the paint that shows the list, beside the very
//    statements it ran (recorded as it ran) replayed through the database's own C interface:
//    at most 1.4 times its own statements natively on SQLite, 1.3 times on PostgreSQL (a time
//    per listed line would measure the machine: its native statements alone take 14 to 15 µs a
//    line on ours);
//  - the same Refresh on the same firm with 1.5 instead of 17.5 years of invoiced history (its
//    contracts begin in 2025, in a database of its own beside the first): the same lines due,
//    so the two must lie within 20 % of each other, as Refresh grows with the lines it lists
//    and not with a firm's years;
//  - the contract month statement that walks every month since each contract began, as the
//    list was built before each contract's run of invoiced months was kept, once natively, for
//    reference;
//  - Create Invoices of the list's first 5,000 lines (with the progress dialog the window
//    shows), beside its statements replayed natively: at most twice their time, as any list of
//    more than 2,000 rows.
// Program and native runs of both firms alternate after a warm-up of each. The native side
// opens its connection as the program does (on SQLite the program's pragmas: WAL, synchronous
// = FULL, foreign keys), runs a recorded operation in the transactions the program ran, and
// prepares each statement once for however many times the operation ran it.
//
//   bench_billing                       generated SQLite databases in a temporary folder
//   bench_billing --db "Driver=...;..." that database (generated when it holds no contracts) and
//                                       the younger firm beside it: on PostgreSQL the database
//                                       of the same name with "_young" after it (made when
//                                       missing), on SQLite the file with ".young" after it
//   bench_billing --small, --only TEXT, --runs N, --scale N   as bench_workspace
//
// Exits non-zero when an operation is outside its bound.
#include "GenerateFirm.h"
#include "Harness.h"

#include "billing/frmBillingNavigator.h"
#include "controls/ProgressDialog.h"
#include "core/modMain.h"
#include "data/Billing.h"
#include "db/InvoicedRuns.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>

namespace {

const QString kUser = QStringLiteral("bench");
// The day the list is refreshed for; every month up to half a year before it is invoiced.
const QDate kBillThru(2026, 12, 12);
constexpr int kYoungFirstYear = 2025;    // the younger firm's contracts begin in this year
// Refresh: at most so many times its own statements natively. SQLite's margin is wider: what
// the program adds is a tenth of the statements' time, but on our machines the native run of the
// same statements moves by a fifth with what ran before it (see docs/PERFORMANCE.md).
constexpr double kOwnStatementsSqlite = 1.4;
constexpr double kOwnStatementsPostgres = 1.3;
constexpr double kHistoryNear = 1.2;     // the two firms' Refreshes within 20 % of each other

int monthNumber(const QDate& d) { return d.year() * 12 + d.month() - 1; }

// A real firm invoices its months as they come: every month of every contract up to
// invoicedThru is invoiced, month after month, and each client contact carries two completed
// tasks, one of them invoiced already. Then each contract's run of invoiced months is filled,
// as the upgrade of a database that held them already does. Written set-based: the firm many
// times over holds millions of lines.
void addBillingHistory(db::Database& d, const QDate& invoicedThru)
{
    const bool history = d.scalar("SELECT COUNT(*) FROM InvoiceItems").toLongLong() > 0;
    if (history && d.scalar("SELECT COUNT(*) FROM ContractInvoicedRun").toLongLong() > 0)
        return;
    db::Transaction tx(d, db::Access::LongChange);
    const db::Dialect& dialect = d.dialect();
    if (!history) {
        std::printf("  invoiced months and contact tasks...\n");
        std::fflush(stdout);
        const int first =
            monthNumber(d.scalar("SELECT MIN(ContractDate) FROM ServiceContract WHERE ContractDate IS NOT NULL").toDate());
        d.exec("WITH RECURSIVE m (K) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT K + 1 FROM m WHERE K < ?)"
               " INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID, PriceExt)"
               " SELECT 1, sc.ID, 'Contract', " + db::invoicedRuns::periodKeySql(dialect, "m.K") + ", '', 250.0"
               " FROM m JOIN ServiceContract sc ON sc.ContractDate IS NOT NULL AND " +
                   db::invoicedRuns::monthNumberSql(dialect, "sc.ContractDate") + " <= m.K"
               " ORDER BY m.K, sc.ID",
               {first, monthNumber(invoicedThru)});
        d.exec("INSERT INTO ContactTaskType (Name, BillableAmount, QBItemName) VALUES ('Site Visit', 85, 'Visit')");
        d.exec("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, ItemDesc, Complete, Price, InvoiceID)"
               " SELECT ID, 4, 1, 'Random test', 1, NULL, NULL FROM CustomerContact");
        d.exec("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, ItemDesc, Complete, Price, InvoiceID)"
               " SELECT ID, 4, 2, 'Follow-up', 1, 40, 1 FROM CustomerContact");
    }
    // Without statistics PostgreSQL plans the fill's walk over millions of new lines as if the
    // table were empty, and takes hours instead of minutes.
    if (dialect.isPostgres())
        d.exec("ANALYZE");
    QElapsedTimer fill;
    fill.start();
    db::invoicedRuns::lockInvoicing(d);
    db::invoicedRuns::extendAll(d);
    tx.commit();
    if (dialect.isPostgres())
        d.exec("ANALYZE");
    std::printf("  %lld invoiced months; their runs filled in %.0f ms (once, as the upgrade does)\n",
                d.scalar("SELECT COUNT(*) FROM InvoiceItems WHERE ItemType = 'Contract'").toLongLong(),
                double(fill.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

// The younger firm's database beside the first: on PostgreSQL the database NAME_young on the
// same server (made when missing), on SQLite the file PATH.young.
bool openYoung(db::Database& first, db::Database& young, db::ConnectionSpec& target)
{
    target = first.target();
    if (target.driver == db::DriverKind::SQLite) {
        target.database += QStringLiteral(".young");
    } else {
        target.database += QStringLiteral("_young");
        if (first.scalar("SELECT COUNT(*) FROM pg_database WHERE datname = ?", {target.database}).toInt() == 0)
            first.exec("CREATE DATABASE \"" + QString(target.database).replace('"', "\"\"") + '"');
    }
    const bool opened = bench::openDatabase(target, young);
    db::setCurrent(&first);
    return opened;
}

// Years of invoiced history, from the first contract's first month to invoicedThru.
double yearsOf(db::Database& d, const QDate& invoicedThru)
{
    const QDate first = d.scalar("SELECT MIN(ContractDate) FROM ServiceContract").toDate();
    return (monthNumber(invoicedThru) - monthNumber(first) + 1) / 12.0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!setup.start(app.arguments(), "bench_billing"))
        return setup.exitCode();
    db::Database& database = setup.database;
    const QDate invoicedThru = kBillThru.addMonths(-6);
    addBillingHistory(database, invoicedThru);

    db::Database young;
    db::ConnectionSpec youngTarget;
    if (!openYoung(database, young, youngTarget))
        return 1;
    bench::FirmSize youngSize = setup.size;
    youngSize.firstContractYear = kYoungFirstYear;
    if (bench::generateFirm(young, youngSize, true, setup.options.scale).contracts == 0)
        return 1;
    addBillingHistory(young, invoicedThru);
    bench::NativeConnection youngNative(youngTarget);
    if (!youngNative.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(youngNative.error()));
        return 1;
    }
    const double years = yearsOf(database, invoicedThru), youngYears = yearsOf(young, invoicedThru);

    bench::Session s(setup, setup.firm.scale > 1 ? QStringLiteral("Billing on a large firm, %1 times over").arg(setup.firm.scale)
                                                 : QStringLiteral("Billing on a large firm"));
    modMain::SetUser(setup.firm.adminID, kUser, "Admin");

    // --- Refresh, up to the paint that shows the list, on both firms ------------------------------
    const QString refreshName = QStringLiteral("Refresh, %1 years of history (up to the paint)").arg(years);
    const QString youngName = QStringLiteral("Refresh, %1 years of history (up to the paint)").arg(youngYears);
    const QString nearName = QStringLiteral("Refresh: %1 against %2 years (the same lines)").arg(youngYears).arg(years);
    const QString walkName = QStringLiteral("the walk from each contract's first month, natively");
    if (s.wanted(refreshName) || s.wanted(youngName) || s.wanted(nearName)) {
        frmBillingNavigator form;
        form.findChild<QDateEdit*>("dtAsOf")->setDate(kBillThru);
        bench::show(&form);
        auto* refresh = form.findChild<QPushButton*>("btnRefresh");
        auto* grid = form.findChild<ferrow::FlexGrid*>("vsfgBilling");
        // The window reads the current database: the younger firm's is current for its runs.
        auto refreshOn = [&](db::Database& d) {
            return [&database, &d, refresh] {
                db::setCurrent(&d);
                refresh->click();
                bench::paint();
                db::setCurrent(&database);
            };
        };
        // Each refresh leaves the user's previous lines behind as dead rows in PostgreSQL, which
        // autovacuum clears within a minute; runs back to back would time a table holding a dozen
        // refreshes' dead rows, which no user meets. Every run starts as autovacuum leaves it.
        auto vacuumed = [](db::Database& d) {
            return [&d] {
                if (d.dialect().isPostgres())
                    d.exec("VACUUM tmpBilling");
            };
        };
        const std::function<void()> refreshFirst = refreshOn(database), refreshYoung = refreshOn(young);
        const bench::Statements firstStatements = bench::record(database, refreshFirst);
        const int lines = grid->rows() - 1;
        const bench::Statements youngStatements = bench::record(young, refreshYoung);
        const int youngLines = grid->rows() - 1;
        if (youngLines != lines)
            std::printf("  the younger firm lists %d lines, the older %d: they should be the same\n", youngLines, lines);
        auto replay = [](bench::NativeConnection& native, const bench::Statements& statements) {
            return [&native, &statements] {
                if (native.replay(statements) < 0)
                    std::fprintf(stderr, "native: %s\n", qPrintable(native.error()));
            };
        };
        int runs = 0;
        const QList<double> t = bench::timeInTurn({{refreshFirst, vacuumed(database)},
                                                   {replay(*setup.native, firstStatements), vacuumed(database)},
                                                   {refreshYoung, vacuumed(young)},
                                                   {replay(youngNative, youngStatements), vacuumed(young)}},
                                                  s.options().runs, 0, &runs);
        std::printf("  Refresh: %.1f ms (%.1f ms natively); on the younger firm %.1f ms (%.1f ms natively); %d runs\n",
                    t[0], t[1], t[2], t[3], runs);
        std::fflush(stdout);
        const double ownStatements =
            database.dialect().isPostgres() ? kOwnStatementsPostgres : kOwnStatementsSqlite;
        s.add(bench::Result{refreshName, lines, t[0], t[1], bench::Bound::Factor, ownStatements});
        s.add(bench::Result{youngName, youngLines, t[2], t[3], bench::Bound::Factor, ownStatements});
        s.add(bench::Result{nearName, youngLines, t[2], t[0], bench::Bound::Near, kHistoryNear});
        bench::closeWindows();
    }

    // The contract month statement walking every month since each contract began, once natively
    // (inside a transaction rolled back: it writes the lines it finds): what each Refresh cost
    // before the runs of invoiced months were kept.
    if (s.wanted(walkName)) {
        const db::Sql walk = data::billing::contractMonthsFromFirstMonth(database.dialect(), kUser, kBillThru);
        bench::NativeConnection& native = *setup.native;
        native.exec(db::Sql("BEGIN"));
        QElapsedTimer t;
        t.start();
        const int rows = native.read(walk);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        native.exec(db::Sql("ROLLBACK"));
        if (rows < 0)
            std::fprintf(stderr, "native: %s\n", qPrintable(native.error()));
        s.add(bench::Result{walkName, 0, ms, 0, bench::Bound::None});
    }

    // --- Create Invoices of 5,000 lines, each run undone before the next ---------------------------
    const QString createName = QStringLiteral("Create Invoices (5,000 lines)");
    if (s.wanted(createName)) {
        const QList<data::billing::Line> lines = data::billing::refill(database, kUser, kBillThru).lines.mid(0, 5000);
        QList<qint64> monthContracts;
        for (const data::billing::Line& l : lines)
            if (l.itemType == QLatin1String(data::billing::kContractType))
                monthContracts << l.contractID;
        const qint64 invoiceMark = database.scalar("SELECT COALESCE(MAX(ID), 0) FROM Invoice").toLongLong();
        const qint64 itemMark = database.scalar("SELECT COALESCE(MAX(ID), 0) FROM InvoiceItems").toLongLong();
        auto undo = [&] {
            db::Transaction tx(database);
            db::invoicedRuns::lockInvoicing(database);
            database.exec("DELETE FROM InvoiceItems WHERE ID > ?", {itemMark});
            database.exec("DELETE FROM Invoice WHERE ID > ?", {invoiceMark});
            database.exec("UPDATE DrugAlcoholTest SET InvoiceID = NULL WHERE InvoiceID > ?", {invoiceMark});
            database.exec("UPDATE CustomerContactTask SET InvoiceID = NULL WHERE InvoiceID > ?", {invoiceMark});
            db::invoicedRuns::extend(database, monthContracts);   // the database cut them back
            tx.commit();
        };
        auto create = [&] {
            // With the progress dialog the window passes, so what it costs is in the figure.
            ferrow::ProgressDialog progress(QStringLiteral("Creating invoices..."));
            data::billing::createInvoices(database, lines, kBillThru, kUser, QDateTime::currentDateTime(),
                                          kBillThru, progress.callback());
        };
        const bench::Statements statements = bench::record(database, create);
        const QList<double> t = bench::timeInTurn({{create, undo}, {[&] {
                                                                        if (setup.native->replay(statements) < 0)
                                                                            std::fprintf(stderr, "native: %s\n",
                                                                                         qPrintable(setup.native->error()));
                                                                    },
                                                                    undo}},
                                                  s.options().runs);
        undo();
        s.add(bench::Result{createName, int(lines.size()), t[0], t[1], bench::Bound::List});
    }

    modMain::SetUser(0, "", "");
    db::setCurrent(&database);
    return s.print();
}
