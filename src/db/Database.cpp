#include "db/Database.h"

#include "db/DriverHandle.h"
#include "db/ServerVerification.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStorageInfo>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>

namespace db {

namespace {
QAtomicInt connectionCounter;
Database* currentDb = nullptr;

QString logPath;

const char* const kLostText = "The connection to the database was lost. What you just did was not saved; "
                              "the connection has been restored, so please do it again.";
const char* const kUnreachableText = "The database cannot be reached just now. What you just did was not saved; "
                                     "please try again in a moment.";
// The same when what broke only read: nothing the user did is lost.
const char* const kLostReadingText = "The connection to the database was lost and has been restored; nothing was "
                                     "lost. Please do it again.";
const char* const kUnreachableReadingText = "The database cannot be reached just now; nothing was lost. Please try "
                                            "again in a moment.";
const char* const kFailedText = "The database could not carry out the request, and nothing of it was saved. "
                                "Please try again; if it happens again, tell your administrator (the details "
                                "are in the log file ferrow.log).";
// Said when the log line could not be written (the log is on the disk that failed, say).
const char* const kFailedUnloggedText = "The database could not carry out the request, and nothing of it was saved. "
                                        "Please try again; if it happens again, tell your administrator.";
const char* const kFullText = "The disk that holds the database is full: free some space, then try again. "
                              "Nothing was saved.";
const char* const kReadOnlyText = "The database may only be read just now, not changed, so nothing was saved. "
                                  "Tell your administrator: the database's file, folder or disk may be read-only, "
                                  "or its server may accept no changes.";
const char* const kDiskReadOnlyText = "The disk that holds the database has turned read-only, so nothing was saved. "
                                      "Tell your administrator: once the disk can be written again, please do it "
                                      "again.";
const char* const kDiskFailedText = "The disk that holds the database could not be read or written, so nothing was "
                                    "saved. Tell your administrator: the disk may be failing or no longer connected.";
const char* const kBusyText = "The database is busy: another user or program is using it. Nothing was saved. "
                              "Try again in a moment.";
const char* const kUndoneText = "The change was undone because part of it failed; nothing was saved.";
const char* const kOutdatedText = "The database has been upgraded for a newer version of Ferrow since this program "
                                  "was started, so this program may no longer change it, and nothing was saved. "
                                  "Close Ferrow and start the newer version.";
const char* const kVersionQuery = "SELECT MAX(Version) FROM SchemaVersion";
// PostgreSQL waits for a lock without end unless told: a row another session holds would freeze
// the program for as long as it is held. In milliseconds, as SQLite's busy timeout. It bounds
// each lock wait on its own; a change as a whole is bounded by its ChangeDeadline.
const char* const kLockTimeoutSql = "SELECT set_config('lock_timeout', ?, false)";
// What the log says of a statement a change did not send because its wait was spent.
const char* const kDeadlineSpentText = "not sent: the change had spent its wait for other sessions' locks";

// What the user is told when the connection broke under a statement run outside a transaction,
// reopened or not: a statement that writes did not save what the user did; one that only reads
// (opening a window or a tab) lost nothing. (Inside a transaction the change is lost whole.)
QString lostText(bool reopened, const QString& sql)
{
    if (sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return QString::fromLatin1(reopened ? kLostReadingText : kUnreachableReadingText);
    return QString::fromLatin1(reopened ? kLostText : kUnreachableText);
}

// The driver's text without the lines that can quote the values of a row (PostgreSQL's
// DETAIL lines name key values).
QString loggableText(const QString& driverText)
{
    QStringList kept;
    for (const QString& line : driverText.split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("DETAIL")))
            kept << line;
    return kept.join(QLatin1Char(' ')).simplified();
}

// Log lines that could not be written yet (the log's disk full, its folder gone): kept, at
// most so many of the latest, and written before the next line once the log can be written.
constexpr int kPendingLogLines = 500;
QMutex logMutex;
QStringList pendingLog;
int droppedLogLines = 0;

// Appends lines to the log; false when they could not all be written.
bool appendToLog(const QStringList& lines)
{
    QFile f(logPath);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray bytes = lines.join(QString()).toUtf8();
    // A full disk shows when the buffer is written, at flush, not at write.
    return f.write(bytes) == bytes.size() && f.flush();
}

// Writes the lines kept from earlier failures, when there are any and the log can be written.
void flushPendingLog()
{
    QMutexLocker lock(&logMutex);
    if (pendingLog.isEmpty() || logPath.isEmpty())
        return;
    QStringList lines = pendingLog;
    if (droppedLogLines > 0)
        lines.prepend(QStringLiteral("%1\t(%2 earlier lines could not be written, nor kept)\n")
                          .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                          .arg(droppedLogLines));
    if (appendToLog(lines)) {
        pendingLog.clear();
        droppedLogLines = 0;
    }
}

// Logs a failed statement; true when the line is in the log file now. A line that cannot be
// written is kept and written with the next one that can.
bool logFailure(const QString& sql, const QString& driverText)
{
    if (logPath.isEmpty())
        return false;
    flushPendingLog();
    const QString line = QStringLiteral("%1\t%2\t%3\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODate), sql.simplified(),
                                  loggableText(driverText));
    QMutexLocker lock(&logMutex);
    if (pendingLog.isEmpty() && appendToLog({line}))
        return true;
    pendingLog.append(line);
    if (pendingLog.size() > kPendingLogLines) {
        pendingLog.removeFirst();
        ++droppedLogLines;
    }
    return false;
}

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}
struct KindWords {
    DbError::Kind kind;
    const char* title;
    const char* text;
};
const KindWords kindWords[] = {
    {DbError::Kind::Failed, "Unexpected Error", kFailedText},
    {DbError::Kind::ConnectionLost, "Connection Lost", kLostText},
    {DbError::Kind::Unreachable, "Database Not Available", kUnreachableText},
    {DbError::Kind::Busy, "Database Busy", kBusyText},
    {DbError::Kind::DiskFull, "Disk Full", kFullText},
    {DbError::Kind::ReadOnly, "Database Read-Only", kReadOnlyText},
    {DbError::Kind::DiskReadOnly, "Disk Read-Only", kDiskReadOnlyText},
    {DbError::Kind::DiskFailed, "Disk Error", kDiskFailedText},
};

// SQLite's own account of the failure it reported last on a connection: its extended result
// code, and for a failure of the operating system (an I/O error, a file that would not open)
// the system's errno, which tells a disk turned read-only from one that failed. Read before
// anything else runs on the connection. Empty code: not an SQLite connection, or no failure.
struct SqliteFailure {
    QString code;
    int systemErrno = 0;
};
SqliteFailure sqliteFailure(const QSqlDatabase& d)
{
    sqlite3* handle = sqliteHandle(d);
    if (!handle)
        return {};
    const int code = sqlite3_extended_errcode(handle);
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return {};
    const int primary = code & 0xff;
    // SQLite keeps the errno of the last such failure only; any other failure has none.
    const bool system = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
    return {QString::number(code), system ? sqlite3_system_errno(handle) : 0};
}

const KindWords& wordsOf(DbError::Kind kind)
{
    for (const KindWords& w : kindWords)
        if (w.kind == kind)
            return w;
    return kindWords[0];
}
} // namespace

