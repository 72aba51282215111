/*
 * Sets up and measures the benchmarks: openFirm reads the command line, opens the database, builds
 * the firm and makes that connection current, which bareRows relies on since it queries
 * db::current(). timeIt gives the median of timed runs, bareRows times a query with every value
 * read, and print lays those figures out as a table.
 */
#include "BenchTiming.h"

#include "db/ConnectionString.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

namespace bench {

int openFirm(const QStringList& args, const char* program, FirmDatabase& out)
{
    QString connection;
    FirmSize size;
    // Starts at 1 to skip the program name; an unknown argument, or --db with no value after it,
    // prints usage and exits with 2.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            connection = args[++i];
        } else if (args[i] == "--small") {
            size.clients = 50;
            size.contracts = 200;
            size.bigContractVehicles = size.bigContractDrivers = 2000;
            size.bigContractIssues = 500;
        } else {
            std::fprintf(stderr, "usage: %s [--db CONNECTION] [--small]\n", program);
            return 2;
        }
    }
    // The default file lives in out.tmp, so out must outlive every use of the database.
    if (connection.isEmpty())
        connection = "Driver=SQLite;Database=" + out.tmp.filePath("bench.db");

    db::ConnectionSpec target;
    QString error;
    if (!db::parseConnectionString(connection, target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    db::Database& database = out.database;
    if (!database.open(target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Made current before the schema and firm are built.
    db::setCurrent(&database);
    db::schema::createOrUpgrade(database);
    std::printf("Database: %s\n", qPrintable(db::describe(target)));
    out.firm = generateFirm(database, size, true);
    // ANALYZE gathers PostgreSQL's statistics on the freshly generated rows before anything is
    // timed.
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    std::printf("%d contracts; the big contract %lld holds %lld vehicles and %lld drivers\n", out.firm.contracts,
                out.firm.bigContractID,
                database.scalar("SELECT COUNT(*) FROM Vehicle WHERE ContractID = ?", {out.firm.bigContractID}).toLongLong(),
                database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ?", {out.firm.bigContractID}).toLongLong());
    return 0;
}

double timeIt(const std::function<void()>& run, const std::function<void()>& prepare)
{
    if (prepare)
        prepare();
    // Untimed warm-up run.
    run();
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        run();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    // With kRuns = 5, the sorted index 2 is the median: 9, 3, 4, 12, 5 sorts to 3, 4, 5, 9, 12,
    // which gives 5.
    return ms[kRuns / 2];
}

int bareRows(const db::Sql& sql)
{
    QSqlQuery q = db::current().query(sql);
    const int cols = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            (void)q.value(c);
        ++rows;
    }
    return rows;
}

void settle() { QCoreApplication::processEvents(); }

void print(const QList<Line>& lines, const char* measuredCaption)
{
    std::printf("\n%-52s %7s %14s %12s %7s\n", "operation", "rows", measuredCaption, "bare SQL ms", "ratio");
    for (const Line& l : lines)
        std::printf("%-52s %7d %14.1f %12.1f %7.2f\n", qPrintable(l.operation), l.rows, l.measured, l.bare,
                    l.bare > 0 ? l.measured / l.bare : 0.0);
    std::printf("\n");
}

} // namespace bench
