#include "data/QBSyncQueue.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

const char* const kKindNames[] = {"Send", "Update", "Delete"};
const char* const kStatusNames[] = {"Queued", "Running", "Finished", "Cancelled"};

template <class E, size_t N> std::optional<E> fromName(const char* const (&names)[N], const QString& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return E(i);
    return std::nullopt;
}

// "Kind IN (?, ?)" with the kinds' names as its values.
db::Sql kindFilter(const QList<SyncRunKind>& kinds)
{
    QStringList marks;
    QVariantList values;
    for (SyncRunKind k : kinds) {
        marks << "?";
        values << syncRunKindName(k);
    }
    if (marks.isEmpty())
        return {"1 = 0"};
    return {"Kind IN (" + marks.join(", ") + ")", values};
}

const QString kWaiting = QStringLiteral("Status IN ('Queued', 'Running')");

const QString kRunColumns =
    QStringLiteral("ID, Kind, Status, QueuedBy, QueuedDate, StartedDate, FinishedDate, Message");

std::optional<SyncRun> readRun(QSqlQuery& q)
{
    if (!q.next())
        return std::nullopt;
    SyncRun r;
    r.id = db::toId(q.value(0));
    r.kind = fromName<SyncRunKind>(kKindNames, db::toText(q.value(1))).value_or(SyncRunKind::Send);
    r.status = fromName<SyncRunStatus>(kStatusNames, db::toText(q.value(2))).value_or(SyncRunStatus::Finished);
    r.queuedBy = db::toText(q.value(3));
    r.queuedDate = db::toDateTime(q.value(4));
    r.startedDate = db::toDateTime(q.value(5));
    r.finishedDate = db::toDateTime(q.value(6));
    r.message = db::toText(q.value(7));
    return r;
}

} // namespace

QString syncRunKindName(SyncRunKind kind)
{
    return QString::fromLatin1(kKindNames[int(kind)]);
}

QString syncRunStatusName(SyncRunStatus status)
{
    return QString::fromLatin1(kStatusNames[int(status)]);
}

qint64 queueSyncRun(SyncRunKind kind, const QList<SyncRunRowInput>& rows, const QString& user, const QDateTime& at,
                    db::Database& database)
{
    db::Transaction tx(database);
    const qint64 runId = database.insert("INSERT INTO QBSyncRun (Kind, Status, QueuedBy, QueuedDate, Message) "
                                         "VALUES (?, 'Queued', ?, ?, '') RETURNING ID",
                                         {syncRunKindName(kind), user, at});
    QList<QVariantList> values;
    for (int i = 0; i < rows.size(); ++i)
        values.append({runId, i + 1, rows[i].invoiceId, rows[i].qbid});
    database.execBatch("INSERT INTO QBSyncRunRow (RunID, Seq, InvoiceID, QBID, QBRef, Result) VALUES (?, ?, ?, ?, '', '')",
                       values);
    announceSaved(tx, RecordKind::SyncRun, 0, {runId});
    tx.commit();
    return runId;
}

bool cancelSyncRun(qint64 runId, const QDateTime& at, db::Database& database)
{
    const bool cancelled =
        database.exec("UPDATE QBSyncRun SET Status = 'Cancelled', FinishedDate = ?, RowVersion = RowVersion + 1 "
                      "WHERE ID = ? AND Status = 'Queued' AND StartedDate IS NULL",
                      {at, runId}) == 1;
    if (cancelled)
        announceSaved(database, RecordKind::SyncRun, 0, {runId});
    return cancelled;
}

std::optional<SyncRun> syncRun(qint64 runId, db::Database& database)
{
    QSqlQuery q = database.query("SELECT " + kRunColumns + " FROM QBSyncRun WHERE ID = ?", {runId});
    return readRun(q);
}

QList<SyncRun> waitingSyncRuns(const QString& queuedBy, db::Database& database)
{
    QSqlQuery q = database.query("SELECT " + kRunColumns + " FROM QBSyncRun WHERE " + kWaiting +
                                     " AND QueuedBy = ? ORDER BY ID",
                                 {queuedBy});
    QList<SyncRun> runs;
    while (std::optional<SyncRun> run = readRun(q))
        runs << *run;
    return runs;
}

QList<SyncRunRow> syncRunRows(qint64 runId, db::Database& database)
{
    QSqlQuery q = database.query("SELECT ID, InvoiceID, QBID, QBRef, Result FROM QBSyncRunRow WHERE RunID = ? "
                                 "ORDER BY Seq",
                                 {runId});
    QList<SyncRunRow> rows;
    while (q.next())
        rows.append({db::toId(q.value(0)), db::toId(q.value(1)), db::toText(q.value(2)), db::toText(q.value(3)),
                     db::toText(q.value(4))});
    return rows;
}