// Another session held a lock for longer than this one may wait: SQLite's "database is locked"
// (SQLITE_BUSY, 5, whatever its extended code); PostgreSQL's lock_not_available (55P03, a
// lock_timeout run out), and serialization failures and deadlocks (40001, 40P01), whose
// transaction the server rolled back whole. Each heals by itself: trying again in a moment is
// the cure. (SQLite's "table is locked", SQLITE_LOCKED, comes from this connection's own open
// statements without a shared cache: no other user's doing, and no wait cures it.)
// A full disk: SQLite's SQLITE_FULL (13), PostgreSQL's disk_full (53100); the other codes of
// PostgreSQL's class 53 (memory, connections, configured limits) are not the disk's doing.
// Read-only: SQLite's SQLITE_READONLY (8, and its extended codes: the file, its folder or its
// disk may not be written, or the connection is query-only); PostgreSQL's
// read_only_sql_transaction (25006: a standby server, or one set to refuse changes).
// The disk: SQLite's SQLITE_IOERR (10, and its extended codes: a read, a write, a sync that the
// system refused) tells nothing of why; the system's errno does. EROFS: the file system was made
// read-only (as Linux does to one after an error); EACCES: the file or its folder may not be
// written; ENOSPC, EDQUOT: no room is left; anything else (EIO) the disk failing;
// SQLITE_IOERR_NOMEM is memory, not the disk. A file that cannot be opened (SQLITE_CANTOPEN, 14:
// the WAL or its index, which a database in WAL mode needs even to be read) for one of those
// reasons is that too.
// PostgreSQL's io_error (58030) is its server's disk failing.
DbError::Kind classify(DriverKind driver, const QString& nativeCode, const QString& driverText, int systemErrno)
{
    using Kind = DbError::Kind;
    const QString code = nativeCode.trimmed();
    if (driver == DriverKind::PostgreSQL) {
        if (code == QLatin1String("55P03") || code == QLatin1String("40001") || code == QLatin1String("40P01"))
            return Kind::Busy;
        if (code == QLatin1String("53100"))
            return Kind::DiskFull;
        if (code == QLatin1String("25006"))
            return Kind::ReadOnly;
        if (code == QLatin1String("58030"))
            return Kind::DiskFailed;
        return Kind::Failed;
    }
    const auto system = [systemErrno](Kind otherwise) {
        switch (systemErrno) {
        case EROFS:
            return Kind::DiskReadOnly;
        case EACCES:
            return Kind::ReadOnly;
        case ENOSPC:
        case EDQUOT:
            return Kind::DiskFull;
        default:
            return otherwise;
        }
    };
    bool numeric = false;
    const int extended = code.toInt(&numeric);
    const int primary = extended & 0xff;
    if (numeric && primary == SQLITE_BUSY)
        return Kind::Busy;
    if (numeric && primary == SQLITE_FULL)
        return Kind::DiskFull;
    if (numeric && primary == SQLITE_READONLY)
        return Kind::ReadOnly;
    if (numeric && primary == SQLITE_IOERR)
        return extended == SQLITE_IOERR_NOMEM ? Kind::Failed : system(Kind::DiskFailed);
    if (numeric && primary == SQLITE_CANTOPEN)
        return system(Kind::Failed);
    // SQLite's own words for these codes, for where no code is known.
    if (driverText.contains(QLatin1String("database is locked"), Qt::CaseInsensitive))
        return Kind::Busy;
    if (driverText.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive))
        return Kind::DiskFull;
    if (driverText.contains(QLatin1String("readonly database"), Qt::CaseInsensitive))
        return Kind::ReadOnly;
    if (driverText.contains(QLatin1String("disk I/O error"), Qt::CaseInsensitive))
        return system(Kind::DiskFailed);
    return Kind::Failed;
}

