#include "qbwc/AccountingRuns.h"

#include "accounting/QBSyncRuns.h"
#include "qbwc/ConnectorTransport.h"

namespace ferrow::qbwc {

namespace {

// Passes the run's requests on and notes whether the connection to QuickBooks was lost. A lost
// connection reaches the run as a request whose outcome is unknown: QuickBooks may have carried
// it out before the answer was lost, so an add is looked up, never made again blindly.
class LossWatch : public qb::Transport {
public:
    explicit LossWatch(std::shared_ptr<qb::Transport> inner) : inner_(std::move(inner))
    {
        setQbxmlVersion(inner_->qbxmlVersion());
    }

    QString process(const QString& requestXml) override
    {
        try {
            return inner_->process(requestXml);
        } catch (const ConnectionLost& e) {
            if (why_.isEmpty())
                why_ = e.description().isEmpty() ? QStringLiteral("The connection to QuickBooks was lost.")
                                                 : e.description();
            throw qb::QbError(e.number(), e.description(), true);
        }
    }
    void cancel() override { inner_->cancel(); }
    void resume() override { inner_->resume(); }

    // Why the connection was lost; empty while it was not.
    QString lost() const { return why_; }

private:
    std::shared_ptr<qb::Transport> inner_;
    QString why_;
};

} // namespace

namespace {

// Said after the result of a row that a lost connection to the database cut short: the run goes
// back to the queue and handles that row again when it resumes.
const QString kTriedAgain = QStringLiteral(" The invoice is tried again when the run resumes.");

} // namespace

QString AccountingRun::execute(db::Database& database, const data::SyncRun& run,
                               const std::shared_ptr<qb::Transport>& transport)
{
    const QList<data::SyncRunRow> queued = data::syncRunRows(run.id, database);
    QList<qb::SyncRow> rows;
    rows.reserve(queued.size());
    for (const data::SyncRunRow& r : queued)
        // A row answered by an earlier session of this run is final: only the others are
        // handled, and those a lost database connection cut short.
        rows.append({r.result.isEmpty() || r.result.endsWith(kTriedAgain), r.invoiceId,
                     kind_ == data::SyncRunKind::Delete ? r.qbid : r.qbRef, r.result});

    const auto watch = std::make_shared<LossWatch>(transport);
    qb::QBSyncRuns runs(watch, database);
    bool databaseLost = false;
    runs.setRowDecided([&](int index, const qb::SyncRow& row) {
        // What a lost connection to QuickBooks did to its row is unknown: the row stays
        // unanswered, and the resumed run finds out (a send looks the invoice up before adding
        // it). A row the database's connection failed says so, and is handled again.
        if (!watch->lost().isEmpty())
            return;
        const bool lost = runs.rowLostDatabase();
        databaseLost = databaseLost || lost;
        data::setSyncRunRowResult(queued[index].id, row.qbRef, lost ? row.result + kTriedAgain : row.result, database);
    });
    qb::RunEnd end;
    switch (kind_) {
    case data::SyncRunKind::Send:
        end = runs.sendNewInvoices(rows);
        break;
    case data::SyncRunKind::Update:
        end = runs.updateExistingInvoices(rows);
        break;
    case data::SyncRunKind::Delete:
        end = runs.removeOldInvoices(rows);
        break;
    }
    if (const QString why = watch->lost(); !why.isEmpty())
        throw ConnectionLost(why);
    if (databaseLost)
        throw RunInterrupted(QStringLiteral("The connection to the database was lost during the run; it resumes at the "
                                            "Web Connector's next update."));
    return end.message;
}

std::map<data::SyncRunKind, RunQueueSource::EngineFactory> accountingEngines()
{
    std::map<data::SyncRunKind, RunQueueSource::EngineFactory> engines;
    for (data::SyncRunKind kind : {data::SyncRunKind::Send, data::SyncRunKind::Update, data::SyncRunKind::Delete})
        engines[kind] = [kind] { return std::make_unique<AccountingRun>(kind); };
    return engines;
}

} // namespace ferrow::qbwc
