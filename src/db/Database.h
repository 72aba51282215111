#pragma once
// The database layer: one Database per connection, queries with bound values only,
// a transaction guard, and errors that carry the driver's message.
#include "db/ConnectionString.h"
#include "db/Dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace db {

class DbError : public std::runtime_error {
public:
    // What failed. Every kind but Failed is a condition the program plans for: it is told as a
    // warning named for what it is, with what to do, and nothing of the action was written.
    enum class Kind {
        Failed,          // the statement failed unexpectedly (a constraint, a bad value, a fault)
        ConnectionLost,  // the connection broke and was opened again; nothing of the action was written
        Unreachable,     // the connection broke and the database cannot be reached; nothing was written
        Busy,            // another user or program held a lock past the wait; nothing was written
        DiskFull,        // the disk that holds the database is full; nothing was written
        ReadOnly,        // the database may only be read (its file, folder or disk, or the server)
        DiskReadOnly,    // the disk that holds the database file turned read-only; nothing was written
        DiskFailed,      // the disk that holds the database failed to read or write; nothing was written
    };
    // what: a plain sentence for the user. driverText: the driver's message, for the log.
    // logged: the statement and the driver's text were written to the log file.
    DbError(const QString& what, const QString& driverText = QString(), Kind kind = Kind::Failed, bool logged = false);
    // What the user is told: plain sentences, never SQL or values.
    QString message() const { return message_; }
    QString driverText() const { return driverText_; }
    Kind kind() const { return kind_; }
    // The connection broke, whether or not it could be opened again.
    bool connectionLost() const { return kind_ == Kind::ConnectionLost || kind_ == Kind::Unreachable; }
    // A lock another session held outlasted the wait: it heals by itself, so trying again in a
    // moment is the cure.
    bool busy() const { return kind_ == Kind::Busy; }
    // A condition the program plans for, not a fault of the program or of the data.
    bool planned() const { return kind_ != Kind::Failed; }
    // The title of a message that tells this failure ("Unexpected Error" for an unplanned one).
    QString title() const;
    // Whether the details went to the log file, so that a message may point there.
    bool logged() const { return logged_; }

private:
    QString message_;
    QString driverText_;
    Kind kind_;
    bool logged_;
};

// What a failure the driver reported is: from PostgreSQL's SQLSTATE, SQLite's result code
// (primary or extended) with, for an I/O failure, the system's errno (systemErrno, 0: none), or,
// where no code is known, SQLite's text. Never ConnectionLost or Unreachable: whether the
// connection broke is found by asking it.
DbError::Kind classify(DriverKind driver, const QString& nativeCode, const QString& driverText, int systemErrno = 0);
// The words a failure of a kind is told in (Failed: as when its details could be logged).
QString failureText(DbError::Kind kind, bool logged = true);
// A failure met while the program starts, when the user has asked nothing of the database yet:
// what the database is, and what to do, without speaking of anything saved (a failure with
// words of its own, such as a newer schema's, keeps them).
QString startupFailureText(const DbError& e);

// Where failed statements are logged (the statement and the driver's text, never bound
// values). Empty: not logged. The program sets it beside config.txt.
void setErrorLogPath(const QString& path);
QString errorLogPath();

// A new SQLite file is its user's alone: SQLite would create it readable by every user of the
// computer, and its journal files take the file's permissions. Makes the empty file 0600 when
// there is none; an existing file is left as it is (ferrow-admin init says how to tighten it).
void createPrivately(const QString& path);

// An SQL text with its bound values, handed from one procedure to another.
struct Sql {
    QString text;
    QVariantList params;
    Sql() = default;
    Sql(QString t, QVariantList p = {}) : text(std::move(t)), params(std::move(p)) {}
};

// What a transaction is for. A change takes SQLite's write lock with its first statement
// (BEGIN IMMEDIATE), so the wait for another writer covers it whole: a transaction that read
// first and wrote later could not wait once another writer had committed in between, and would
// fail at once. On PostgreSQL a change gives up, busy, once the lock wait has passed since it
// began, however many locks its statements waited for in turn (a row, then the transaction of a
// holder that another waiting save had queued before it; one holder's row, then another's).
// A long change is a change that may rightly take longer than the lock wait (a large document's
// bytes, an upgrade, a billing run over the whole firm): only each of its lock waits is bounded.
// A snapshot only reads, from one consistent view (PostgreSQL: REPEATABLE READ), and takes no
// write lock, so it neither waits for writers nor holds them off.
enum class Access { Change, LongChange, Snapshot };