QString failureText(DbError::Kind kind, bool logged)
{
    if (kind == DbError::Kind::Failed && !logged)
        return QString::fromLatin1(kFailedUnloggedText);
    return QString::fromLatin1(wordsOf(kind).text);
}

QString startupFailureText(const DbError& e)
{
    using Kind = DbError::Kind;
    switch (e.kind()) {
    case Kind::Failed:
        // A statement's failure is said without its "nothing was saved"; other words stay.
        if (e.message() != failureText(Kind::Failed, e.logged()))
            return e.message();
        return e.logged() ? QStringLiteral("it could not carry out a request. Tell your administrator (the details "
                                           "are in the log file ferrow.log).")
                          : QStringLiteral("it could not carry out a request. Tell your administrator.");
    case Kind::ConnectionLost:
    case Kind::Unreachable:
        return QStringLiteral("it cannot be reached just now. Try again in a moment.");
    case Kind::Busy:
        return QStringLiteral("it is busy: another user or program is using it. Try again in a moment.");
    case Kind::DiskFull:
        return QStringLiteral("the disk that holds it is full. Free some space, then start Ferrow again.");
    case Kind::ReadOnly:
        return QStringLiteral("it may only be read, not changed. Tell your administrator: its file, folder or disk "
                              "may be read-only, or its server may accept no changes.");
    case Kind::DiskReadOnly:
        return QStringLiteral("the disk that holds it is read-only. Tell your administrator: the disk must be made "
                              "writable.");
    case Kind::DiskFailed:
        return QStringLiteral("the disk that holds it could not be read or written. Tell your administrator: the "
                              "disk may be failing or no longer connected.");
    }
    return e.message();
}

// One deadline for a whole PostgreSQL change. lock_timeout bounds each lock wait on its own, so a
// save whose statements each wait for another holder (or one statement that waits for a row,
// then afresh for the transaction of the save that held it) would wait the bound once for each.
// A watch thread of the connection, started with its first change and asleep whenever none is
// open, cancels the statement running when the change's wait is spent (PostgreSQL answers with
// query_canceled, 57014, told as busy); a statement the change would send after that is not
// sent. Measured on the steady clock: the time the user waits, whatever the calendar's clock
// says.
//
// The cancel must never reach another statement than the change's own: it is sent with the lock
// held, and the change ends (COMMIT or ROLLBACK is sent, the connection closed or reopened)
// only after disarm() has taken the lock, so a cancel on its way has reached the server before
// the end of the change is sent. PostgreSQL drops a cancel that finds the connection idle, and
// one that arrives while it reads the next command; so a cancel never lands on a COMMIT (whose
// outcome would be in doubt) or on a later transaction. A cancel that arrives just as the
// change's last statement ends is dropped as idle, harmlessly.
class ChangeDeadline {
public:
    using Clock = std::chrono::steady_clock;

