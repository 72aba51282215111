#pragma once
// What the benchmarks share: the generated firm's database named on the command line, medians
// of a few runs, the bare SQL of an operation with every value read, and the table of figures.
#include "GenerateFirm.h"
#include "db/Database.h"

#include <QTemporaryDir>

#include <QList>
#include <QString>
#include <functional>

namespace bench {

// Opens the database of "[--db CONNECTION] [--small]" (a new SQLite file in a temporary folder
// without --db), generates the firm when it holds none and makes it the current connection.
// Returns 0, or the exit code when the program cannot go on (the reason printed).
struct FirmDatabase {
    QTemporaryDir tmp;
    db::Database database;
    Firm firm;
};
int openFirm(const QStringList& args, const char* program, FirmDatabase& out);

constexpr int kRuns = 5;

// Median of kRuns timed runs after one untimed warm-up, in milliseconds. prepare runs before
// each run, untimed.
double timeIt(const std::function<void()>& run, const std::function<void()>& prepare = {});

// The query alone: executed and every value of every row read. Returns the number of rows.
int bareRows(const db::Sql& sql);

// Processes pending events.
void settle();

struct Line {
    QString operation;
    int rows;
    double measured;
    double bare;
};
void print(const QList<Line>& lines, const char* measuredCaption);

} // namespace bench