// One run of a statement as the statement log records it. Runs of a statement prepared once
// and run for many rows (a batch, a Prepared) share one preparation number; a statement
// prepared for its one run alone has none (0).
struct LoggedStatement {
    Sql sql;
    int preparation = 0;
};

class ChangeDeadline;

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection; on failure returns false and sets error (with the server's
    // own message; for a server TLS could not verify, the sentence that says what to check).
    // timeoutSeconds applies to PostgreSQL's connect, and is how long a statement
    // waits for a lock another session holds before it fails (SQLite's busy timeout,
    // PostgreSQL's lock_timeout; on PostgreSQL also how long a change may take in all, see
    // Access) unless setLockWait named another wait.
    bool open(const ConnectionSpec& target, QString& error, int timeoutSeconds = 10);
    // How long a statement waits for another session's lock, in milliseconds, from the next
    // open on (0: timeoutSeconds of open). Tests shorten it.
    void setLockWait(int milliseconds) { lockWaitSetting_ = milliseconds; }
    void close();
    bool isOpen() const;

    DriverKind kind() const { return dialect_.kind(); }
    const Dialect& dialect() const { return dialect_; }
    QSqlDatabase handle() const;
    const ConnectionSpec& target() const { return spec_; }

    // Runs a statement with its values bound positionally ('?'). Throws DbError on failure.
    QSqlQuery query(const QString& sql, const QVariantList& params = {});
    QSqlQuery query(const Sql& sql) { return query(sql.text, sql.params); }
    // Runs a statement that returns no rows; returns the number of rows it affected.
    int exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Runs an INSERT ... RETURNING ID and returns the new ID.
    qint64 insert(const QString& sql, const QVariantList& params = {});
    // Runs a prepared statement once for every row of values, in one transaction.
    void execBatch(const QString& sql, const QList<QVariantList>& rows);

    // Transactions nest: only the outermost begin/commit reach the server, and only the
    // outermost one's access counts.
    void begin(Access access = Access::Change);
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    // Runs `delivery` right after the outermost transaction open now has committed (at once
    // when none is open), or drops it when that transaction rolls back: how the data layer
    // says what a change wrote only once it is there for every reader (data/Changes.h).
    // A delivery must not throw.
    void afterCommit(std::function<void()> delivery);

    // Values as they are bound on this connection (dates as ISO text, booleans as 0/1,
    // a null QString as empty text).
    QVariant bindable(const QVariant& v) const;
    // bindable(), refusing a text with a NUL character in it (DbError) as every statement does.
    QVariant checkedBindable(const QVariant& v) const;

    // Runs PostgreSQL's search_path or similar session settings after open (tests).
    void setSessionSql(const QStringList& statements) { sessionSql_ = statements; }

    // A statement (or a BEGIN) outside a transaction whose connection broke runs once more on
    // the reopened connection instead of failing: for a service with no user to repeat it, on a
    // connection whose statements outside transactions can run twice without harm.
    void setRetryAfterReconnect(bool on) { retryAfterReconnect_ = on; }

    // How many times the connection was opened again after it broke (tests, diagnostics).
    int reconnectCount() const { return reconnects_; }

    // The schema version this program works with (0: not checked). Once set, the version the
    // database holds is read again at the start of every transaction, after the lock the
    // transaction shares with an upgrade (see schema::createOrUpgrade), and whenever the
    // connection is reopened: a program left running while the database was upgraded for a
    // newer release refuses every statement from then on, saying so, instead of writing what
    // the newer release does not expect. A change begun during an upgrade waits for it to end
    // and is then refused.
    void requireSchemaVersion(int version) { requiredVersion_ = version; }

    // Every statement run from now on is added to log (null: none are), each row of a batch
    // and each run of a Prepared as a run of its own; the benchmarks run the statements an
    // operation ran through the database's own client for comparison.
    void setStatementLog(QList<LoggedStatement>* log) { log_ = log; }

private:
    // A statement failed: logs it, and on a broken connection tries at once to open it again,
    // inside a transaction too, so that the words say whether it is back (the transaction is
    // lost either way, and refuses its further statements). Inside a transaction on PostgreSQL
    // the transaction is rolled back on the server first, so the connection is probed outside
    // it. Always throws.
    [[noreturn]] void fail(const QString& sql, const QSqlError& error);
    // kind: what classify() made of the failure.
    [[noreturn]] void fail(const QString& sql, const QString& driverText, DbError::Kind kind = DbError::Kind::Failed);
    // What a failure the driver just reported on this connection is: classify(), with SQLite's
    // own account of it (its extended code, and the system's errno of an I/O failure), and on
    // PostgreSQL a change's statement that ran out of its wait as busy.
    DbError::Kind classifyFailure(const QString& nativeCode, const QString& driverText) const;
    void note(const Sql& sql, int preparation = 0)
    {
        if (log_)
            log_->append({sql, preparation});
    }
    // A number for a statement about to be prepared once for many runs.
    int newPreparation() { return ++preparations_; }
    friend class TextRows;
    friend class Prepared;
    // Before the statement sql: reopens a connection that broke, or throws when it cannot; inside
    // a change whose wait is spent, ends it as busy without sending sql.
    void ensureConnected(const QString& sql);
    void checkDeadline(const QString& sql);
    // The open change's deadline is off: before its COMMIT or ROLLBACK, and before its connection
    // is closed or reopened.
    void endDeadline();
    template <class F> auto retried(F&& run) -> decltype(run());
    QSqlQuery queryOnce(const QString& sql, const QVariantList& params);
    int execOnce(const QString& sql);
    void beginOnce(Access access);
    bool reopen();
    bool connectionAlive();
    void rollbackOnServer();
    // The version the database holds, read on this connection's handle; -1 (and the error)
    // when it cannot be read.
    int readSchemaVersion(QSqlError* error = nullptr);
    // First in a transaction just begun: when the database holds another schema version than
    // requireSchemaVersion named, ends the transaction, throws, and refuses every later statement.
    void checkSchemaVersion();
    // What a session needs after every open: PostgreSQL's lock wait (SQLite's is the busy timeout
    // set as the connection opens).
    bool setLockTimeout(QSqlError* error);

    QString name_;
    ConnectionSpec spec_;
    Dialect dialect_{DriverKind::SQLite};
    int depth_ = 0;
    bool rollbackOnly_ = false;
    bool aborted_ = false;      // the open transaction was rolled back on the server already
    bool broken_ = false;       // the connection broke and has not been reopened yet
    // The open transaction's connection broke under it: ConnectionLost when it was opened again
    // at once, Unreachable when not (Failed: it did not break).
    DbError::Kind lostIn_ = DbError::Kind::Failed;
    // Ends a PostgreSQL change that spent its lock wait (made with the first change).
    std::unique_ptr<ChangeDeadline> deadline_;
    int requiredVersion_ = 0;
    bool outdated_ = false;     // the database was upgraded for a newer release meanwhile
    bool retryAfterReconnect_ = false;
    QList<std::function<void()>> afterCommit_;   // what the open transaction delivers
    int reconnects_ = 0;
    int lockWaitSetting_ = 0;
    int lockWait_ = 10000;      // milliseconds, as the connection was opened with
    QStringList sessionSql_;
    QList<LoggedStatement>* log_ = nullptr;
    int preparations_ = 0;
};

