/*
 * Times operations of the program against the same SQL replayed directly through SQLite or libpq,
 * measures memory peaks, drives windows on screen and prints a report checked against bounds.
 * Setup::start reads the arguments, opens the program's database (a SQLite file in the folder by
 * default), generates the firm if asked and opens a NativeConnection on the same target.
 * Session::measure records the statements one run of an operation issues, then timeBoth alternates
 * the program's run with NativeConnection::replay of that record and adds both medians to the
 * Report. Report::print lists the results and returns the exit status; show, paint and
 * closeWindows share the window held in shownWindow.
 */
#include "Harness.h"

#include "core/Forms.h"
#include "core/UnsavedChanges.h"
#include "db/Schema.h"

#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <vector>

namespace bench {

// --- timing ------------------------------------------------------------------------------------

double timeIt(const std::function<void()>& run, int runs)
{
    // An untimed first run, so caches filled on first use do not enter the figures; runs must be
    // at least 1, as ms[runs / 2] is read.
    run();
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    // The median: with 9 runs the fifth smallest, ms[4]; with 4 runs ms[2], the upper of the two
    // middle values.
    return ms[runs / 2];
}

// Runs every turn once per round, in the same order, so each operation meets the same conditions;
// returns one median per turn, in the order of turns, which must not be empty.
QList<double> timeInTurn(const QList<Turn>& turns, int runs, double spanMs, int* runsMade)
{
    // prepare runs before the clock starts, so its cost stays out of the figure.
    auto timed = [](const Turn& turn) {
        if (turn.prepare)
            turn.prepare();
        QElapsedTimer t;
        t.start();
        turn.run();
        return t.nsecsElapsed() / 1e6;
    };
    // One untimed warm-up round.
    for (const Turn& turn : turns)
        timed(turn);
    constexpr int kMostRuns = 301;
    QList<QList<double>> ms(turns.size());
    double spent = 0;
    // At least runs rounds; then more while the first turn's total is under spanMs, up to 301.
    // Example: runs 9, spanMs 1000, first turn 50 ms: after 9 rounds 450 ms are spent, so it goes
    // on to 20 rounds; a runs above 301 still wins.
    while (ms[0].size() < runs || (spent < spanMs && ms[0].size() < kMostRuns)) {
        for (qsizetype i = 0; i < turns.size(); ++i)
            ms[i] << timed(turns[i]);
        // Only the first turn's time counts toward the span.
        spent += ms[0].last();
    }
    QList<double> medians;
    for (QList<double>& m : ms) {
        std::sort(m.begin(), m.end());
        medians << m[m.size() / 2];
    }
    if (runsMade)
        *runsMade = int(ms[0].size());
    return medians;
}

// Turn 0 is the program with prepare before each run; turn 1, native, has none. Returns both
// medians and how many rounds were made.
Timing timeBoth(const std::function<void()>& program, const std::function<void()>& native,
                const std::function<void()>& prepare, int runs, double spanMs)
{
    int made = 0;
    const QList<double> t = timeInTurn({{program, prepare}, {native}}, runs, spanMs, &made);
    return {t[0], t[1], made};
}

namespace {

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char* key)
{
    // A line reads like "VmRSS:   123456 kB"; the first word after the colon is taken. 0 when the
    // file cannot be read or the key is absent.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ":";
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

Peak measurePeak(const std::function<void()>& run)
{
    // Gives freed heap back to the system first, so memory released by earlier runs does not sit
    // in the resident size.
    malloc_trim(0);
    // The peak resident size is reset first, so the peak read after is this run's own.
    QFile reset("/proc/self/clear_refs");
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    // Taken after the reset, so the growth below is measured from the same point as the peak.
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    run();
    Peak p;
    p.ms = t.nsecsElapsed() / 1e6;
    const qint64 most = statusKb("VmHWM");
    p.processMb = most / 1024.0;
    // Growth of the peak over the starting size, never negative; processMb is the whole process's
    // peak. Example: 200000 kB before, peak 251200 kB → mb 50.0, processMb about 245.3.
    p.mb = std::max<qint64>(0, most - before) / 1024.0;
    return p;
}

// --- recording ---------------------------------------------------------------------------------

Statements record(db::Database& database, const std::function<void()>& run)
{
    // The database writes each statement run issues into log; the log is detached on return and on
    // an exception alike, so no later statement writes into this local once it is gone.
    Statements log;
    database.setStatementLog(&log);
    try {
        run();
    } catch (...) {
        database.setStatementLog(nullptr);
        throw;
    }
    database.setStatementLog(nullptr);
    return log;
}

QList<db::Sql> statementsOf(db::Database& database, const std::function<void()>& run)
{
    // Keeps each statement's SQL and parameters and drops which preparation it came from.
    QList<db::Sql> plain;
    for (const db::LoggedStatement& s : record(database, run))
        plain << s.sql;
    return plain;
}

namespace {

// Values as the program binds them (dates as ISO text, booleans as 0/1), as text.
QByteArray boundText(const QVariant& v)
{
    // Doubles with 17 significant digits, so the text reads back as the same double; bytes stay
    // raw, as PgParams sends them in binary.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString("yyyy-MM-dd").toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

// '?' placeholders as PostgreSQL's $1, $2, ...; a '?' inside quotes is text.
QByteArray numbered(const QString& sql)
{
    // Quote state: entered at ' or ", left at the same character; a doubled quote as in 'it''s'
    // leaves and re-enters, so it still counts as inside. Example: "a = ? AND b = '?'" → "a = $1
    // AND b = '?'".
    QString out;
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

// The values of a statement as libpq takes them: text, except bytes in binary.
struct PgParams {
    // values own the bytes; pointers, lengths and formats are the parallel arrays libpq reads, so
    // a PgParams must live until the call that uses them returns.
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    std::vector<int> lengths, formats;
    explicit PgParams(const QVariantList& params)
    {
        for (const QVariant& v : params) {
            values.push_back(v.isNull() ? QByteArray() : boundText(v));
            formats.push_back(v.typeId() == QMetaType::QByteArray ? 1 : 0);
        }
        // Pointers are taken in a second pass, once values holds every entry; a null QVariant
        // gives a null pointer, which libpq takes as SQL NULL.
        for (size_t i = 0; i < values.size(); ++i) {
            pointers.push_back(params[qsizetype(i)].isNull() ? nullptr : values[i].constData());
            lengths.push_back(int(values[i].size()));
        }
    }
    int count() const { return int(values.size()); }
};

} // namespace

// run picks SQLite when lite is set, otherwise PostgreSQL; error points at the owner's error_,
// where fail writes each message.
struct NativeConnection::Impl {
    sqlite3* lite = nullptr;
    PGconn* pg = nullptr;
    QString* error = nullptr;

    // Returns false so callers can write return fail(...).
    bool fail(const char* text)
    {
        *error = QString::fromUtf8(text);
        return false;
    }

    // --- SQLite ---

    bool bind(sqlite3_stmt* st, const QVariantList& params)
    {
        // SQLite numbers parameters from 1. Booleans go in as integers 0/1, as boundText writes
        // them; SQLITE_TRANSIENT makes SQLite copy b and t, which end with this iteration.
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            int rc;
            if (v.isNull()) {
                rc = sqlite3_bind_null(st, i + 1);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                       v.typeId() == QMetaType::Bool) {
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
            } else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(st, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray t = boundText(v);
                rc = sqlite3_bind_text64(st, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            if (rc != SQLITE_OK)
                return fail(sqlite3_errmsg(lite));
        }
        return true;
    }

    // Steps through every row, reading every value as SQLite keeps it: a number as a number
    // (formatting it as text is work the program does only for the cells it paints), text and
    // bytes as they are; the rows, -1 on failure.
    int steps(sqlite3_stmt* st)
    {
        // Volatile, so the compiler cannot drop the reads below as unused.
        volatile size_t sink = 0;
        int rows = 0;
        const int cols = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink = sink + size_t(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    sink = sink + size_t(sqlite3_column_double(st, c) != 0);
                    break;
                case SQLITE_BLOB:
                    sink = sink + size_t(sqlite3_column_blob(st, c) != nullptr) + size_t(sqlite3_column_bytes(st, c));
                    break;
                case SQLITE_TEXT:
                    sink = sink + size_t(sqlite3_column_text(st, c) != nullptr) + size_t(sqlite3_column_bytes(st, c));
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        // Any step result other than SQLITE_DONE after the rows is a failure.
        if (rc != SQLITE_DONE) {
            fail(sqlite3_errmsg(lite));
            return -1;
        }
        return rows;
    }

    sqlite3_stmt* prepareLite(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        // On failure the possibly null statement is finalized and nullptr returned, with the
        // message in error.
        if (sqlite3_prepare_v2(lite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            fail(sqlite3_errmsg(lite));
            sqlite3_finalize(st);
            return nullptr;
        }
        return st;
    }

    int runLite(const db::Sql& sql)
    {
        sqlite3_stmt* st = prepareLite(sql.text);
        if (!st)
            return -1;
        // A failed bind skips the steps; the statement is finalized either way.
        const int rows = bind(st, sql.params) ? steps(st) : -1;
        sqlite3_finalize(st);
        return rows;
    }

    // --- PostgreSQL ---

    // Checks a result, reads every value of every row, frees it; the rows, -1 on failure.
    int consume(PGresult* r)
    {
        // COMMAND_OK is accepted for statements without rows, giving 0; a null result counts as a
        // failure and takes the connection's message.
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            fail(r ? PQresultErrorMessage(r) : PQerrorMessage(pg));
            PQclear(r);
            return -1;
        }
        volatile size_t sink = 0;
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c)
                sink = sink + size_t(PQgetlength(r, i, c)) + (PQgetvalue(r, i, c)[0] != 0);
        PQclear(r);
        return rows;
    }

    int runPg(const db::Sql& sql)
    {
        const PgParams p(sql.params);
        // No parameter types, so the server infers them; result format 0 asks for text.
        return consume(PQexecParams(pg, numbered(sql.text).constData(), p.count(), nullptr, p.pointers.data(),
                                    p.lengths.data(), p.formats.data(), 0));
    }

    int run(const db::Sql& sql) { return lite ? runLite(sql) : runPg(sql); }
};

// SQLite is opened without create, so the database file must already exist.
NativeConnection::NativeConnection(const db::ConnectionSpec& target) : d_(std::make_unique<Impl>())
{
    d_->error = &error_;
    if (target.driver == db::DriverKind::SQLite) {
        // Opened as Qt's driver opens the program's: a private cache and no mutex of its own,
        // as one thread uses it (a mutex would cost a lock on every value read).
        ok_ = sqlite3_open_v2(target.database.toUtf8().constData(), &d_->lite,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
        if (!ok_) {
            error_ = QString::fromUtf8(sqlite3_errmsg(d_->lite));
            return;
        }
        // As the program's own connection is set up, so a write costs here what it costs there.
        sqlite3_busy_timeout(d_->lite, 10000);
        for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"})
            if (d_->runLite(db::Sql(QString::fromLatin1(pragma))) < 0)
                ok_ = false;
        return;
    }
    QByteArray conninfo = "host=" + target.host.toUtf8() + " port=" + QByteArray::number(target.port) +
                          " dbname=" + target.database.toUtf8() + " user=" + target.user.toUtf8();
    if (target.hasPassword)
        conninfo += " password=" + target.password.toUtf8();
    d_->pg = PQconnectdb(conninfo.constData());
    ok_ = PQstatus(d_->pg) == CONNECTION_OK;
    if (!ok_) {
        error_ = QString::fromUtf8(PQerrorMessage(d_->pg));
        return;
    }
    // Notices below warning level are not sent; the connection is ok only if this statement
    // succeeds.
    ok_ = d_->runPg(db::Sql("SET client_min_messages TO warning")) >= 0;
}

NativeConnection::~NativeConnection()
{
    if (d_->lite)
        sqlite3_close(d_->lite);
    if (d_->pg)
        PQfinish(d_->pg);
}

int NativeConnection::read(const db::Sql& sql) { return d_->run(sql); }

bool NativeConnection::exec(const db::Sql& sql) { return read(sql) >= 0; }

// Returns the rows of the last statement, not a sum, and -1 at the first failure. Example:
// statements giving 5, 0 and 12 rows → 12; an empty list → 0.
int NativeConnection::readAll(const QList<db::Sql>& statements)
{
    int rows = 0;
    for (const db::Sql& sql : statements)
        if ((rows = read(sql)) < 0)
            return -1;
    return rows;
}

// Reproduces the program's use of prepared statements: preparation 0 runs once as is; a statement
// with a nonzero preparation is prepared on first sight and reused for later statements with the
// same number. Returns the rows summed over every statement, or -1 at the first failure, where
// replay stops.
int NativeConnection::replay(const Statements& statements)
{
    int rows = 0, total = 0;
    if (d_->lite) {
        QHash<int, sqlite3_stmt*> prepared;
        for (const db::LoggedStatement& s : statements) {
            if (s.preparation == 0) {
                rows = d_->runLite(s.sql);
            } else {
                // operator[] inserts a null entry on first sight of a preparation, so a null st
                // means not yet prepared.
                sqlite3_stmt*& st = prepared[s.preparation];
                if (!st)
                    st = d_->prepareLite(s.sql.text);
                rows = -1;
                if (st) {
                    // Reset before binding again, and cleared so no parameter keeps the previous
                    // call's value.
                    sqlite3_reset(st);
                    sqlite3_clear_bindings(st);
                    if (d_->bind(st, s.sql.params))
                        rows = d_->steps(st);
                }
            }
            if (rows < 0)
                break;
            total += rows;
        }
        // Finalized after a failure too; a null entry left by a failed prepare is finalized as
        // well, which SQLite accepts.
        for (sqlite3_stmt* st : prepared)
            sqlite3_finalize(st);
        return rows < 0 ? -1 : total;
    }
    QHash<int, QByteArray> prepared;   // preparation → statement name
    for (const db::LoggedStatement& s : statements) {
        if (s.preparation == 0) {
            rows = d_->runPg(s.sql);
        } else {
            const PgParams p(s.sql.params);
            // The name is empty on first sight of this preparation, which is when it is prepared
            // on the server.
            QByteArray& name = prepared[s.preparation];
            if (name.isEmpty()) {
                name = "bench_" + QByteArray::number(s.preparation);
                if (d_->consume(PQprepare(d_->pg, name.constData(), numbered(s.sql.text).constData(), 0, nullptr)) < 0)
                    return -1;
            }
            rows = d_->consume(PQexecPrepared(d_->pg, name.constData(), p.count(), p.pointers.data(), p.lengths.data(),
                                              p.formats.data(), 0));
        }
        if (rows < 0)
            break;
        total += rows;
    }
    for (const QByteArray& name : prepared)
        PQclear(PQexec(d_->pg, ("DEALLOCATE " + name).constData()));
    return rows < 0 ? -1 : total;
}

// Hands column 0 of each row to sink as bytes and returns the rows, -1 on failure. PostgreSQL is
// asked for binary results (format 1), so a bytea arrives as raw bytes; a view lasts only for its
// sink call.
int NativeConnection::readBinary(const db::Sql& sql, const std::function<void(QByteArrayView)>& sink)
{
    if (d_->lite) {
        sqlite3_stmt* st = d_->prepareLite(sql.text);
        if (!st || !d_->bind(st, sql.params)) {
            sqlite3_finalize(st);
            return -1;
        }
        int rows = 0, rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // A NULL column gives a null pointer and size 0, an empty view.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
            sink(QByteArrayView(bytes, sqlite3_column_bytes(st, 0)));
            ++rows;
        }
        if (rc != SQLITE_DONE) {
            d_->fail(sqlite3_errmsg(d_->lite));
            rows = -1;
        }
        sqlite3_finalize(st);
        return rows;
    }
    const PgParams p(sql.params);
    PGresult* r = PQexecParams(d_->pg, numbered(sql.text).constData(), p.count(), nullptr, p.pointers.data(),
                               p.lengths.data(), p.formats.data(), 1);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        d_->fail(r ? PQresultErrorMessage(r) : PQerrorMessage(d_->pg));
        PQclear(r);
        return -1;
    }
    const int rows = PQntuples(r);
    for (int i = 0; i < rows; ++i)
        sink(QByteArrayView(PQgetvalue(r, i, 0), PQgetlength(r, i, 0)));
    PQclear(r);
    return rows;
}

// --- on screen -------------------------------------------------------------------------------

namespace {

// Cleared when the window is deleted, so paint skips a window already gone.
QPointer<QWidget> shownWindow;

// The offscreen platform warns once per window about size hints it cannot pass on.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void beforeApplication()
{
    // Only when no platform is set: offscreen without DISPLAY, xcb with one. It must run before
    // the application object exists, as the platform is chosen then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    qInstallMessageHandler(quietMessages);
}

QString displayKind()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return QStringLiteral("X server %1").arg(qEnvironmentVariable("DISPLAY"));
    if (platform == QLatin1String("offscreen"))
        return QStringLiteral("offscreen (no X server: painting costs less than on a screen)");
    return platform;
}

void show(QWidget* window)
{
    shownWindow = window;
    window->show();
    paint();
}

void paint()
{
    // Pending events first; then an UpdateRequest sent at once makes the window paint its pending
    // updates now, so painting falls inside a timed run.
    QCoreApplication::processEvents();
    if (shownWindow && shownWindow->isVisible()) {
        QEvent frame(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(shownWindow, &frame);
    }
}

void closeWindows()
{
    // What a timed operation typed into a window is not kept: the windows go without asking.
    const core::ChangesAnswered answered;
    forms::closeAll();
    // Windows scheduled for deletion are deleted now, so none lingers into the next measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    paint();
}

// --- results ---------------------------------------------------------------------------------

double Result::ownLimit() const
{
    // Example with bare 10 ms: List 20; Small 20 plus kFramesMs; Factor or Near with limitValue 3
    // → 30; AtMost is limitValue itself, whatever bare is.
    switch (bound) {
    case Bound::List:
        return 2 * bare;
    case Bound::Small:
        return 2 * bare + kFramesMs;
    case Bound::Factor:
    case Bound::Near:
        return limitValue * bare;
    case Bound::AtMost:
        return limitValue;
    case Bound::None:
        break;
    }
    return 0;
}

double Result::limit() const
{
    const double own = ownLimit();
    // A positive atMost caps the bound, except for None and Near. Example: own 40, atMost 25 → 25.
    return atMost > 0 && bound != Bound::None && bound != Bound::Near ? std::min(own, atMost) : own;
}

bool Result::within() const
{
    if (bound == Bound::None)
        return true;
    // Near holds both ways: limitValue 2 and bare 10 accept a program time from 5 to 20.
    if (bound == Bound::Near)
        return program <= limitValue * bare && bare <= limitValue * program;
    return program <= limit();
}

int Report::print() const
{
    auto value = [](double v, const QString& unit) {
        // One decimal below 100, none from 100 up: 12.34 → "12.3 ms", 250.6 → "251 ms".
        return QStringLiteral("%1 %2").arg(v, 0, 'f', v >= 100 ? 0 : 1).arg(unit);
    };
    auto boundText = [&](const Result& r) {
        if (r.bound == Bound::None)
            return QStringLiteral("-");
        if (r.bound == Bound::Near)
            return QStringLiteral("%1-%2").arg(value(r.bare / r.limitValue, QString()).trimmed(), value(r.limit(), r.unit));
        return value(r.limit(), r.unit);
    };
    std::printf("\n%s\n\n%-62s %7s %11s %11s %7s %14s\n", qPrintable(title_), "operation", "rows", "program",
                "native", "ratio", "bound");
    for (const Result& r : results_)
        std::printf("%-62s %7d %11s %11s %7s %14s\n", qPrintable(r.operation), r.rows,
                    qPrintable(value(r.program, r.unit)), r.bare > 0 ? qPrintable(value(r.bare, r.unit)) : "-",
                    r.bare > 0 ? qPrintable(QString::number(r.program / r.bare, 'f', 2)) : "-",
                    qPrintable(boundText(r)));
    QStringList outside;
    for (const Result& r : results_)
        if (!r.within())
            outside << r.operation;
    if (outside.isEmpty()) {
        std::printf("\nEvery operation is within its bound.\n");
        std::fflush(stdout);
        return 0;
    }
    std::printf("\nOutside their bounds:\n");
    for (const QString& o : outside)
        std::printf("  %s\n", qPrintable(o));
    std::fflush(stdout);
    // 1 when any operation is outside its bound, 0 when none is, for use as an exit code.
    return 1;
}

bool openDatabase(const QString& connection, const QString& folder, db::Database& database,
                  db::ConnectionSpec& target)
{
    // Without a connection string, a SQLite file bench.db in folder.
    const QString conn = connection.isEmpty() ? "Driver=SQLite;Database=" + folder + "/bench.db" : connection;
    QString error;
    if (!db::parseConnectionString(conn, target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return openDatabase(target, database);
}

bool openDatabase(const db::ConnectionSpec& target, db::Database& database)
{
    QString error;
    if (!database.open(target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    db::setCurrent(&database);
    db::schema::createOrUpgrade(database);
    // As the program's connection does: every transaction first reads the schema version, and
    // what that costs is in the figures (and in the statements replayed natively).
    database.requireSchemaVersion(db::schema::kSchemaVersion);
    std::printf("Database: %s\n", qPrintable(db::describe(target)));
    return true;
}

// --- a benchmark on the generated firm --------------------------------------------------------

Setup::Setup() = default;

Setup::~Setup()
{
    // The native connection closes first; then the current database is unset, so it does not point
    // at this Setup's database once that is destroyed.
    native.reset();
    db::setCurrent(nullptr);
}

bool Setup::start(const QStringList& args, const char* program,
                  const std::function<bool(const QStringList& args, int& i)>& extra, const char* extraUsage)
{
    // extra sees each argument first and may consume it, advancing i past its values; the rest,
    // after the program name, go to readArguments. extraUsage is read, so it must not be null.
    QStringList rest{args.value(0)};
    for (int i = 1; i < args.size(); ++i) {
        if (extra && extra(args, i))
            continue;
        rest << args[i];
    }
    if (!readArguments(rest, program, connection, size, &options)) {
        if (*extraUsage)
            std::fprintf(stderr, "       and %s\n", extraUsage);
        // 2 for unusable arguments; 1 from here on, so each early return below reports a failure;
        // 0 only at the end.
        exitCode_ = 2;
        return false;
    }
    exitCode_ = 1;
    if (!openDatabase(connection, folder.path(), database, target))
        return false;
    if (withFirm) {
        firm = generateFirm(database, size, true, options.scale);
        if (firm.contracts == 0)
            return false;
        // Refreshes PostgreSQL's planner statistics after the firm is generated, so plans match a
        // filled database.
        if (database.dialect().isPostgres())
            database.exec("ANALYZE");
    }
    std::printf("Display: %s\n", qPrintable(displayKind()));
    // Opened after the program's database and firm exist, which a SQLite file needs, as the native
    // side does not create one.
    native = std::make_unique<NativeConnection>(target);
    if (!native->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native->error()));
        return false;
    }
    exitCode_ = 0;
    return true;
}

Session::Session(db::Database& database, NativeConnection& native, QString title, RunOptions options)
    : db_(database), native_(native), options_(std::move(options)), report_(std::move(title))
{
}

void Session::measure(const QString& what, const std::function<int()>& rowsShown, const std::function<void()>& run,
                      const std::function<void()>& prepare, Kind kind)
{
    // Operations left out by the --only filter are skipped entirely.
    if (!wanted(what))
        return;
    if (prepare)
        prepare();
    // prepare runs once before recording, so the recorded statements are those a run issues after
    // preparation.
    const Statements statements = record(db_, run);
    int read = 0;
    // read holds the rows of the last replay once timing ends; rowsShown, when given, counts
    // instead.
    auto native = [&] {
        if ((read = native_.replay(statements)) < 0)
            std::fprintf(stderr, "native: %s\n", qPrintable(native_.error()));
    };
    const Timing t = timeBoth(run, native, prepare, options_.runs);
    const int rows = rowsShown ? rowsShown() : read;
    // Other kinds get a Small bound: twice the native time plus a frame allowance.
    if (kind == List)
        report_.add(what, rows, t.program, t.native);
    else
        report_.add(Result{what, rows, t.program, t.native, Bound::Small});
    std::printf("  %-62s %8.1f ms %8.1f ms  (%lld statements, %d runs)\n", qPrintable(what), t.program, t.native,
                qlonglong(statements.size()), t.runs);
    std::fflush(stdout);
}

} // namespace bench
