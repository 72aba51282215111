#pragma once
// What every benchmark shares: a database to run on (generated when empty), the program's
// operation timed up to the paint that shows its result, the same statements run through the
// database's own C interface (SQLite's C API, libpq) with every value read, the two timed in
// turn after a warm-up of each, the most memory an operation held, and the table of results
// with each operation's bound. A run exits non-zero when an operation is outside its bound.
//
// A benchmark on the generated firm:
//
//     bench::Setup setup;                                   // --db, --small, --scale, --only, --runs
//     if (!setup.start(app.arguments(), "bench_x"))
//         return setup.exitCode();
//     bench::Session s(setup, "Title of the table");
//     s.measure("open the window", rowsShown, [&] { open(); bench::paint(); }, close, bench::Session::Opening);
//     return s.print();
//
// Session::measure records the statements the operation runs (each row of a batch and each run
// of a prepared statement as a run of its own), then times the operation and the replay of
// those statements natively in turn, each native preparation made once as the program made it.
#include "GenerateFirm.h"

#include "db/Database.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QWidget;

namespace bench {

// --- timing ------------------------------------------------------------------------------------

// Median of `runs` timed runs after one untimed warm-up, in milliseconds.
double timeIt(const std::function<void()>& run, int runs = 5);

// Runs timed in turn (the first, the second, ..., the first again) after a warm-up of each, so
// that all meet the same load of a shared machine; a turn's `prepare` runs untimed before each
// of its runs. Each figure is the median of `runs` runs of its turn, or of more for a quick
// operation, until the first turn has run for `spanMs` in all (a few milliseconds vary more
// from run to run than a few hundred). The medians in the turns' order, in ms.
struct Turn {
    std::function<void()> run;
    std::function<void()> prepare = {};
};
QList<double> timeInTurn(const QList<Turn>& turns, int runs = 9, double spanMs = 0, int* runsMade = nullptr);

// The program's operation and its statements read natively, timed in turn (timeInTurn);
// `prepare` runs untimed before each run of the program.
struct Timing {
    double program = 0;   // ms
    double native = 0;    // ms
    int runs = 0;
};
Timing timeBoth(const std::function<void()>& program, const std::function<void()>& native,
                const std::function<void()>& prepare = {}, int runs = 9, double spanMs = 500);

// One run with the most resident memory the process held during it: in all (what the machine
// gives the program) and above what it held before (memory freed earlier is handed back first,
// so it cannot hide the run's own use).
struct Peak {
    double ms = 0;
    double processMb = 0;   // the most the process held during the run
    double mb = 0;          // of that, above what it held before the run
};
Peak measurePeak(const std::function<void()>& run);

// --- the statements an operation runs ----------------------------------------------------------

using Statements = QList<db::LoggedStatement>;
// The statements an operation runs, recorded while it runs once.
Statements record(db::Database& database, const std::function<void()>& run);
// The same, as plain statements.
QList<db::Sql> statementsOf(db::Database& database, const std::function<void()>& run);

// A second connection to the same database through the native C interface, set up as the
// program sets up its own (SQLite: foreign keys, the write-ahead log, synchronous FULL).
class NativeConnection {
public:
    explicit NativeConnection(const db::ConnectionSpec& target);
    ~NativeConnection();
    NativeConnection(const NativeConnection&) = delete;
    NativeConnection& operator=(const NativeConnection&) = delete;
    bool ok() const { return ok_; }
    QString error() const { return error_; }

