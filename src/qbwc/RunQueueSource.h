#pragma once
// The request source of the service: the runs of the accounting sync queued in the database.
// When the Web Connector asks for work, the oldest waiting run is claimed and carried out by its
// engine with a connection of its own, over a ConnectorTransport: each request the engine sends
// goes to the Web Connector, each answer back to the engine. The engine runs on a stack of its
// own on the service's thread (Coroutine.h), from one request to the next, so handing a request
// over wakes no other thread. After a run the next waiting one follows in the same session. A
// run cut short (the session ended, an answer that could not be read, QuickBooks out of reach,
// the connection to the database lost, the service stopped) goes back to the queue and is
// carried out again by the next session: an engine skips the rows it has answered and looks an
// invoice up before adding it, so nothing is done twice.
//
// Only the service that holds the queue (data::SyncQueueHold) claims runs: a second service on
// the same database is told so and serves nothing.
#include "data/QBSyncQueue.h"
#include "qbwc/RequestSource.h"

#include "accounting/AccountingTransport.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace ferrow::qbwc {

// Carries out one run: sends its requests over the transport and writes each row's result into
// the run's rows as the answers come. It uses only the connection it is given. A ConnectionLost
// from the transport ends it, and so does a RunInterrupted of its own; it is then started again
// for the same run by a later session. Returns how the run ended when its rows do not say it
// themselves (kept in QBSyncRun.Message), else nothing.
class RunEngine {
public:
    virtual ~RunEngine() = default;
    virtual QString execute(db::Database& database, const data::SyncRun& run,
                            const std::shared_ptr<qb::Transport>& transport) = 0;
};

// What an engine raises to put its run back in the queue, with the sentence that says why.
class RunInterrupted {
public:
    explicit RunInterrupted(QString why) : why(std::move(why)) {}
    QString why;
};

// Another service holds the queue of this database (what() says so): this one hands out no work.
class QueueHeldElsewhere : public std::runtime_error {
public:
    explicit QueueHeldElsewhere(const QString& why) : std::runtime_error(why.toStdString()), why_(why) {}
    QString why() const { return why_; }

private:
    QString why_;
};

// A condition that heals by itself in a moment (a lock held past the wait, the service's own
// earlier session still holding the queue): the Web Connector is to come back later.
class ComeBackLater : public std::runtime_error {
public:
    explicit ComeBackLater(const QString& why) : std::runtime_error(why.toStdString()), why_(why) {}
    QString why() const { return why_; }
    // The database was busy past the wait.
    static ComeBackLater databaseBusy()
    {
        return ComeBackLater(QStringLiteral("Ferrow's database is busy: another user or program is using it."));
    }

private:
    QString why_;
};

class RunQueueSource : public RequestSource {
public:
    // A new connection to the service's database, opened on the thread that calls it.
    using Connect = std::function<std::unique_ptr<db::Database>()>;
    using EngineFactory = std::function<std::unique_ptr<RunEngine>()>;

    using Clock = std::function<QDateTime()>;

    // database: the service's connection. Only runs of the kinds an engine is given for are
    // taken from the queue; the others wait. clock: the time a run starts and finishes (tests
    // set their own).
    RunQueueSource(db::Database& database, Connect connect, std::map<data::SyncRunKind, EngineFactory> engines,
                   Clock clock = &QDateTime::currentDateTime);
    ~RunQueueSource() override;

    // Takes the queue for this source, or keeps it; false with why when another service holds
    // it. The service takes it when it starts; the source takes it itself before it looks for
    // work otherwise, and raises QueueHeldElsewhere when it cannot (ComeBackLater when what holds
    // it is this service's own earlier session, which is being ended). A run is claimed through a
    // short lock of another user or program: the claim is tried again for as long as SQLite's busy
    // wait lasts, then ComeBackLater.
    bool holdQueue(QString& why);

    bool hasWork(const QString& companyFile) override;
    std::unique_ptr<Job> open(const QString& companyFile) override;

    // The qbXML version the runs' requests declare (accounting.txt's QBXMLVersion).
    void setQbxmlVersion(const QString& version) { qbxmlVersion_ = version; }

    // Opens a new connection to target each time it is called.
    static Connect connectionTo(const db::ConnectionSpec& target);

    // What sets up the session of the service's own connection, the one that holds the queue
    // (db::Database::setSessionSql, before it opens). On PostgreSQL the server probes a quiet
    // connection after 30 s and gives it up after three probes 10 s apart go unanswered: a
    // session whose other end is gone (a firewall or NAT that dropped the connection) ends, and
    // lets the queue's lock go, in about a minute instead of the system's two hours.
    static QStringList serviceSessionSql(db::DriverKind kind);

private:
    class RunJob;
    db::Database& database_;
    Connect connect_;
    std::map<data::SyncRunKind, EngineFactory> engines_;
    Clock clock_;
    QString qbxmlVersion_ = qb::kDefaultQbxmlVersion;
    std::unique_ptr<data::SyncQueueHold> hold_;
    QList<data::SyncRunKind> kinds() const;
    void requireQueue();
};

} // namespace ferrow::qbwc
