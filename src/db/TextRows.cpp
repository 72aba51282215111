/*
 * Runs a query and hands out its rows as UTF-8 views, through one of three Sources picked by the
 * constructor. SQLite's prepared statement is stepped row by row, a whole libpq result is read by
 * index, and a QSqlQuery serves as the fallback. TextRows forwards every call to the Source it
 * owns, so a view is good only until the next step. The two direct paths report a failure through
 * one Fail callback into Database::fail, which throws. readBytes and run reuse these paths: one
 * for a first column of raw bytes, the other for statements whose rows are ignored.
 */
#include "db/TextRows.h"

#include "db/DriverHandle.h"

#include "db/Values.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <vector>

namespace db {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    // Sizes are compared first, so "Unit" never matches "Units"; the bytes are then compared case
    // aside.
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

// A double as Qt shows one: the shortest text that reads back as the same number.
QByteArray shortest(double v) { return QByteArray::number(v, 'g', QLocale::FloatingPointShortest); }

// '?' marks as PostgreSQL's $1, $2, ...; a '?' inside quotes is text, not a mark.
QByteArray numberedMarks(const QString& sql)
{
    // Works on UTF-8 bytes; '?' and the quote characters are ASCII and never occur inside a
    // multi-byte character. "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2".
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    char quote = 0;
    int n = 0;
    for (const char c : in) {
        if (quote) {
            // A doubled quote, as in 'it''s', closes the quote and reopens it at once, so the
            // state stays right.
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// PostgreSQL's SQLSTATE of a failed result (empty when there is no result).
QString sqlState(const PGresult* result)
{
    // A null result has no fields to ask, so its code is empty.
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return code ? QString::fromLatin1(code) : QString();
}

// A failed statement, reported through the connection's one handler of failures (it logs the
// statement, notices a lost connection and throws). code: the database's own code for the
// failure (SQLite's extended result code, PostgreSQL's SQLSTATE), from which its kind is told.
using Fail = std::function<void(const QString& sql, const QString& driverText, const QString& code)>;

} // namespace

// The interface each way of reading implements. value and integer default to reading the utf8
// text, so a Source overrides them only when its database gives typed values.
struct TextRows::Source {
    virtual ~Source() = default;
    virtual int columnCount() const = 0;
    virtual QByteArrayView name(int col) const = 0;
    virtual bool next() = 0;
    virtual bool isNull(int col) const = 0;
    virtual QByteArrayView utf8(int col) const = 0;
    virtual TextRows::Value value(int col) const { return {utf8(col)}; }
    // Gives 0 for NULL (a null view) and for text that is no whole number, for example "12.5".
    virtual qint64 integer(int col) const { return utf8(col).toLongLong(); }
};

namespace {

class SqliteSource : public TextRows::Source {
public:
    // Prepares the statement and binds its values here; SQLite runs nothing until the first next()
    // steps it.
    SqliteSource(Database& database, sqlite3* handle, const Sql& sql, Fail fail)
        : handle_(handle), sql_(sql.text), fail_(std::move(fail))
    {
        const QByteArray text = sql.text.toUtf8();
        // A failed prepare leaves st_ null, so throwing here leaves no statement behind.
        if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK)
            failNow();
        try {
            // SQLite numbers parameters from 1, hence i + 1.
            for (int i = 0; i < sql.params.size(); ++i)
                bind(i + 1, database.checkedBindable(sql.params.at(i)));
        } catch (...) {
            sqlite3_finalize(st_);   // the destructor does not run for an object not made
            throw;
        }
        // The column count is known once the statement is prepared; numbers_ keeps one text buffer
        // per column, for floats.
        cols_ = sqlite3_column_count(st_);
        numbers_.resize(size_t(cols_));
    }
    ~SqliteSource() override { sqlite3_finalize(st_); }

    int columnCount() const override { return cols_; }
    QByteArrayView name(int col) const override { return QByteArrayView(sqlite3_column_name(st_, col)); }
    bool next() override
    {
        // done_ keeps a finished statement from being stepped again, which would make SQLite run
        // it from the start.
        if (done_)
            return false;
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        // An error while stepping (a constraint, a full disk) goes through the same handler as a
        // failed prepare.
        if (rc != SQLITE_DONE)
            failNow();
        return false;
    }
    bool isNull(int col) const override { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
    // A float comes as the number itself with an empty view that is not null, so Value::isNull()
    // is false; any other kind comes as text.
    TextRows::Value value(int col) const override
    {
        switch (sqlite3_column_type(st_, col)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            return {QByteArrayView("", 0), sqlite3_column_double(st_, col), true};
        default:
            return {text(col)};
        }
    }
    qint64 integer(int col) const override
    {
        // An integer column is read without going through text. Any other kind parses its text: a
        // REAL 3.0 is written "3" by utf8 and reads 3, while 3.5 reads 0.
        return sqlite3_column_type(st_, col) == SQLITE_INTEGER ? qint64(sqlite3_column_int64(st_, col))
                                                               : Source::integer(col);
    }
    QByteArrayView utf8(int col) const override
    {
        switch (sqlite3_column_type(st_, col)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            // SQLite would write 80.0; the program shows 80.
            numbers_[size_t(col)] = shortest(sqlite3_column_double(st_, col));
            // The text is kept in numbers_ because the returned view must outlive this call;
            // reading the same column again overwrites it.
            return numbers_[size_t(col)];
        default:
            return text(col);
        }
    }

private:
    // A value that is neither NULL nor a floating-point number, as text.
    QByteArrayView text(int col) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        // sqlite3_column_bytes is asked after sqlite3_column_text, so it counts the text form's
        // bytes. A null pointer becomes an empty view that is not null, so a value that is not
        // NULL never looks like NULL.
        return t ? QByteArrayView(t, sqlite3_column_bytes(st_, col)) : QByteArrayView("", 0);
    }
    void bind(int i, const QVariant& v)
    {
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st_, i);
        } else {
            // Whole numbers and bools are bound as 64-bit integers (true as 1), doubles as REAL,
            // byte arrays as BLOB, and anything else as its string in UTF-8.
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(st_, i, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st_, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is
                // destroyed at the end of this case.
                rc = sqlite3_bind_blob(st_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st_, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            failNow();
    }
    [[noreturn]] void failNow() const
    {
        fail_(sql_, QString::fromUtf8(sqlite3_errmsg(handle_)), QString::number(sqlite3_extended_errcode(handle_)));
        throw DbError(QString());   // not reached: the handler throws
    }

    sqlite3* handle_;
    sqlite3_stmt* st_ = nullptr;
    QString sql_;
    Fail fail_;
    int cols_ = 0;
    bool done_ = false;
    // mutable because utf8 is const, yet it must store the text it returns a view of.
    mutable std::vector<QByteArray> numbers_;
};

class PostgresSource : public TextRows::Source {
public:
    // Runs the whole statement here with PQexecParams; every row arrives in one result, which
    // next() walks by index.
    PostgresSource(Database& database, PGconn* conn, const Sql& sql, const Fail& fail)
    {
        std::vector<QByteArray> values(size_t(sql.params.size()));
        std::vector<const char*> pointers(values.size(), nullptr);
        // A parameter whose pointer stays null is sent as SQL NULL. A format of 0 is text and 1 is
        // binary, and libpq reads the lengths only for binary values.
        std::vector<int> lengths(values.size(), 0), formats(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const QVariant v = database.checkedBindable(sql.params.at(qsizetype(i)));
            if (v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Double:
                // Doubles go as the shortest text that reads back as the same number, for example
                // 72.5 as "72.5".
                values[i] = shortest(v.toDouble());
                break;
            case QMetaType::QByteArray:
                values[i] = v.toByteArray();
                formats[i] = 1;   // bytes as they are
                break;
            default:
                // Other values, bools and dates among them, go as their QString text. The
                // parameter types passed below are null, so the server infers each type and parses
                // the text as it.
                values[i] = v.toString().toUtf8();
                break;
            }
            // The pointers point into values, which is never resized after this loop and lives
            // until PQexecParams returns.
            pointers[i] = values[i].constData();
            lengths[i] = int(values[i].size());
        }
        // The final 0 asks for rows as text, which utf8 hands out unchanged.
        result_ = PQexecParams(conn, numberedMarks(sql.text).constData(), int(values.size()), nullptr,
                               pointers.data(), lengths.data(), formats.data(), 0);
        const ExecStatusType status = PQresultStatus(result_);
        // PGRES_COMMAND_OK admits statements that return no rows, as run issues.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString text = QString::fromUtf8(result_ ? PQresultErrorMessage(result_) : PQerrorMessage(conn));
            const QString code = sqlState(result_);
            // Cleared before the handler throws, because a constructor that throws gets no
            // destructor call.
            PQclear(result_);
            result_ = nullptr;
            fail(sql.text, text, code);
            throw DbError(QString());   // not reached: the handler throws
        }
        rows_ = PQntuples(result_);
        cols_ = PQnfields(result_);
    }
    ~PostgresSource() override { PQclear(result_); }

    int columnCount() const override { return cols_; }
    QByteArrayView name(int col) const override { return QByteArrayView(PQfname(result_, col)); }
    // row_ starts at -1, so the first next() moves to row 0; with no rows it returns false at
    // once.
    bool next() override { return ++row_ < rows_; }
    bool isNull(int col) const override { return PQgetisnull(result_, row_, col) != 0; }
    QByteArrayView utf8(int col) const override
    {
        if (PQgetisnull(result_, row_, col))
            return {};
        // The view points into result_, which lives as long as this Source.
        return QByteArrayView(PQgetvalue(result_, row_, col), PQgetlength(result_, row_, col));
    }

private:
    PGresult* result_ = nullptr;
    int rows_ = 0, cols_ = 0, row_ = -1;
};

// Through Qt's driver: while another query of the connection is still being read, and for
// any driver without a client library of its own here.
class QtSource : public TextRows::Source {
public:
    // database.query runs the statement. The record's field names are copied as UTF-8 once, so
    // name() can hand out views.
    QtSource(Database& database, const Sql& sql) : query_(database.query(sql))
    {
        const QSqlRecord r = query_.record();
        cols_ = r.count();
        for (int i = 0; i < cols_; ++i)
            names_.push_back(r.fieldName(i).toUtf8());
        values_.resize(size_t(cols_));
        read_.resize(size_t(cols_));
    }
    int columnCount() const override { return cols_; }
    QByteArrayView name(int col) const override { return names_[size_t(col)]; }
    bool next() override
    {
        // Clears the per-row cache, so each column is converted at most once per row.
        std::fill(read_.begin(), read_.end(), false);
        return query_.next();
    }
    bool isNull(int col) const override { return query_.isNull(col); }
    QByteArrayView utf8(int col) const override
    {
        // Converted on the first read in this row and kept in values_, so the returned view stays
        // valid until next().
        if (!read_[size_t(col)]) {
            const QVariant v = query_.value(col);
            QByteArray& out = values_[size_t(col)];
            // Date-times become text like "2010-12-01 08:00:00" and doubles their shortest text,
            // so this path reads as the direct paths do.
            if (v.isNull())
                out = QByteArray();
            else if (v.typeId() == QMetaType::QDateTime)
                out = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            else if (v.typeId() == QMetaType::Double)
                out = shortest(v.toDouble());
            else
                out = toText(v).toUtf8();
            read_[size_t(col)] = true;
        }
        const QByteArray& value = values_[size_t(col)];
        // A null QByteArray (NULL) gives a null view. An empty one that is not null gives an empty
        // view that is not null, so empty text is never taken for NULL.
        return value.isNull() ? QByteArrayView() : value.isEmpty() ? QByteArrayView("", 0) : QByteArrayView(value);
    }

private:
    QSqlQuery query_;
    int cols_ = 0;
    std::vector<QByteArray> names_;
    mutable std::vector<QByteArray> values_;
    mutable std::vector<bool> read_;
};

} // namespace

TextRows::TextRows(Database& database, const Sql& sql)
{
    // A connection that broke is reopened first, so the handle below is the live one.
    database.ensureConnected(sql.text);
    // SqliteSource keeps a copy of this callback and may call it during next(), so the Database
    // must outlive this TextRows.
    const Fail fail = [&database](const QString& text, const QString& driverText, const QString& code) {
        database.fail(text, driverText, database.classifyFailure(code, driverText));
    };
    // A SQLite database with a native handle gets SqliteSource. A libpq connection with no query
    // in progress (status not ACTIVE) gets PostgresSource. Everything else falls through to
    // QtSource.
    if (database.kind() == DriverKind::SQLite) {
        if (sqlite3* handle = sqliteHandle(database.handle())) {
            // The statement is noted only once a direct path has been chosen, just before it runs.
            database.note(sql);
            source_ = std::make_unique<SqliteSource>(database, handle, sql, fail);
            return;
        }
    } else if (PGconn* conn = postgresHandle(database.handle());
               conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE) {
        database.note(sql);
        source_ = std::make_unique<PostgresSource>(database, conn, sql, fail);
        return;
    }
    // Also reached when a SQLite database gives no native handle.
    source_ = std::make_unique<QtSource>(database, sql);
}

TextRows::~TextRows() = default;

// On an idle libpq connection, runs the statement asking for binary rows. Any other case reads
// column 0 through Qt as a QByteArray.
void TextRows::readBytes(Database& database, const Sql& sql, const std::function<void(QByteArrayView bytes)>& sink)
{
    database.ensureConnected(sql.text);
    if (database.kind() == DriverKind::PostgreSQL) {
        PGconn* conn = postgresHandle(database.handle());
        if (conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE) {
            database.note(sql);
            std::vector<QByteArray> values;
            std::vector<bool> nulls;
            for (const QVariant& p : sql.params) {
                // Every value that is not NULL is sent as its text; lengths and formats are passed
                // as null below, so libpq takes each value as zero-terminated text.
                const QVariant v = database.bindable(p);
                nulls.push_back(v.isNull());
                values.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
            }
            std::vector<const char*> pointers;
            for (size_t i = 0; i < values.size(); ++i)
                pointers.push_back(nulls[i] ? nullptr : values[i].constData());
            // The final 1 asks for binary rows: a bytea comes as its raw bytes, and PQgetlength
            // gives the count because those bytes may contain zero bytes.
            PGresult* result = PQexecParams(conn, numberedMarks(sql.text).constData(), int(values.size()), nullptr,
                                            pointers.data(), nullptr, nullptr, 1);
            // Only a result with rows passes. PQresultStatus of a null result is a fatal error, so
            // that case fails here too.
            if (PQresultStatus(result) != PGRES_TUPLES_OK) {
                const QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
                const QString code = sqlState(result);
                PQclear(result);
                // database.fail throws, so the cleared result is never read below.
                database.fail(sql.text, text, database.classifyFailure(code, text));
            }
            // Frees the result on return and also when sink throws.
            struct Clear {
                PGresult* r;
                ~Clear() { PQclear(r); }
            } clear{result};
            // Only column 0 of each row reaches sink, as a view into the result that dies with it.
            for (int row = 0; row < PQntuples(result); ++row)
                sink(QByteArrayView(PQgetvalue(result, row, 0), PQgetlength(result, row, 0)));
            return;
        }
    }
    QSqlQuery q = database.query(sql);
    while (q.next()) {
        // On this path each value is copied into a QByteArray before sink sees it.
        const QByteArray bytes = q.value(0).toByteArray();
        sink(bytes);
    }
}

void TextRows::run(Database& database, const Sql& sql)
{
    // SQLite's statement runs on the first step and PostgreSQL's in the constructor; the loop
    // steps until next() is false, draining any rows.
    TextRows rows(database, sql);
    while (rows.next()) {
    }
}

int TextRows::columnCount() const { return source_->columnCount(); }

QByteArrayView TextRows::columnName(int col) const { return source_->name(col); }

int TextRows::indexOf(QByteArrayView name) const
{
    // A linear scan in which the first match wins, so of two columns with the same name the
    // earlier one is found.
    for (int i = 0; i < source_->columnCount(); ++i)
        if (sameName(source_->name(i), name))
            return i;
    return -1;
}

bool TextRows::next() { return source_->next(); }
TextRows::Value TextRows::value(int col) const { return source_->value(col); }
qint64 TextRows::integer(int col) const { return source_->integer(col); }
// The same shortest form the SQLite and Qt paths write, so a kept Value's number shows as utf8
// would have shown it.
QByteArray TextRows::numberText(double number) { return shortest(number); }
bool TextRows::isNull(int col) const { return source_->isNull(col); }
QByteArrayView TextRows::utf8(int col) const { return source_->utf8(col); }

} // namespace db