// A statement prepared once and run for many rows (the lines of a record written with one
// prepared insert and one prepared update, however many there are). A failure is handled as
// any statement's: logged, told in a plain sentence, a lost connection noticed.
class Prepared {
public:
    Prepared(Database& database, QString sql);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Runs the statement; returns the number of rows it changed.
    int run(const QVariantList& values);
    // Runs an INSERT ... RETURNING ID and returns the new ID.
    qint64 insert(const QVariantList& values);

private:
    void exec(const QVariantList& values);

    Database& db_;
    QString sql_;
    std::unique_ptr<QSqlQuery> query_;
    int preparation_ = 0;
    int connection_ = 0;   // the database's reconnect count when query_ was prepared
};

// The one shared connection of the running program.
Database& current();
void setCurrent(Database* database);
bool hasCurrent();

// Commits when commit() is called; rolls back when destroyed without it (an exception,
// an early return). One logical change is one Transaction.
class Transaction {
public:
    explicit Transaction(Database& database = current(), Access access = Access::Change);
    ~Transaction();
    // Commits; then, once the outermost transaction has committed, runs what was handed to
    // afterCommit (the announcements of data/Changes.h).
    void commit();
    void afterCommit(std::function<void()> delivery) { db_.afterCommit(std::move(delivery)); }
    Database& database() const { return db_; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

} // namespace db
