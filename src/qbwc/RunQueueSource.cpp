#include "qbwc/RunQueueSource.h"

#include "qbwc/ConnectorTransport.h"
#include "qbwc/Coroutine.h"

#include <QElapsedTimer>
#include <QThread>
#include <optional>

namespace ferrow::qbwc {

namespace {
const QString kResumes = QStringLiteral(" It resumes at the Web Connector's next update.");

// As long as SQLite waits for a lock, and PostgreSQL's sessions with a lock_timeout.
constexpr qint64 kLongestWaitMs = 10000;

// Runs f again while another user or program holds a lock it needs, until the longest wait is
// spent; each try rolled back whole, so trying again is safe. The database's own wait covers most
// of it (SQLite's busy wait, PostgreSQL's lock_timeout); this covers what ends sooner, such as a
// serialization failure. The service's thread waits meanwhile.
template <class F> auto waitingOutLocks(F f) -> decltype(f())
{
    QElapsedTimer waited;
    waited.start();
    for (qint64 pause = 20;; pause = qMin<qint64>(pause * 2, 500)) {
        try {
            return f();
        } catch (const db::DbError& e) {
            if (!e.busy())
                throw;
            if (waited.elapsed() + pause > kLongestWaitMs)
                throw ComeBackLater::databaseBusy();
        }
        QThread::msleep(quint64(pause));
    }
}
} // namespace

// The job of one session: the runs it carries out one after the other.
class RunQueueSource::RunJob : public Job {
public:
    explicit RunJob(RunQueueSource& source) : source_(source) {}
    ~RunJob() override { close(QStringLiteral("The session ended.")); }

    bool begin() override { return advance(); }

    QString nextRequest() override
    {
        if (pending_.isEmpty() && !advance()) {
            if (lastError_.isEmpty())
                lastError_ = QStringLiteral("There is nothing more to send.");
            return QString();
        }
        ++handedOut_;
        return std::exchange(pending_, QString());
    }

    bool takeResponse(const QString& responseXml) override
    {
        if (!claim_) {
            lastError_ = QStringLiteral("No request of this session is waiting for an answer.");
            return false;
        }
        transport_->answer(responseXml);
        return advance() || !stopped_;
    }

    void takeFailure(const QString& why) override { stop(why); }

    int percentDone() override
    {
        if (pending_.isEmpty() || !claim_)
            return 100;
        // Counted again a few times a second: the Web Connector's progress bar needs no more,
        // and counting after every answer would cost as much as the rest of the answer's way.
        if (progressRun_ != claim_->run.id || !progressAge_.isValid() || progressAge_.elapsed() >= 250) {
            try {
                const data::SyncRunProgress p = data::syncRunProgress(claim_->run.id, source_.database_);
                percent_ = p.total == 0 ? 0 : qBound(0, p.done * 100 / p.total, 99);
            } catch (const db::DbError&) {
                // The bar keeps its last figure; the run itself is not affected.
            }
            progressRun_ = claim_->run.id;
            progressAge_.start();
        }
        return percent_;
    }

    void connectionError(const QString& why) override { stop(why); }

    QString lastError() const override { return lastError_; }

    void close(const QString& why) override
    {
        if (claim_)
            endRun(why, true);
        stopped_ = true;
    }

    QString outcome() const override { return outcomes_.join(QStringLiteral("; ")); }

private:
    RunQueueSource& source_;
    std::optional<data::ClaimedSyncRun> claim_;
    std::shared_ptr<ConnectorTransport> transport_;
    std::unique_ptr<Coroutine> engine_;
    QString engineError_;   // how the engine failed, when it did
    QString interrupted_;   // why the engine put its run back, when it did
    QString runMessage_;    // how the run ended, when its rows do not say it
    QString pending_;       // a request ready for the next sendRequestXML
    int handedOut_ = 0;     // requests of the current run handed to the Web Connector
    QString lastError_;
    QStringList outcomes_;
    bool stopped_ = false;
    qint64 progressRun_ = 0;
    QElapsedTimer progressAge_;
    int percent_ = 0;

    // Gets the next request ready, from the current run or from the next waiting one. False
    // when there is none; stopped_ then tells whether that is a failure.
    bool advance()
    {
        while (!stopped_) {
            if (!claim_ && !claimNext())
                return false;
            engine_->resume();
            if (!engine_->finished()) {
                pending_ = transport_->takeRequest();
                if (!pending_.isEmpty())
                    return true;
                // Still waiting for the answer to a request handed out: nothing may go out before it.
                stop(QStringLiteral("The run still waits for QuickBooks' answer to its last request.") + kResumes);
                return false;
            }
            endRun(QString(), false);
        }
        return false;
    }