    ~ChangeDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            release();
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    // From now on, the statement running on connection is cancelled once `due` has come.
    void arm(PGconn* connection, Clock::time_point due)
    {
        PGcancel* cancel = PQgetCancel(connection);
        if (!cancel)
            return;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release();
            cancel_ = cancel;
            due_ = due;
            fired_ = false;
            // A thread that wakes before this due time finds it then: saves in quick succession
            // wake it about once a wait, not once a save.
            wake = sleepsUntil_ > due;
        }
        dueHere_ = due;
        armedHere_ = true;
        if (!thread_.joinable())
            thread_ = std::thread([this] { watch(); });
        else if (wake)
            wake_.notify_one();
    }

    // The change ends: nothing is cancelled from now on. Waits for a cancel already on its way.
    void disarm()
    {
        if (!armedHere_)
            return;
        armedHere_ = false;
        std::lock_guard<std::mutex> lock(mutex_);
        release();
        fired_ = false;
        // Asleep until its due time, the thread then finds nothing armed and sleeps on; woken
        // now, it would cost a switch to it at the end of every change.
    }

    // The open change's wait is spent (read on the connection's own thread, without the lock).
    bool passed() const { return armedHere_ && Clock::now() >= dueHere_; }
    // The open change's statement was cancelled (or a cancel sent that found it between two).
    bool fired()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fired_;
    }

private:
    void release()
    {
        if (cancel_)
            PQfreeCancel(cancel_);
        cancel_ = nullptr;
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (!cancel_ || fired_) {
                sleepsUntil_ = Clock::time_point::max();
                wake_.wait(lock);
            } else if (Clock::now() < due_) {
                sleepsUntil_ = due_;
                wake_.wait_until(lock, due_);
            } else {
                // Checked and sent under the lock: the change it was armed for is still open.
                fired_ = true;
                char error[256];
                PQcancel(cancel_, error, int(sizeof error));
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    // Under mutex_: the armed change's cancel (null: none is armed), its due time, whether the
    // cancel was sent, whether the connection's Database is going away, and the thread's alarm.
    PGcancel* cancel_ = nullptr;
    Clock::time_point due_;
    bool fired_ = false;
    bool stopping_ = false;
    Clock::time_point sleepsUntil_ = Clock::time_point::max();   // when the thread wakes by itself
    // The connection's own thread's copy, read before every statement without the lock.
    bool armedHere_ = false;
    Clock::time_point dueHere_;
};

QString DbError::title() const { return QString::fromLatin1(wordsOf(kind_).title); }

void createPrivately(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || QFileInfo::exists(path))
        return;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

DbError::DbError(const QString& what, const QString& driverText, Kind kind, bool logged)
    : std::runtime_error(what.toStdString()), message_(what), driverText_(driverText), kind_(kind), logged_(logged)
{
}

void setErrorLogPath(const QString& path) { logPath = path; }
QString errorLogPath() { return logPath; }

Database::Database() : name_(QStringLiteral("ferrow-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {}

Database::~Database()
{
    if (currentDb == this)
        currentDb = nullptr;
    close();
    QSqlDatabase::removeDatabase(name_);
}

bool Database::open(const ConnectionSpec& target, QString& error, int timeoutSeconds)
{
    close();
    spec_ = target;
    dialect_ = Dialect(target.driver);
    lockWait_ = lockWaitSetting_ > 0 ? lockWaitSetting_ : timeoutSeconds * 1000;
    QSqlDatabase d;
    if (target.driver == DriverKind::SQLite) {
        if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
            error = "The SQLite driver for Qt (QSQLITE) is not installed.";
            return false;
        }
        createPrivately(target.database);
        d = QSqlDatabase::addDatabase("QSQLITE", name_);
        d.setDatabaseName(target.database);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait_));
    } else {
        if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
            error = "The PostgreSQL driver for Qt (QPSQL) is not installed.";
            return false;
        }
        d = QSqlDatabase::addDatabase("QPSQL", name_);
        d.setHostName(target.host);
        d.setPort(target.port);
        d.setDatabaseName(target.database);
        d.setUserName(target.user);
        if (target.hasPassword)
            d.setPassword(target.password);
        // Keepalives on our side of the connection too: a connection a firewall or NAT dropped
        // silently is noticed within about a minute (30 s quiet, then three probes 10 s apart)
        // and reopened, instead of a statement waiting on it for the system's quarter of an hour.
        // The TLS keys of the connection string (sslmode=verify-full: the server proves who it is
        // before the password goes out).
        QString options = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=30;"
                                         "keepalives_interval=10;keepalives_count=3")
                              .arg(timeoutSeconds);
        const QString tls = libpqTlsOptions(target);
        if (!tls.isEmpty())
            options += QLatin1Char(';') + tls;
        d.setConnectOptions(options);
    }
    if (!d.open()) {
        error = QStringLiteral("Cannot open the %1: %2").arg(describe(target), errorText(d.lastError()));
        // A server that could not prove who it is: said as that, with what to check.
        if (const QString unverified = serverNotVerifiedMessage(target, error); !unverified.isEmpty())
            error = unverified;
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        return false;
    }
    try {
        if (target.driver == DriverKind::SQLite) {
            // SQLite opens a file it may not write for reading alone, and says so only at the
            // first change (a login records itself) or, in WAL mode, as a file it cannot open:
            // said now, as what it is.
            if (sqlite3* h = sqliteHandle(handle()); h && sqlite3_db_readonly(h, "main") == 1) {
                const DbError::Kind kind =
                    QStorageInfo(target.database).isReadOnly() ? DbError::Kind::DiskReadOnly : DbError::Kind::ReadOnly;
                throw DbError(failureText(kind), QString(), kind);
            }
            exec("PRAGMA foreign_keys = ON");
            exec("PRAGMA journal_mode = WAL");
            // A commit is on the disk before the program says it is saved: in WAL mode NORMAL
            // syncs only at checkpoints, so a power cut could take saves already confirmed.
            exec("PRAGMA synchronous = FULL");
        } else {
            exec("SET client_min_messages TO warning");
            QSqlError timeoutError;
            if (!setLockTimeout(&timeoutError))
                fail(QString::fromLatin1(kLockTimeoutSql), timeoutError);
        }
        for (const QString& s : sessionSql_)
            exec(s);
    } catch (const DbError& e) {
        error = QStringLiteral("Cannot prepare the %1: %2").arg(describe(target), startupFailureText(e));
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    endDeadline();
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        if (d.isOpen())
            d.close();
    }
    depth_ = 0;
    rollbackOnly_ = false;
    aborted_ = false;
    broken_ = false;
    lostIn_ = DbError::Kind::Failed;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(name_, false); }

