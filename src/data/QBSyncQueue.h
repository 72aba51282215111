#pragma once
// The runs of the accounting sync that wait for the Web Connector: any workstation queues a run
// with its rows, and the Web Connector service, sharing the database, claims it when the Web
// Connector asks for work, writes each row's answer as it arrives and finishes it. A run cut
// short goes back to the queue and resumes where it stopped; a run that has not started yet can
// be cancelled. One service carries out the runs of a database (SyncQueueHold).
#include "db/Database.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

namespace data {

enum class SyncRunKind { Send, Update, Delete };
enum class SyncRunStatus {
    Queued,     // waiting for the Web Connector (also a run cut short, which has a StartedDate)
    Running,    // claimed by the service
    Finished,
    Cancelled,
};

QString syncRunKindName(SyncRunKind kind);          // "Send", "Update", "Delete"
QString syncRunStatusName(SyncRunStatus status);    // "Queued", "Running", "Finished", "Cancelled"

struct SyncRunRowInput {
    qint64 invoiceId = 0;
    QString qbid;   // the transaction a deletion removes; empty for the other runs
};

struct SyncRun {
    qint64 id = 0;
    SyncRunKind kind = SyncRunKind::Send;
    SyncRunStatus status = SyncRunStatus::Queued;
    QString queuedBy;
    QDateTime queuedDate, startedDate, finishedDate;   // invalid while not set
    QString message;
};

struct SyncRunRow {
    qint64 id = 0;
    qint64 invoiceId = 0;
    QString qbid;
    QString qbRef;
    QString result;   // empty while the accounting package has not answered for the row
};

// Queues a run with its rows, in order, in one transaction; returns the run's ID.
qint64 queueSyncRun(SyncRunKind kind, const QList<SyncRunRowInput>& rows, const QString& user, const QDateTime& at,
                    db::Database& database = db::current());
// Cancels a run that has not started; false when it has started, ended or does not exist.
bool cancelSyncRun(qint64 runId, const QDateTime& at, db::Database& database = db::current());

std::optional<SyncRun> syncRun(qint64 runId, db::Database& database = db::current());
// The runs a user queued that wait to be carried out or are under way, oldest first.
QList<SyncRun> waitingSyncRuns(const QString& queuedBy, db::Database& database = db::current());
QList<SyncRunRow> syncRunRows(qint64 runId, db::Database& database = db::current());

// True when a run of one of these kinds waits to be carried out (queued, or left running by a
// service that stopped).
bool hasWaitingSyncRun(const QList<SyncRunKind>& kinds, db::Database& database = db::current());
// Takes the oldest waiting run of these kinds: it becomes Running, and its StartedDate is set
// unless it had one. Nothing when none waits.
struct ClaimedSyncRun {
    SyncRun run;              // as it is now
    QDateTime startedBefore;  // its StartedDate before the claim (invalid: it had never started)
};
std::optional<ClaimedSyncRun> claimSyncRun(const QList<SyncRunKind>& kinds, const QDateTime& at,
                                           db::Database& database = db::current());

void setSyncRunRowResult(qint64 rowId, const QString& qbRef, const QString& result,
                         db::Database& database = db::current());
// The run is over; message says how it ended when not every row says so itself.
void finishSyncRun(qint64 runId, const QString& message, const QDateTime& at, db::Database& database = db::current());
// The run was cut short: back to the queue with the reason, resumed by the next claim.
// startedDate: the claim's time once a request went out, else the run's StartedDate before the
// claim, so a run that never sent anything can still be cancelled.
void interruptSyncRun(qint64 runId, const QString& message, const QDateTime& startedDate,
                      db::Database& database = db::current());

// The right to carry out the queued runs of a database, held by one Web Connector service for as
// long as it runs: a run is claimed by that service alone, so a run found Running was left by a
// service that has stopped, never one that another live service is carrying out. On PostgreSQL
// it is a session lock on the service's connection (the server lets it go when the service's
// session ends, however it ends); on SQLite a lock on the database file itself, on a byte SQLite
// never locks, so it follows the file whatever path names it (a symlink, "..", a hard link), and
// the system lets it go with the process.
class SyncQueueHold {
public:
    // Takes the hold on the connection; nothing when another live service holds it, with why
    // set to the sentence that says so.
    static std::unique_ptr<SyncQueueHold> take(db::Database& database, QString& why);
    ~SyncQueueHold();
    SyncQueueHold(const SyncQueueHold&) = delete;
    SyncQueueHold& operator=(const SyncQueueHold&) = delete;

    // Still held: a PostgreSQL lock goes with a connection that broke, so it is taken again on
    // the reopened one; false (with why) when another service took it meanwhile, or when the
    // broken connection's session on the server still holds it (see heals()).
    bool renew(QString& why);
    // The last renew failed only because this hold's own earlier session still held the lock: a
    // connection lost on this side alone leaves the server's side holding it until the server
    // notices. That session has been told to end, so the lock comes back in a moment.
    bool heals() const { return heals_; }

private:
    explicit SyncQueueHold(db::Database& database) : db_(database) {}
    bool lock(QString& why);
    bool lockFile(QString& why);
    bool endOwnEarlierSession();
    db::Database& db_;
    bool fileHeld_ = false;          // SQLite: the database file's byte is locked
    QPair<quint64, quint64> file_;   // SQLite: the file's device and inode
    bool held_ = false;              // PostgreSQL: the lock was taken on the connection as it is now
    int connection_ = 0;             // PostgreSQL: the connection's reconnect count when the lock was taken
    int backend_ = 0;                // PostgreSQL: the server process of the session that took it
    QString backendStart_;           // and when that process started, so a reused number is not taken for it
    bool heals_ = false;
};

// How much of the run is done: rows answered and all rows.
struct SyncRunProgress {
    int done = 0;
    int total = 0;
};
SyncRunProgress syncRunProgress(qint64 runId, db::Database& database = db::current());

} // namespace data
