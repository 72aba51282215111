// How fast billing is on a large firm with years of invoiced history (every month of every
// contract invoiced up to half a year ago):
//  - "Refresh" in the billing navigator, up to the paint that shows the list, beside the very
//    statements it ran (recorded as it ran) replayed through the database's own C interface;
//  - the contract month statement that walks every month since each contract began, as the
//    list was built before each contract's run of invoiced months was kept, run natively: the
//    Refresh must take at most a fifth of it;
//  - Create Invoices of the list's first 5,000 lines (with the progress dialog the window
//    shows), beside its statements replayed natively.
// Program and native runs alternate after a warm-up of each. The native side opens its
// connection as the program does (on SQLite the program's pragmas: WAL, synchronous = NORMAL,
// foreign keys), runs a recorded operation in the transactions the program ran, and
// prepares each statement once for however many times the operation ran it.
//
//   bench_billing                       a generated SQLite database in a temporary folder
//   bench_billing --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_billing --small               a small firm, for a quick look
//   bench_billing --only TEXT           only the operations whose name holds TEXT
//   bench_billing --runs N              the median of N runs of each (5 or more; 9 unless given)
//
// Bounds: Refresh within 1 s, within twice its statements natively (a list) and within a fifth
// of the walk from each contract's first month natively; Create Invoices within 0.5 s. Exits
// non-zero when an operation is outside its bound.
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
#include <QHash>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

const QString kUser = QStringLiteral("bench");

// The offscreen platform warns once per window about size hints it cannot pass on.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// A real firm invoices its months as they come: every month of every contract up to half a
// year ago is invoiced, and each client contact carries two completed tasks, one of them
// invoiced already. Then each contract's run of invoiced months is filled, as the upgrade of
// a database that held them already does.
void addBillingHistory(db::Database& d, const QDate& invoicedThru)
{
    if (d.scalar("SELECT COUNT(*) FROM InvoiceItems").toLongLong() > 0)
        return;
    std::printf("  invoiced months and contact tasks...\n");
    std::fflush(stdout);
    db::Transaction tx(d);
    QList<QVariantList> items;
    {
        QSqlQuery q = d.query("SELECT ID, ContractDate FROM ServiceContract");
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            for (QDate m = q.value(1).toDate(); m.isValid() && m <= invoicedThru; m = m.addMonths(1))
                items << QVariantList{1, id, QString("Contract"), QStringLiteral("%1-%2").arg(m.year()).arg(m.month()),
                                      QString(""), 250.0};
        }
    }
    // A few hundred rows a statement: a million single inserts take minutes on PostgreSQL.
    constexpr int kRows = 200;
    for (int from = 0; from < items.size(); from += kRows) {
        QStringList rows;
        QVariantList values;
        for (int i = from; i < std::min<qsizetype>(from + kRows, items.size()); ++i) {
            rows << QStringLiteral("(?, ?, ?, ?, ?, ?)");
            values << items[i];
        }
        d.exec("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID, PriceExt) VALUES " +
                   rows.join(", "),
               values);
    }
    d.exec("INSERT INTO ContactTaskType (Name, BillableAmount, QBItemName) VALUES ('Site Visit', 85, 'Visit')");
    d.exec("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, ItemDesc, Complete, Price, InvoiceID)"
           " SELECT ID, 4, 1, 'Random test', 1, NULL, NULL FROM CustomerContact");
    d.exec("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, ItemDesc, Complete, Price, InvoiceID)"
           " SELECT ID, 4, 2, 'Follow-up', 1, 40, 1 FROM CustomerContact");
    QElapsedTimer fill;
    fill.start();
    db::invoicedRuns::lockInvoicing(d);
    db::invoicedRuns::extendAll(d);
    tx.commit();
    std::printf("  %lld invoiced months; their runs filled in %.0f ms (once, as the upgrade does)\n",
                qlonglong(items.size()), double(fill.nsecsElapsed()) / 1e6);
}

// '?' placeholders as PostgreSQL's $1, $2, ...; a '?' inside quotes is text.
QByteArray dollarParams(const QString& sql)
{
    QByteArray out;
    bool quoted = false;
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            out += '$' + QByteArray::number(++n);
        else
            out += QString(c).toUtf8();
    }
    return out;
}

