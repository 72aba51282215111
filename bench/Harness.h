#pragma once
// What every benchmark shares: a database to run on (generated when empty), timing as the median
// of several runs after a warm-up, the same SQL read through the database's own C interface
// (SQLite's C API, libpq) with every value read, and the table of results with each operation's
// bound. A run exits non-zero when an operation is outside its bound.
#include "db/Database.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace bench {

// Median of `runs` timed runs after one untimed warm-up, in milliseconds.
double timeIt(const std::function<void()>& run, int runs = 5);

// The program's operation and its statements read natively, timed in turn (program, native,
// program, ...) after a warm-up of each, so that both meet the same load of a shared machine;
// `prepare` runs untimed before each run of the program. Each figure is the median of `runs`
// runs, or of more for a quick operation, until the program has run for `spanMs` in all (a
// few milliseconds vary more from run to run than a few hundred).
struct Timing {
    double program = 0;   // ms
    double native = 0;    // ms
    int runs = 0;
};
Timing timeBoth(const std::function<void()>& program, const std::function<void()>& native,
                const std::function<void()>& prepare = {}, int runs = 9, double spanMs = 500);

// The statements an operation runs, recorded while it runs once.
QList<db::Sql> statementsOf(db::Database& database, const std::function<void()>& run);

// A second connection to the same database through the native C interface.
class NativeConnection {
public:
    explicit NativeConnection(const db::ConnectionSpec& target);
    ~NativeConnection();
    NativeConnection(const NativeConnection&) = delete;
    NativeConnection& operator=(const NativeConnection&) = delete;
    bool ok() const { return ok_; }
    QString error() const { return error_; }

    // Runs the statement with its values bound, reads every value of every row as text, and
    // returns the number of rows (-1 on failure, with error() set).
    int read(const db::Sql& sql);
    // Runs a statement that returns no rows (for timing writes natively).
    bool exec(const db::Sql& sql);
    // Reads each statement as read() does; the rows of the last one, -1 when one failed.
    int readAll(const QList<db::Sql>& statements);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool ok_ = false;
    QString error_;
};

// The bound an operation must stay within.
enum class Bound {
    List,       // a list of 1,000 rows or more: at most twice the bare SQL
    Small,      // a smaller list, a window opening, a record load: twice plus 16 ms
    Factor15,   // at most 1.5 times the bare SQL
    None,       // reported only
};

struct Result {
    QString operation;
    int rows = 0;
    double program = 0;   // ms
    double bare = 0;      // ms
    Bound bound = Bound::Small;
    bool within() const;
    double limit() const;
};

class Report {
public:
    explicit Report(QString title) : title_(std::move(title)) {}
    void add(const Result& r) { results_ << r; }
    // A list's bound follows from its rows: 1,000 or more → List, else Small.
    void add(const QString& operation, int rows, double program, double bare)
    {
        add(Result{operation, rows, program, bare, rows >= 1000 ? Bound::List : Bound::Small});
    }
    // Prints the table, then the operations outside their bounds (or that all are within);
    // returns the exit code.
    int print() const;

private:
    QString title_;
    QList<Result> results_;
};

// Opens the database named by `--db CONNECTION` (or a new SQLite file in folder), with the
// schema; returns false after printing why.
bool openDatabase(const QString& connection, const QString& folder, db::Database& database,
                  db::ConnectionSpec& target);

} // namespace bench