    // Runs the statement with its values bound, reads every value of every row as the database
    // keeps it (SQLite: an integer or a real as a number, not formatted as text), and returns
    // the number of rows (-1 on failure, with error() set).
    int read(const db::Sql& sql);
    // Runs a statement that returns no rows (for timing writes natively).
    bool exec(const db::Sql& sql);
    // Reads each statement as read() does; the rows of the last one, -1 when one failed.
    int readAll(const QList<db::Sql>& statements);
    // Runs recorded statements as the program ran them: the runs of one preparation on one
    // statement prepared once, every other statement prepared for its run. Every value of
    // every row is read. The rows of all statements (a write's rows count as none), -1 when
    // one failed.
    int replay(const Statements& statements);
    // Runs the statement and hands the first column of each row to sink as the database
    // keeps it (PostgreSQL's binary form: a bytea's bytes as they are). The number of rows,
    // -1 on failure.
    int readBinary(const db::Sql& sql, const std::function<void(QByteArrayView)>& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool ok_ = false;
    QString error_;
};

// --- on screen -------------------------------------------------------------------------------

// Before the application is made: the program's windows go to the X server when there is one
// (DISPLAY), as a user's do, and offscreen otherwise (which paints into memory for less than a
// screen costs), unless a platform is chosen; the offscreen platform's warnings about size
// hints are kept quiet.
void beforeApplication();
// Once the application is made: which kind of display the windows paint on, for the output
// ("X server :99" or "offscreen (no X server: painting costs less than on a screen)").
QString displayKind();

// Shows a window and paints it: the window the following operations are painted in (the one
// shown before is no longer painted).
void show(QWidget* window);
// Runs the events a change left behind (layouts, deferred work), then the paint that shows
// it. A window paints its changes on its next frame, a timer later; here that frame is
// painted at once, so an operation is timed up to the moment its result is on screen.
void paint();
// Closes every window of the program and lets it go, so the next opening starts afresh.
void closeWindows();

// --- results ---------------------------------------------------------------------------------

// The bound an operation must stay within.
enum class Bound {
    List,       // a list of more than kSmallListRows rows: at most twice the native time
    Small,      // a smaller list, a window opening, a record load: twice plus two frames (33 ms)
    Factor,     // at most Result::limitValue times the native time
    None,       // reported only
    AtMost,     // at most Result::limitValue, whatever the native time
    Near,       // within Result::limitValue times the reference (`bare`) either way
};

// A list of so many rows or fewer is bound as a small one: a grid of a thousand short rows is
// read natively in a millisecond or two, and painting one screen of it is a frame's work on
// top, not a share of the reading.
constexpr int kSmallListRows = 2000;
// What a small operation may take besides twice its native time: two frames at 60 Hz. Building
// and painting a window's widgets is a fixed cost of 10 to 25 ms on our machines, and how much
// of it one run pays moves with the machine, not with the program.
constexpr double kFramesMs = 33;

struct Result {
    QString operation;
    int rows = 0;
    double program = 0;   // in the unit
    double bare = 0;      // natively (Bound::Near: the reference), in the unit (0: not measured)
    Bound bound = Bound::Small;
    double limitValue = 0;         // Bound::AtMost: the limit; Bound::Factor, Bound::Near: the factor
    QString unit = QStringLiteral("ms");
    double atMost = 0;             // where > 0, a fixed limit besides the bound's own
    bool within() const;
    // The limit the program's figure is held to (Bound::Near: the upper one).
    double limit() const;

private:
    double ownLimit() const;
};

class Report {
public:
    explicit Report(QString title) : title_(std::move(title)) {}
    void add(const Result& r) { results_ << r; }
    // A list's bound follows from its rows: more than kSmallListRows → List, else Small.
    void add(const QString& operation, int rows, double program, double bare)
    {
        add(Result{operation, rows, program, bare, rows > kSmallListRows ? Bound::List : Bound::Small});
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
// The same for a connection already parsed.
bool openDatabase(const db::ConnectionSpec& target, db::Database& database);

// --- a benchmark on the generated firm --------------------------------------------------------

// Reads the arguments "[--db CONNECTION] [--small] [--scale N] [--only TEXT] [--runs N]",
// opens the database, generates the firm (or reuses the one it holds) at that scale, and opens
// the native connection; the program's windows run offscreen unless a platform is chosen.
class Setup {
public:
    Setup();
    ~Setup();
    // False after printing why (exitCode() says what to return). `extra` takes an argument the
    // benchmark knows itself at args[i] (advancing i past its value) and returns whether it did.
    bool start(const QStringList& args, const char* program,
               const std::function<bool(const QStringList& args, int& i)>& extra = {},
               const char* extraUsage = "");
    int exitCode() const { return exitCode_; }

    bool withFirm = true;   // false: the benchmark fills the database itself (no --scale)

    db::Database database;
    db::ConnectionSpec target;
    std::unique_ptr<NativeConnection> native;
    QString connection;
    FirmSize size;
    RunOptions options;
    Firm firm;
    QTemporaryDir folder;   // the SQLite database without --db, and any files a benchmark writes

private:
    int exitCode_ = 0;
};

// Times operations against the native runs of the statements they ran, and reports them.
class Session {
public:
    Session(db::Database& database, NativeConnection& native, QString title, RunOptions options);
    Session(Setup& setup, QString title) : Session(setup.database, *setup.native, std::move(title), setup.options) {}

    // Times an operation against the native replay of the statements it runs. A list is
    // bound by its length; a window opening and a record load by the small bound. `prepare`
    // runs untimed before each run (to close what the last run opened, say). rowsShown tells
    // the rows the result shows; without it, the rows its statements read.
    enum Kind { List, Opening };
    void measure(const QString& what, const std::function<int()>& rowsShown, const std::function<void()>& run,
                 const std::function<void()>& prepare = {}, Kind kind = List);
    // Whether an operation of that name is to be run (--only).
    bool wanted(const QString& what) const { return what.contains(options_.only); }
    const RunOptions& options() const { return options_; }
    void add(const Result& r) { report_.add(r); }
    int print() const { return report_.print(); }

private:
    db::Database& db_;
    NativeConnection& native_;
    RunOptions options_;
    Report report_;
};

} // namespace bench