// A second connection through the database's own C interface, opened as the program opens
// its own, that replays an operation's recorded statements.
class NativeReplay {
public:
    NativeReplay(const db::ConnectionSpec& target, const db::Database& program) : program_(program)
    {
        if (target.driver == db::DriverKind::SQLite) {
            ok_ = sqlite3_open_v2(target.database.toUtf8().constData(), &lite_, SQLITE_OPEN_READWRITE, nullptr) ==
                  SQLITE_OK;
            sqlite3_busy_timeout(lite_, 5000);
            // The program's pragmas (db::Database::open).
            for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL",
                                       "PRAGMA synchronous = NORMAL"})
                ok_ = ok_ && sqlite3_exec(lite_, pragma, nullptr, nullptr, nullptr) == SQLITE_OK;
            if (!ok_)
                error_ = QString::fromUtf8(sqlite3_errmsg(lite_));
            return;
        }
        QByteArray conninfo = "host=" + target.host.toUtf8() + " port=" + QByteArray::number(target.port) +
                              " dbname=" + target.database.toUtf8() + " user=" + target.user.toUtf8();
        if (target.hasPassword)
            conninfo += " password=" + target.password.toUtf8();
        pg_ = PQconnectdb(conninfo.constData());
        ok_ = PQstatus(pg_) == CONNECTION_OK && command("SET client_min_messages TO warning");
        if (!ok_)
            error_ = QString::fromUtf8(PQerrorMessage(pg_));
    }
    ~NativeReplay()
    {
        if (lite_)
            sqlite3_close(lite_);
        if (pg_)
            PQfinish(pg_);
    }
    NativeReplay(const NativeReplay&) = delete;
    NativeReplay& operator=(const NativeReplay&) = delete;
    bool ok() const { return ok_; }
    QString error() const { return error_; }

    // Runs the statements, each text prepared once and every value of every row read, in the
    // transactions the record shows (the database records where the program's began and ended);
    // false (with error()) when one fails, and what was begun is rolled back.
    bool replay(const QList<db::Sql>& statements)
    {
        bool good = true;
        for (const db::Sql& sql : statements)
            good = good && (isTransactionMark(sql) ? command(sql.text.toUtf8().constData()) : run(sql));
        if (!good)
            command("ROLLBACK");
        forget();
        return good;
    }

    // The time in ms of one statement alone, inside a transaction rolled back afterwards.
    double timeAlone(const db::Sql& sql)
    {
        command("BEGIN");
        QElapsedTimer t;
        t.start();
        if (!run(sql))
            std::fprintf(stderr, "native: %s\n", qPrintable(error_));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        command("ROLLBACK");
        forget();
        return ms;
    }