bool hasWaitingSyncRun(const QList<SyncRunKind>& kinds, db::Database& database)
{
    const db::Sql kind = kindFilter(kinds);
    return database.scalar("SELECT COUNT(*) FROM QBSyncRun WHERE " + kWaiting + " AND " + kind.text, kind.params)
               .toInt() > 0;
}

std::optional<ClaimedSyncRun> claimSyncRun(const QList<SyncRunKind>& kinds, const QDateTime& at,
                                           db::Database& database)
{
    const db::Sql kind = kindFilter(kinds);
    db::Transaction tx(database);
    // A run cancelled between the read and the update is not taken: the update names the
    // status it read, and the next waiting run is tried instead.
    for (;;) {
        QSqlQuery q = database.query("SELECT " + kRunColumns + " FROM QBSyncRun WHERE " + kWaiting + " AND " +
                                         kind.text + " ORDER BY ID LIMIT 1",
                                     kind.params);
        std::optional<SyncRun> run = readRun(q);
        q.finish();
        if (!run)
            return std::nullopt;
        const int taken = database.exec(
            "UPDATE QBSyncRun SET Status = 'Running', StartedDate = COALESCE(StartedDate, ?), "
            "RowVersion = RowVersion + 1 WHERE ID = ? AND Status = ?",
            {at, run->id, syncRunStatusName(run->status)});
        if (taken != 1)
            continue;
        ClaimedSyncRun claimed{*syncRun(run->id, database), run->startedDate};
        announceSaved(tx, RecordKind::SyncRun, 0, {run->id});
        tx.commit();
        return claimed;
    }
}

void setSyncRunRowResult(qint64 rowId, const QString& qbRef, const QString& result, db::Database& database)
{
    if (database.exec("UPDATE QBSyncRunRow SET QBRef = ?, Result = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                      {qbRef, result, rowId}) > 0)
        announceSaved(database, RecordKind::SyncRunRow, 0, {rowId});
}

void finishSyncRun(qint64 runId, const QString& message, const QDateTime& at, db::Database& database)
{
    if (database.exec("UPDATE QBSyncRun SET Status = 'Finished', FinishedDate = ?, Message = ?, "
                      "RowVersion = RowVersion + 1 WHERE ID = ?",
                      {at, message, runId}) > 0)
        announceSaved(database, RecordKind::SyncRun, 0, {runId});
}

void interruptSyncRun(qint64 runId, const QString& message, const QDateTime& startedDate, db::Database& database)
{
    if (database.exec("UPDATE QBSyncRun SET Status = 'Queued', StartedDate = ?, Message = ?, "
                      "RowVersion = RowVersion + 1 WHERE ID = ? AND Status = 'Running'",
                      {startedDate, message, runId}) > 0)
        announceSaved(database, RecordKind::SyncRun, 0, {runId});
}

namespace {
// The first key of the PostgreSQL lock: the queue's own number among the program's locks; the
// second is the queue table's identity, so each database (and each schema of one) has its own.
constexpr int kQueueLockKey = 0x51425743;

const QString kHeldElsewhere = QStringLiteral("Another Web Connector service carries out the queued runs of this "
                                              "database already; only one may, so this one does not serve.");

// The byte of an SQLite database file the hold locks: far past any file's end and the bytes
// SQLite locks itself, so the two never meet.
constexpr off_t kHoldByte = off_t(1) << 62;

// The database files this process has opened for a hold, by device and inode. Each is opened once
// and never closed: closing any descriptor of a file drops every POSIX lock the process holds on
// it, SQLite's own among them. held: a hold of this process has the file, which a lock of the
// same descriptor would not refuse.
struct HoldFile {
    int fd = -1;
    bool held = false;
};
std::mutex holdFilesMutex;
std::map<QPair<quint64, quint64>, HoldFile>& holdFiles()
{
    static std::map<QPair<quint64, quint64>, HoldFile> files;
    return files;
}

bool lockByte(int fd, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kHoldByte;
    range.l_len = 1;
    // An open file description's lock: it does not go when another descriptor of the file closes.
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}
} // namespace

std::unique_ptr<SyncQueueHold> SyncQueueHold::take(db::Database& database, QString& why)
{
    std::unique_ptr<SyncQueueHold> hold(new SyncQueueHold(database));
    if (!hold->lock(why))
        return nullptr;
    return hold;
}

SyncQueueHold::~SyncQueueHold()
{
    if (fileHeld_) {
        std::lock_guard guard(holdFilesMutex);
        HoldFile& f = holdFiles()[file_];
        lockByte(f.fd, F_UNLCK);
        f.held = false;
    }
    // A PostgreSQL lock ends with the service's session; the service ends with it.
}

bool SyncQueueHold::lock(QString& why)
{
    if (db_.kind() != db::DriverKind::PostgreSQL)
        return lockFile(why);
    heals_ = false;
    held_ = false;
    connection_ = db_.reconnectCount();
    const QString tryLock = QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS integer), "
                                           "CAST(CAST(to_regclass('QBSyncRun') AS oid) AS integer))");
    bool locked = db_.scalar(tryLock, {kQueueLockKey}).toBool();
    // Refused although this hold took the lock before: on a session of its own that is gone from
    // this side but not yet from the server's.
    if (!locked && backend_ != 0 && endOwnEarlierSession()) {
        // The server lets the lock go once that session's process has ended: a moment.
        for (int attempt = 0; attempt < 20 && !locked; ++attempt) {
            QThread::msleep(50);
            locked = db_.scalar(tryLock, {kQueueLockKey}).toBool();
        }
        heals_ = !locked;
    }
    if (!locked) {
        why = heals_ ? QStringLiteral("The service's connection to the database was lost and its earlier session "
                                      "still holds the queue; it is being ended.")
                     : kHeldElsewhere;
        return false;
    }
    const QSqlRecord me = [&] {
        QSqlQuery q = db_.query("SELECT pid, CAST(backend_start AS text) FROM pg_stat_activity WHERE pid = "
                                "pg_backend_pid()");
        return q.next() ? q.record() : QSqlRecord();
    }();
    backend_ = me.value(0).toInt();
    backendStart_ = me.value(1).toString();
    held_ = true;
    return true;
}

