#include "Harness.h"

#include "db/Schema.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace bench {

double timeIt(const std::function<void()>& run, int runs)
{
    run();
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms[runs / 2];
}

Timing timeBoth(const std::function<void()>& program, const std::function<void()>& native,
                const std::function<void()>& prepare, int runs, double spanMs)
{
    auto timed = [](const std::function<void()>& run) {
        QElapsedTimer t;
        t.start();
        run();
        return t.nsecsElapsed() / 1e6;
    };
    if (prepare)
        prepare();
    program();
    native();
    constexpr int kMostRuns = 301;
    QList<double> p, n;
    double spent = 0;
    while (p.size() < runs || (spent < spanMs && p.size() < kMostRuns)) {
        if (prepare)
            prepare();
        p << timed(program);
        n << timed(native);
        spent += p.last();
    }
    std::sort(p.begin(), p.end());
    std::sort(n.begin(), n.end());
    return {p[p.size() / 2], n[n.size() / 2], int(p.size())};
}

QList<db::Sql> statementsOf(db::Database& database, const std::function<void()>& run)
{
    QList<db::Sql> log;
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

namespace {

// Values as the program binds them (dates as ISO text, booleans as 0/1), as text.
QByteArray boundText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString("yyyy-MM-dd").toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    default:
        return v.toString().toUtf8();
    }
}

// '?' placeholders as PostgreSQL's $1, $2, ...; a '?' inside quotes is text.
QByteArray numbered(const QString& sql)
{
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

} // namespace

struct NativeConnection::Impl {
    sqlite3* lite = nullptr;
    PGconn* pg = nullptr;
};

NativeConnection::NativeConnection(const db::ConnectionSpec& target) : d_(std::make_unique<Impl>())
{
    if (target.driver == db::DriverKind::SQLite) {
        ok_ = sqlite3_open_v2(target.database.toUtf8().constData(), &d_->lite, SQLITE_OPEN_READWRITE, nullptr) ==
              SQLITE_OK;
        if (!ok_)
            error_ = QString::fromUtf8(sqlite3_errmsg(d_->lite));
        return;
    }
    QByteArray conninfo = "host=" + target.host.toUtf8() + " port=" + QByteArray::number(target.port) +
                          " dbname=" + target.database.toUtf8() + " user=" + target.user.toUtf8();
    if (target.hasPassword)
        conninfo += " password=" + target.password.toUtf8();
    d_->pg = PQconnectdb(conninfo.constData());
    ok_ = PQstatus(d_->pg) == CONNECTION_OK;
    if (!ok_)
        error_ = QString::fromUtf8(PQerrorMessage(d_->pg));
}

NativeConnection::~NativeConnection()
{
    if (d_->lite)
        sqlite3_close(d_->lite);
    if (d_->pg)
        PQfinish(d_->pg);
}

int NativeConnection::read(const db::Sql& sql)
{
    QList<QByteArray> values;
    for (const QVariant& v : sql.params)
        values << boundText(v);
    volatile size_t sink = 0;
    if (d_->lite) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.text.toUtf8();
        if (sqlite3_prepare_v2(d_->lite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(d_->lite));
            return -1;
        }
        for (int i = 0; i < sql.params.size(); ++i) {
            const QVariant& v = sql.params[i];
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else
                sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
        }
        int rows = 0;
        const int cols = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                sink = sink + (t ? size_t(sqlite3_column_bytes(st, c)) : 0);
            }
            ++rows;
        }
        if (rc != SQLITE_DONE)
            error_ = QString::fromUtf8(sqlite3_errmsg(d_->lite));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE ? rows : -1;
    }
    QList<const char*> ptrs;
    for (int i = 0; i < values.size(); ++i)
        ptrs << (sql.params[i].isNull() ? nullptr : values[i].constData());
    PGresult* r = PQexecParams(d_->pg, numbered(sql.text).constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr,
                               nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        error_ = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return -1;
    }
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < cols; ++c)
            sink = sink + size_t(PQgetlength(r, i, c)) + (PQgetvalue(r, i, c)[0] != 0);
    PQclear(r);
    return rows;
}

bool NativeConnection::exec(const db::Sql& sql) { return read(sql) >= 0; }

int NativeConnection::readAll(const QList<db::Sql>& statements)
{
    int rows = 0;
    for (const db::Sql& sql : statements)
        if ((rows = read(sql)) < 0)
            return -1;
    return rows;
}

double Result::limit() const
{
    switch (bound) {
    case Bound::List:
        return 2 * bare;
    case Bound::Small:
        return 2 * bare + 16;
    case Bound::Factor15:
        return 1.5 * bare;
    case Bound::None:
        break;
    }
    return 0;
}

bool Result::within() const { return bound == Bound::None || program <= limit(); }

int Report::print() const
{
    std::printf("\n%s\n\n%-58s %7s %11s %11s %7s %11s\n", qPrintable(title_), "operation", "rows", "program ms",
                "native ms", "ratio", "bound ms");
    for (const Result& r : results_)
        std::printf("%-58s %7d %11.1f %11.1f %7.2f %11s\n", qPrintable(r.operation), r.rows, r.program, r.bare,
                    r.bare > 0 ? r.program / r.bare : 0.0,
                    r.bound == Bound::None ? "-" : qPrintable(QString::number(r.limit(), 'f', 1)));
    QStringList outside;
    for (const Result& r : results_)
        if (!r.within())
            outside << r.operation;
    if (outside.isEmpty()) {
        std::printf("\nEvery operation is within its bound.\n");
        return 0;
    }
    std::printf("\nOutside their bounds:\n");
    for (const QString& o : outside)
        std::printf("  %s\n", qPrintable(o));
    return 1;
}

bool openDatabase(const QString& connection, const QString& folder, db::Database& database,
                  db::ConnectionSpec& target)
{
    const QString conn = connection.isEmpty() ? "Driver=SQLite;Database=" + folder + "/bench.db" : connection;
    QString error;
    if (!db::parseConnectionString(conn, target, error) || !database.open(target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    db::setCurrent(&database);
    db::schema::createOrUpgrade(database);
    std::printf("Database: %s\n", qPrintable(db::describe(target)));
    return true;
}

} // namespace bench