QVariant Database::bindable(const QVariant& v) const
{
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString("yyyy-MM-dd")) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QVariant(dt.toString("yyyy-MM-dd HH:mm:ss")) : QVariant();
    }
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        if (v.toString().isNull())
            return QVariant(QString(""));
        return v;
    case QMetaType::QByteArray:
        return v;
    default:
        return v;
    }
}

QVariant Database::checkedBindable(const QVariant& v) const
{
    // SQLite would cut the text at a NUL and PostgreSQL refuse it: refused alike, before either.
    if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
        throw DbError("The text contains a NUL character, which cannot be stored. Remove it and try again.");
    return bindable(v);
}

bool Database::connectionAlive()
{
    if (dialect_.kind() != DriverKind::PostgreSQL)
        return true;
    // The driver closes a connection it found broken; a probe on it would only make Qt warn.
    const QSqlDatabase d = handle();
    if (!d.isOpen())
        return false;
    QSqlQuery probe(d);
    return probe.exec(QStringLiteral("SELECT 1"));
}

void Database::rollbackOnServer()
{
    endDeadline();
    // A connection the driver closed when it broke has no transaction left: the server ended it
    // with the connection. Asking the driver would only make Qt warn on the terminal.
    QSqlDatabase d = handle();
    if (d.isOpen())
        d.rollback();
}