private:
    static bool isTransactionMark(const db::Sql& sql)
    {
        return sql.params.isEmpty() && (sql.text == QLatin1String("BEGIN") || sql.text == QLatin1String("COMMIT") ||
                                        sql.text == QLatin1String("ROLLBACK"));
    }

    bool command(const char* text)
    {
        if (lite_)
            return sqlite3_exec(lite_, text, nullptr, nullptr, nullptr) == SQLITE_OK;
        PGresult* r = PQexec(pg_, text);
        const bool good = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return good;
    }

    // Values as the program binds them (db::Database::bindable).
    QList<QVariant> bound(const db::Sql& sql) const
    {
        QList<QVariant> values;
        for (const QVariant& v : sql.params)
            values << program_.bindable(v);
        return values;
    }

    bool run(const db::Sql& sql)
    {
        const QList<QVariant> values = bound(sql);
        volatile size_t sink = 0;
        if (lite_) {
            sqlite3_stmt*& st = liteStatements_[sql.text];
            if (!st) {
                const QByteArray text = sql.text.toUtf8();
                if (sqlite3_prepare_v2(lite_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
                    return fail(QString::fromUtf8(sqlite3_errmsg(lite_)));
            }
            for (int i = 0; i < values.size(); ++i) {
                const QVariant& v = values[i];
                if (v.isNull()) {
                    sqlite3_bind_null(st, i + 1);
                } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                    sqlite3_bind_int64(st, i + 1, v.toLongLong());
                } else if (v.typeId() == QMetaType::Double) {
                    sqlite3_bind_double(st, i + 1, v.toDouble());
                } else {
                    const QByteArray text = v.toString().toUtf8();
                    sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            int rc;
            const int cols = sqlite3_column_count(st);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                for (int c = 0; c < cols; ++c)
                    sink = sink + (sqlite3_column_text(st, c) ? size_t(sqlite3_column_bytes(st, c)) : 0);
            sqlite3_reset(st);
            return rc == SQLITE_DONE || fail(QString::fromUtf8(sqlite3_errmsg(lite_)));
        }
        // A statement without values runs unprepared, as the program runs it (LOCK cannot be
        // prepared).
        PGresult* r = nullptr;
        if (sql.params.isEmpty()) {
            r = PQexec(pg_, sql.text.toUtf8().constData());
        } else {
            QByteArray& name = pgStatements_[sql.text];
            if (name.isEmpty()) {
                name = "replay" + QByteArray::number(pgStatements_.size());
                PGresult* p = PQprepare(pg_, name.constData(), dollarParams(sql.text).constData(), 0, nullptr);
                const bool prepared = PQresultStatus(p) == PGRES_COMMAND_OK;
                PQclear(p);
                if (!prepared)
                    return fail(QString::fromUtf8(PQerrorMessage(pg_)));
            }
            QList<QByteArray> texts;
            QList<const char*> pointers;
            for (const QVariant& v : values)
                texts << v.toString().toUtf8();
            for (int i = 0; i < values.size(); ++i)
                pointers << (values[i].isNull() ? nullptr : texts[i].constData());
            r = PQexecPrepared(pg_, name.constData(), int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString message = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            return fail(message);
        }
        for (int i = 0; i < PQntuples(r); ++i)
            for (int c = 0; c < PQnfields(r); ++c)
                sink = sink + size_t(PQgetlength(r, i, c)) + (PQgetvalue(r, i, c)[0] != 0);
        PQclear(r);
        return true;
    }

    // The statements prepared for one run are let go at its end, as the program lets go of its.
    void forget()
    {
        for (sqlite3_stmt* st : std::as_const(liteStatements_))
            sqlite3_finalize(st);
        liteStatements_.clear();
        if (!pgStatements_.isEmpty())
            command("DEALLOCATE ALL");
        pgStatements_.clear();
    }

    bool fail(const QString& message)
    {
        error_ = message;
        return false;
    }

    const db::Database& program_;
    sqlite3* lite_ = nullptr;
    PGconn* pg_ = nullptr;
    QHash<QString, sqlite3_stmt*> liteStatements_;
    QHash<QString, QByteArray> pgStatements_;
    bool ok_ = false;
    QString error_;
};

// Medians of program and native runs taken in turn after a warm-up of each; `before` runs
// untimed ahead of every run of either.
struct Timing {
    double program = 0;
    double native = 0;
};
Timing alternate(const std::function<void()>& program, const std::function<void()>& native,
                 const std::function<void()>& before, int runs)
{
    auto timed = [&before](const std::function<void()>& run) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        run();
        return double(t.nsecsElapsed()) / 1e6;
    };
    timed(program);
    timed(native);
    QList<double> p, n;
    for (int i = 0; i < runs; ++i) {
        p << timed(program);
        n << timed(native);
    }
    std::sort(p.begin(), p.end());
    std::sort(n.begin(), n.end());
    return {p[runs / 2], n[runs / 2]};
}

// One operation's figures and the bounds it is held to.
struct Row {
    QString operation;
    qsizetype rows = 0;
    double program = 0;
    double native = 0;     // its own statements natively; 0 when there are none
    QString boundText;     // what the bounds are; empty when it is only reported
    double limit = 0;      // the tightest of them, ms
    bool within() const { return boundText.isEmpty() || program <= limit; }
};

int printRows(const QList<Row>& rows)
{
    std::printf("\nBilling on a large firm\n\n%-44s %7s %11s %11s %7s %11s  %s\n", "operation", "rows", "program ms",
                "native ms", "ratio", "limit ms", "bounds");
    QStringList outside;
    for (const Row& r : rows) {
        std::printf("%-44s %7lld %11.1f %11.1f %7.2f %11s  %s\n", qPrintable(r.operation), qlonglong(r.rows),
                    r.program, r.native, r.native > 0 ? r.program / r.native : 0.0,
                    r.boundText.isEmpty() ? "-" : qPrintable(QString::number(r.limit, 'f', 1)),
                    qPrintable(r.boundText));
        if (!r.within())
            outside << r.operation;
    }
    if (outside.isEmpty()) {
        std::printf("\nEvery operation is within its bounds.\n");
        return 0;
    }
    std::printf("\nOutside their bounds:\n");
    for (const QString& o : outside)
        std::printf("  %s\n", qPrintable(o));
    return 1;
}

// Shows a change on screen: the events it left behind (layouts, deferred work), then the frame
// that paints it, at once instead of a timer later.
void paint(QWidget* window)
{
    QCoreApplication::processEvents();
    QEvent frame(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &frame);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QString connection;
    bench::FirmSize size;
    bench::RunOptions options;
    if (!bench::readArguments(app.arguments(), "bench_billing", connection, size, &options))
        return 2;
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    const bench::Firm firm = bench::generateFirm(database, size, true, options.scale);
    if (firm.contracts == 0)
        return 1;   // not the benchmark's firm (said why): its history would not be this one's
    const QDate thru(2026, 12, 12);
    addBillingHistory(database, thru.addMonths(-6));
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    NativeReplay native(target, database);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }
    auto replay = [&native](const QList<db::Sql>& statements) {
        return [&native, statements] {
            if (!native.replay(statements))
                std::fprintf(stderr, "native: %s\n", qPrintable(native.error()));
        };
    };
    QList<Row> rows;

    // --- Refresh, up to the paint that shows the list -------------------------------------------
    const QString refreshName = QStringLiteral("Refresh (up to the paint of the list)");
    const QString createName = QStringLiteral("Create Invoices (5,000 lines)");
    modMain::SetUser(firm.adminID, kUser, "Admin");
    frmBillingNavigator form;
    form.findChild<QDateEdit*>("dtAsOf")->setDate(thru);
    form.show();
    paint(&form);
    auto* refresh = form.findChild<QPushButton*>("btnRefresh");
    auto* grid = form.findChild<ferrow::FlexGrid*>("vsfgBilling");
    auto refreshShown = [&] {
        refresh->click();
        paint(&form);
    };
    if (refreshName.contains(options.only)) {
    const QList<db::Sql> refreshStatements = bench::statementsOf(database, refreshShown);
    // Each refresh leaves the user's previous lines behind as dead rows in PostgreSQL, which
    // autovacuum clears within a minute; runs back to back would time a table holding a dozen
    // refreshes' dead rows, which no user meets. Both sides start as autovacuum leaves it.
    auto vacuumed = [&database] {
        if (database.dialect().isPostgres())
            database.exec("VACUUM tmpBilling");
    };
    const Timing r = alternate(refreshShown, replay(refreshStatements), vacuumed, options.runs);
    const qsizetype listed = grid->rows() - 1;
    std::printf("  Refresh: %.1f ms, its %lld statements natively %.1f ms\n", r.program,
                qlonglong(refreshStatements.size()), r.native);
    std::fflush(stdout);

    // The contract month statement walking every month since each contract began, natively.
    const db::Sql walk = data::billing::contractMonthsFromFirstMonth(database.dialect(), kUser, thru);
    QList<double> walks;
    native.timeAlone(walk);
    for (int i = 0; i < 3; ++i)
        walks << native.timeAlone(walk);
    std::sort(walks.begin(), walks.end());
    const double fromFirstMonth = walks[1];
    std::printf("  the walk from each contract's first month, natively: %.1f ms\n", fromFirstMonth);
    // The firm as it is: within a second; the firm many times over: within two.
    const double fixedBound = options.scale > 1 ? 2000.0 : 1000.0;
    rows << Row{refreshName, listed, r.program, r.native,
                QStringLiteral("%1 s; 2x native; 1/5 of the walk from the first month").arg(fixedBound / 1000),
                std::min({fixedBound, 2 * r.native, fromFirstMonth / 5})};
    rows << Row{"the walk from the first month, natively", 0, fromFirstMonth, 0, QString(), 0};
    }

    // --- Create Invoices of 5,000 lines, each run undone before the next ---------------------------
    if (createName.contains(options.only)) {
    const QList<data::billing::Line> lines = data::billing::refill(database, kUser, thru).lines.mid(0, 5000);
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
        data::billing::createInvoices(database, lines, thru, kUser, QDateTime::currentDateTime(), thru,
                                      progress.callback());
    };
    const QList<db::Sql> createStatements = bench::statementsOf(database, create);
    const Timing c = alternate(create, replay(createStatements), undo, options.runs);
    undo();
    std::printf("  Create Invoices: %.1f ms, its %lld statements natively %.1f ms\n", c.program,
                qlonglong(createStatements.size()), c.native);
    rows << Row{createName, lines.size(), c.program, c.native, "0.5 s", 500};
    }

    const int code = printRows(rows);
    db::setCurrent(nullptr);
    return code;
}
