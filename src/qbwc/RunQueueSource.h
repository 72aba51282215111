#pragma once
// The request source of the service: the runs of the accounting sync queued in the database.
// When the Web Connector asks for work, the oldest waiting run is claimed and carried out by its
// engine on a thread of its own, with a connection of its own, over a ConnectorTransport: each
// request the engine sends goes to the Web Connector, each answer back to the engine. After a
// run the next waiting one follows in the same session. A run cut short (the session ended, an
// answer that did not come or could not be read, QuickBooks out of reach, the service stopped)
// goes back to the queue and is carried out again by the next session: an engine skips the rows
// it has answered and looks an invoice up before adding it, so nothing is done twice.
#include "data/QBSyncQueue.h"
#include "qbwc/RequestSource.h"

#include "accounting/AccountingTransport.h"

#include <functional>
#include <map>
#include <memory>

namespace ferrow::qbwc {

// Carries out one run: sends its requests over the transport and writes each row's result into
// the run's rows as the answers come. It runs on its own thread and uses only the connection it
// is given. A ConnectionLost from the transport ends it; it is then started again for the same
// run by a later session. Returns how the run ended when its rows do not say it themselves
// (kept in QBSyncRun.Message), else nothing.
class RunEngine {
public:
    virtual ~RunEngine() = default;
    virtual QString execute(db::Database& database, const data::SyncRun& run,
                            const std::shared_ptr<qb::Transport>& transport) = 0;
};

class RunQueueSource : public RequestSource {
public:
    // A new connection to the service's database, opened on the thread that calls it.
    using Connect = std::function<std::unique_ptr<db::Database>()>;
    using EngineFactory = std::function<std::unique_ptr<RunEngine>()>;

    using Clock = std::function<QDateTime()>;

    // database: the service thread's connection. Only runs of the kinds an engine is given for
    // are taken from the queue; the others wait. waitMs: how long the service waits for an
    // engine's next request before it gives up on the run for this session. clock: the time a
    // run starts and finishes (tests set their own).
    RunQueueSource(db::Database& database, Connect connect, std::map<data::SyncRunKind, EngineFactory> engines,
                   int waitMs = 60000, Clock clock = &QDateTime::currentDateTime);
    ~RunQueueSource() override;

    bool hasWork(const QString& companyFile) override;
    std::unique_ptr<Job> open(const QString& companyFile) override;

    // The qbXML version the runs' requests declare (accounting.txt's QBXMLVersion).
    void setQbxmlVersion(const QString& version) { qbxmlVersion_ = version; }

    // Opens a new connection to target each time it is called.
    static Connect connectionTo(const db::ConnectionSpec& target);

private:
    class RunJob;
    db::Database& database_;
    Connect connect_;
    std::map<data::SyncRunKind, EngineFactory> engines_;
    int waitMs_;
    Clock clock_;
    QString qbxmlVersion_ = qb::kDefaultQbxmlVersion;
    QList<data::SyncRunKind> kinds() const;
};

} // namespace ferrow::qbwc