bool Database::setLockTimeout(QSqlError* error)
{
    if (dialect_.kind() != DriverKind::PostgreSQL)
        return true;
    note({QString::fromLatin1(kLockTimeoutSql), {QString::number(lockWait_)}});
    QSqlQuery q(handle());
    q.prepare(QString::fromLatin1(kLockTimeoutSql));
    q.bindValue(0, QString::number(lockWait_));
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

bool Database::reopen()
{
    // The connection the change's cancel was made for goes now.
    endDeadline();
    // A few quick attempts: a server that restarts is back within a second or two.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            QThread::msleep(300 * attempt);
        QSqlDatabase d = handle();
        d.close();
        if (!d.open())
            continue;
        bool ready = true;
        QStringList setup;
        if (dialect_.kind() == DriverKind::PostgreSQL)
            setup << QStringLiteral("SET client_min_messages TO warning");
        setup << sessionSql_;
        for (const QString& st : setup) {
            QSqlQuery q(d);
            if (!q.exec(st)) {
                ready = false;
                break;
            }
        }
        if (ready && !setLockTimeout(nullptr))
            ready = false;
        if (ready) {
            broken_ = false;
            ++reconnects_;
            // The server may have been restarted for an upgrade. (A version that cannot be read
            // now is read again before the next change.)
            if (requiredVersion_ != 0) {
                const int stored = readSchemaVersion();
                if (stored >= 0 && stored != requiredVersion_)
                    outdated_ = true;
            }
            return true;
        }
    }
    return false;
}