    bool claimNext()
    {
        source_.requireQueue();
        claim_ = waitingOutLocks([this] { return data::claimSyncRun(source_.kinds(), source_.clock_(), source_.database_); });
        if (!claim_)
            return false;
        handedOut_ = 0;
        engineError_.clear();
        interrupted_.clear();
        runMessage_.clear();
        transport_ = std::make_shared<ConnectorTransport>();
        transport_->setQbxmlVersion(source_.qbxmlVersion_);
        std::shared_ptr<RunEngine> engine = source_.engines_.at(claim_->run.kind)();
        engine_ = std::make_unique<Coroutine>([this, engine, run = claim_->run, transport = transport_,
                                               connect = source_.connect_] {
            try {
                const std::unique_ptr<db::Database> database = connect();
                runMessage_ = engine->execute(*database, run, transport);
            } catch (const ConnectionLost&) {
            } catch (const RunInterrupted& e) {
                interrupted_ = e.why;
            } catch (const db::DbError& e) {
                engineError_ = e.message();
            } catch (const std::exception& e) {
                engineError_ = QString::fromLocal8Bit(e.what());
            }
        });
        return true;
    }

    // The current run is over, or cut short (cut) for why.
    void endRun(const QString& why, bool cut)
    {
        if (cut && engine_) {
            transport_->abort(why);
            // The engine's waiting request raises ConnectionLost, and it ends.
            while (!engine_->finished())
                engine_->resume();
        }
        engine_.reset();
        const data::SyncRun run = claim_->run;
        const bool interrupted = transport_->aborted() || !engineError_.isEmpty() || !interrupted_.isEmpty();
        const QString reason = transport_->aborted() ? transport_->abortReason()
                             : !interrupted_.isEmpty() ? interrupted_
                                                       : QStringLiteral("The run stopped: ") + engineError_ + kResumes;
        const QString name = QStringLiteral("run %1 (%2)").arg(run.id).arg(data::syncRunKindName(run.kind));
        outcomes_ << (interrupted ? name + QStringLiteral(" back in the queue: ") + reason
                                  : name + QStringLiteral(" finished") +
                                        (runMessage_.isEmpty() ? QString() : QStringLiteral(": ") + runMessage_));
        // A run whose state cannot be written stays Running, which the next claim takes as cut
        // short; the run itself has lost nothing.
        try {
            if (interrupted)
                data::interruptSyncRun(run.id, reason, handedOut_ > 0 ? run.startedDate : claim_->startedBefore,
                                       source_.database_);
            else
                data::finishSyncRun(run.id, runMessage_, source_.clock_(), source_.database_);
        } catch (const db::DbError& e) {
            if (lastError_.isEmpty())
                lastError_ = QStringLiteral("The state of the run could not be stored: ") + e.message();
        }
        if (interrupted) {
            stopped_ = true;
            if (lastError_.isEmpty())
                lastError_ = reason;
        }
        claim_.reset();
        transport_.reset();
        pending_.clear();
    }

    void stop(const QString& why)
    {
        lastError_ = why;
        if (claim_)
            endRun(why, true);
        stopped_ = true;
    }
};

RunQueueSource::RunQueueSource(db::Database& database, Connect connect,
                               std::map<data::SyncRunKind, EngineFactory> engines, Clock clock)
    : database_(database), connect_(std::move(connect)), engines_(std::move(engines)), clock_(std::move(clock))
{
}

RunQueueSource::~RunQueueSource() = default;

RunQueueSource::Connect RunQueueSource::connectionTo(const db::ConnectionSpec& target)
{
    return [target] {
        auto d = std::make_unique<db::Database>();
        QString error;
        if (!d->open(target, error))
            throw db::DbError(error);
        return d;
    };
}

QStringList RunQueueSource::serviceSessionSql(db::DriverKind kind)
{
    if (kind != db::DriverKind::PostgreSQL)
        return {};
    return {QStringLiteral("SET tcp_keepalives_idle = 30"), QStringLiteral("SET tcp_keepalives_interval = 10"),
            QStringLiteral("SET tcp_keepalives_count = 3")};
}

QList<data::SyncRunKind> RunQueueSource::kinds() const
{
    QList<data::SyncRunKind> k;
    for (const auto& e : engines_)
        k << e.first;
    return k;
}

bool RunQueueSource::holdQueue(QString& why)
{
    if (hold_) {
        if (hold_->renew(why))
            return true;
        // Kept while it heals: it knows the earlier session it has to wait for.
        if (!hold_->heals())
            hold_.reset();
        return false;
    }
    hold_ = data::SyncQueueHold::take(database_, why);
    return hold_ != nullptr;
}

void RunQueueSource::requireQueue()
{
    QString why;
    if (holdQueue(why))
        return;
    if (hold_ && hold_->heals())
        throw ComeBackLater(why);
    throw QueueHeldElsewhere(why);
}

bool RunQueueSource::hasWork(const QString&)
{
    requireQueue();
    // The firm keeps one company file; every queued run goes to the one the Web Connector opens.
    return waitingOutLocks([this] { return data::hasWaitingSyncRun(kinds(), database_); });
}

std::unique_ptr<Job> RunQueueSource::open(const QString&)
{
    return std::make_unique<RunJob>(*this);
}

} // namespace ferrow::qbwc