bool SyncQueueHold::endOwnEarlierSession()
{
    // Only the session this hold took the lock on, and only while it still holds the queue's
    // lock: the process number and its start time name it, so another service's session that
    // happens to get the same number is never touched.
    // (OFFSET 0 keeps the conditions apart from the call: the server may not fold them together.)
    return db_.scalar("SELECT pg_terminate_backend(pid) FROM (SELECT a.pid FROM pg_stat_activity a "
                      "JOIN pg_locks l ON l.pid = a.pid WHERE a.pid = ? AND CAST(a.backend_start AS text) = ? "
                      "AND l.locktype = 'advisory' AND l.granted AND l.classid = CAST(CAST(? AS integer) AS oid) "
                      "AND l.objid = CAST(to_regclass('QBSyncRun') AS oid) AND l.objsubid = 2 OFFSET 0) own",
                      {backend_, backendStart_, kQueueLockKey})
        .toBool();
}

bool SyncQueueHold::lockFile(QString& why)
{
    const QString path = db_.target().database;
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath().isEmpty()
                                                       ? path
                                                       : QFileInfo(path).canonicalFilePath());
    const QByteArray name = QFile::encodeName(path);
    const auto cannot = [&] {
        why = QStringLiteral("The database file %1 cannot be locked for the service (%2); the service does not serve "
                             "without it.")
                  .arg(shown, QString::fromLocal8Bit(strerror(errno)));
        return false;
    };
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return cannot();
    std::lock_guard guard(holdFilesMutex);
    auto found = holdFiles().find({quint64(st.st_dev), quint64(st.st_ino)});
    if (found == holdFiles().end()) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return cannot();
        // Named by what was opened; should the path have been given another file meanwhile and
        // that one be open already, this descriptor stays open all the same (see holdFiles).
        found = holdFiles().try_emplace({quint64(st.st_dev), quint64(st.st_ino)}, HoldFile{fd, false}).first;
    }
    HoldFile& f = found->second;
    if (f.held || !lockByte(f.fd, F_WRLCK)) {
        if (!f.held && errno != EAGAIN && errno != EACCES)
            return cannot();
        why = QStringLiteral("Another Web Connector service carries out the queued runs of this database already "
                             "(it holds %1); only one may, so this one does not serve.")
                  .arg(shown);
        return false;
    }
    f.held = true;
    fileHeld_ = true;
    file_ = found->first;
    return true;
}

bool SyncQueueHold::renew(QString& why)
{
    if (db_.kind() != db::DriverKind::PostgreSQL || (held_ && db_.reconnectCount() == connection_))
        return true;
    return lock(why);
}

SyncRunProgress syncRunProgress(qint64 runId, db::Database& database)
{
    QSqlQuery q = database.query("SELECT COUNT(*), COALESCE(SUM(CASE WHEN Result <> '' THEN 1 ELSE 0 END), 0) "
                                 "FROM QBSyncRunRow WHERE RunID = ?",
                                 {runId});
    SyncRunProgress p;
    if (q.next()) {
        p.total = q.value(0).toInt();
        p.done = q.value(1).toInt();
    }
    return p;
}

} // namespace data