int Database::readSchemaVersion(QSqlError* error)
{
    note({QString::fromLatin1(kVersionQuery)});
    QSqlQuery q(handle());
    if (!q.exec(QString::fromLatin1(kVersionQuery))) {
        if (error)
            *error = q.lastError();
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

void Database::checkSchemaVersion()
{
    if (requiredVersion_ == 0)
        return;
    // Read inside the transaction, after the lock it shares with an upgrade: SQLite's write lock
    // taken by BEGIN IMMEDIATE, on PostgreSQL the lock the read itself takes on the version
    // table, which an upgrade holds exclusively until it commits. Read before the transaction,
    // a change begun while an upgrade ran would wait for it and then write into the new schema.
    QSqlError error;
    const int stored = readSchemaVersion(&error);
    if (stored == requiredVersion_)
        return;
    // What the failure was, told before anything else runs on the connection (a wait spent is
    // busy only while the change is open).
    const QString text = errorText(error);
    const DbError::Kind kind = stored < 0 ? classifyFailure(error.nativeErrorCode(), text) : DbError::Kind::Failed;
    // Nothing was done in the transaction yet; it ends here, before any other statement.
    note({QStringLiteral("ROLLBACK")});
    rollbackOnServer();
    if (stored < 0)
        fail(QString::fromLatin1(kVersionQuery), text, kind);   // a lost connection is handled there
    outdated_ = true;
    throw DbError(QString::fromLatin1(kOutdatedText));
}

void Database::ensureConnected(const QString& sql)
{
    if (outdated_)
        throw DbError(QString::fromLatin1(kOutdatedText));
    // Inside a transaction whose connection broke, the work done so far is gone with the old
    // connection: going on, on a new one, would write half of the change.
    if (depth_ > 0 && lostIn_ != DbError::Kind::Failed)
        throw DbError(failureText(lostIn_), QString(), lostIn_);
    // The transaction was rolled back on the server when a statement of it failed: what follows
    // would run outside it, each statement on its own.
    if (aborted_ && depth_ > 0)
        throw DbError(QString::fromLatin1(kUndoneText));
    checkDeadline(sql);
    if (!broken_)
        return;
    if (depth_ > 0)
        throw DbError(QString::fromLatin1(kUnreachableText), QString(), DbError::Kind::Unreachable);
    if (!reopen())
        throw DbError(lostText(false, sql), QString(), DbError::Kind::Unreachable);
}

void Database::checkDeadline(const QString& sql)
{
    // The watch cancels a statement under way when the wait is spent; one the change sends after
    // that (its cancel found the connection between two statements) would wait afresh.
    if (depth_ > 0 && deadline_ && deadline_->passed())
        fail(sql, QString::fromLatin1(kDeadlineSpentText), DbError::Kind::Busy);
}

void Database::endDeadline()
{
    if (deadline_)
        deadline_->disarm();
}

DbError::Kind Database::classifyFailure(const QString& nativeCode, const QString& text) const
{
    if (dialect_.kind() == DriverKind::SQLite) {
        // The connection's own extended code (the driver gives none for a failed COMMIT, and may
        // give only the primary one), with the errno that tells what kind of I/O failure it was.
        SqliteFailure f = sqliteFailure(handle());
        if (f.code.isEmpty())
            f.code = nativeCode;
        return classify(DriverKind::SQLite, f.code, text, f.systemErrno);
    }
    // A change's statement cancelled when the change's wait was spent (query_canceled).
    if (deadline_ && nativeCode.trimmed() == QLatin1String("57014") && deadline_->fired())
        return DbError::Kind::Busy;
    return classify(dialect_.kind(), nativeCode, text);
}

void Database::fail(const QString& sql, const QSqlError& error)
{
    const QString text = errorText(error);
    fail(sql, text, classifyFailure(error.nativeErrorCode(), text));
}

void Database::fail(const QString& sql, const QString& text, DbError::Kind kind)
{
    const bool logged = logFailure(sql, text);
    // PostgreSQL refuses every further statement of a transaction in which one failed, a probe
    // too, so a failed constraint looked like a lost connection. The transaction cannot commit
    // anyway: it is rolled back on the server now, and the connection probed outside it.
    if (depth_ > 0 && dialect_.kind() == DriverKind::PostgreSQL && !aborted_) {
        rollbackOnServer();
        aborted_ = true;
    }
    if (!connectionAlive()) {
        broken_ = true;
        // What the user is told depends on whether the connection opens again, so it is tried
        // now, inside a transaction too: a server still down is not "restored".
        const bool back = reopen();
        const DbError::Kind lost = back ? DbError::Kind::ConnectionLost : DbError::Kind::Unreachable;
        if (depth_ > 0) {
            // The transaction ended with the old connection; the new one (if any) has none to
            // roll back, and refuses the rest of this one.
            rollbackOnly_ = true;
            aborted_ = true;
            lostIn_ = lost;
            throw DbError(failureText(lost), text, lost, logged);
        }
        throw DbError(lostText(back, sql), text, lost, logged);
    }
    if (depth_ > 0)
        rollbackOnly_ = true;
    throw DbError(failureText(kind, logged), text, kind, logged);
}

template <class F> auto Database::retried(F&& run) -> decltype(run())
{
    try {
        return run();
    } catch (const DbError& e) {
        // Once more on the reopened connection; inside a transaction the work before is gone.
        if (!retryAfterReconnect_ || !e.connectionLost() || depth_ > 0 || broken_)
            throw;
    }
    return run();
}

QSqlQuery Database::query(const QString& sql, const QVariantList& params)
{
    return retried([&] { return queryOnce(sql, params); });
}

QSqlQuery Database::queryOnce(const QString& sql, const QVariantList& params)
{
    ensureConnected(sql);
    note({sql, params});
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(sql, q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, checkedBindable(params.at(i)));
    if (!q.exec())
        fail(sql, q.lastError());
    return q;
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    if (params.isEmpty())
        return retried([&] { return execOnce(sql); });
    QSqlQuery q = query(sql, params);
    return q.numRowsAffected();
}

int Database::execOnce(const QString& sql)
{
    ensureConnected(sql);
    // Statements without values (DDL, pragmas) run directly: some cannot be prepared.
    note({sql});
    QSqlQuery q(handle());
    if (!q.exec(sql))
        fail(sql, q.lastError());
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = query(sql, params);
    if (q.next())
        return q.value(0);
    return QVariant();
}

qint64 Database::insert(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = query(sql, params);
    if (!q.next()) {
        const bool logged = logFailure(sql, QStringLiteral("no ID returned"));
        throw DbError(failureText(DbError::Kind::Failed, logged), QString(), DbError::Kind::Failed, logged);
    }
    return q.value(0).toLongLong();
}

void Database::execBatch(const QString& sql, const QList<QVariantList>& rows)
{
    Transaction t(*this);
    QSqlQuery q(handle());
    if (!q.prepare(sql))
        fail(sql, q.lastError());
    const int preparation = newPreparation();
    for (const QVariantList& row : rows) {
        checkDeadline(sql);
        note({sql, row}, preparation);
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, checkedBindable(row.at(i)));
        if (!q.exec())
            fail(sql, q.lastError());
    }
    t.commit();
}

Prepared::Prepared(Database& database, QString sql) : db_(database), sql_(std::move(sql)) {}

Prepared::~Prepared() = default;

void Prepared::exec(const QVariantList& values)
{
    // Every run: a transaction whose connection broke under an earlier one refuses the rest.
    db_.ensureConnected(sql_);
    // Prepared on a connection since reopened: the statement is gone with it.
    if (query_ && connection_ != db_.reconnectCount())
        query_.reset();
    if (!query_) {
        connection_ = db_.reconnectCount();
        auto q = std::make_unique<QSqlQuery>(db_.handle());
        if (!q->prepare(sql_))
            db_.fail(sql_, q->lastError());
        query_ = std::move(q);
        preparation_ = db_.newPreparation();
    }
    db_.note({sql_, values}, preparation_);
    for (int i = 0; i < values.size(); ++i)
        query_->bindValue(i, db_.checkedBindable(values.at(i)));
    if (!query_->exec())
        db_.fail(sql_, query_->lastError());
}

int Prepared::run(const QVariantList& values)
{
    exec(values);
    const int n = query_->numRowsAffected();
    query_->finish();
    return n;
}

qint64 Prepared::insert(const QVariantList& values)
{
    exec(values);
    if (!query_->next()) {
        const bool logged = logFailure(sql_, QStringLiteral("no ID returned"));
        throw DbError(failureText(DbError::Kind::Failed, logged), QString(), DbError::Kind::Failed, logged);
    }
    const qint64 id = query_->value(0).toLongLong();
    // A statement left open would keep SQLite from committing.
    query_->finish();
    return id;
}

void Database::begin(Access access)
{
    if (depth_ == 0)
        retried([this, access] { beginOnce(access); });
    ++depth_;
}

void Database::beginOnce(Access access)
{
    ensureConnected(QStringLiteral("BEGIN"));
    rollbackOnly_ = false;
    aborted_ = false;
    lostIn_ = DbError::Kind::Failed;
    // SQLite's plain BEGIN takes no lock until the first write, and a transaction that read
    // before it cannot wait for a writer that committed meanwhile: it fails at once instead of
    // waiting. A change takes the write lock at once, so the busy wait covers it whole.
    const bool lite = dialect_.kind() == DriverKind::SQLite;
    const QString begin = access == Access::Snapshot ? (lite ? QStringLiteral("BEGIN")
                                                             : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"))
                                                     : (lite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    note({begin});
    const auto began = ChangeDeadline::Clock::now();
    QSqlQuery q(handle());
    if (!q.exec(begin))
        fail(begin, q.lastError());   // a lost connection is reopened there for the next try
    if (!lite && access == Access::Change) {
        // Before the version read, which waits for an upgrade's lock like any other.
        if (PGconn* connection = postgresHandle(handle())) {
            if (!deadline_)
                deadline_ = std::make_unique<ChangeDeadline>();
            deadline_->arm(connection, began + std::chrono::milliseconds(lockWait_));
        }
    }
    checkSchemaVersion();
}

void Database::afterCommit(std::function<void()> delivery)
{
    if (depth_ == 0) {
        delivery();
        return;
    }
    afterCommit_.append(std::move(delivery));
}

void Database::commit()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0)
        return;
    // What the transaction announces is delivered only when it committed, and never twice.
    const QList<std::function<void()>> deliveries = std::exchange(afterCommit_, {});
    QSqlDatabase d = handle();
    note({rollbackOnly_ ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT")});
    endDeadline();
    if (rollbackOnly_) {
        if (!aborted_)
            rollbackOnServer();
        rollbackOnly_ = aborted_ = false;
        const DbError::Kind lost = std::exchange(lostIn_, DbError::Kind::Failed);
        if (lost != DbError::Kind::Failed)
            throw DbError(failureText(lost), QString(), lost);
        throw DbError(QString::fromLatin1(kUndoneText));
    }
    if (!d.commit()) {
        const QSqlError error = d.lastError();
        const QString text = errorText(error);
        // Read before the rollback below runs on the connection.
        const DbError::Kind kind = classifyFailure(error.nativeErrorCode(), text);
        const bool logged = logFailure(QStringLiteral("COMMIT"), text);
        rollbackOnServer();
        if (!connectionAlive()) {
            broken_ = true;
            const bool back = reopen();
            throw DbError(QString::fromLatin1(back ? kLostText : kUnreachableText), text,
                          back ? DbError::Kind::ConnectionLost : DbError::Kind::Unreachable, logged);
        }
        throw DbError(failureText(kind, logged), text, kind, logged);
    }
    // Space freed since a failure could not be logged: its lines go in now.
    flushPendingLog();
    for (const std::function<void()>& delivery : deliveries)
        delivery();
}

void Database::rollback()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0) {
        rollbackOnly_ = true;
        return;
    }
    rollbackOnly_ = false;
    lostIn_ = DbError::Kind::Failed;
    afterCommit_.clear();
    endDeadline();
    note({QStringLiteral("ROLLBACK")});
    if (!aborted_)
        rollbackOnServer();
    aborted_ = false;
    // A connection that broke inside the transaction was tried at once; one that would not open
    // then is tried again before the next statement.
}

Database& current()
{
    if (!currentDb)
        throw DbError("No database connection is open");
    return *currentDb;
}

void setCurrent(Database* database) { currentDb = database; }

bool hasCurrent() { return currentDb != nullptr; }

Transaction::Transaction(Database& database, Access access) : db_(database) { db_.begin(access); }

Transaction::~Transaction()
{
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    done_ = true;
    db_.commit();
}

} // namespace db
