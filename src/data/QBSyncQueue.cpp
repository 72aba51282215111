#include "data/QBSyncQueue.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    if (file_ >= 0)
        ::close(file_);
    // A PostgreSQL lock ends with the service's session; the service ends with it.
}

bool SyncQueueHold::lock(QString& why)
{
    if (db_.kind() == db::DriverKind::PostgreSQL) {
        connection_ = db_.reconnectCount();
        const bool locked = db_.scalar("SELECT pg_try_advisory_lock(CAST(? AS integer), "
                                       "CAST(CAST(to_regclass('QBSyncRun') AS oid) AS integer))",
                                       {kQueueLockKey})
                                .toBool();
        if (!locked)
            why = QStringLiteral("Another Web Connector service carries out the queued runs of this database "
                                 "already; only one may, so this one does not serve.");
        return locked;
    }
    const QString path = db_.target().database + QStringLiteral(".qbwc-lock");
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = QStringLiteral("The lock file %1 cannot be opened (%2); the service does not serve without it.")
                  .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        why = QStringLiteral("Another Web Connector service carries out the queued runs of this database already "
                             "(it holds %1); only one may, so this one does not serve.")
                  .arg(QDir::toNativeSeparators(path));
        return false;
    }
    file_ = fd;
    return true;
}

bool SyncQueueHold::renew(QString& why)
{
    if (db_.kind() != db::DriverKind::PostgreSQL || db_.reconnectCount() == connection_)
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
