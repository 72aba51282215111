#pragma once
// The accounting sync's three runs (qb::QBSyncRuns: send, update, delete) as the service carries
// them out for a run queued in the database. The engine reads the run's rows, hands those not
// answered yet to the run, and writes each row's QB Ref Number and Result into the queue as soon
// as it is decided, so the window that queued the run shows it while the run goes on. Rows
// already answered by an earlier session are left as they are.
//
// A lost connection to QuickBooks (the session ended, QuickBooks out of reach, an answer that
// did not come) is not a result: the row it struck stays unanswered, the run goes back to the
// queue, and when it resumes the send looks the invoice up before adding it, so nothing is added
// twice. A row the connection to the database failed (the ID store, for instance) says so and
// that it is tried again, and the run goes back to the queue (RunInterrupted) instead of
// finishing; resumed, it handles that row again and finds what QuickBooks holds. Every other end
// is the run's own, as in the window: a refused row ends the run with its error, an answer that
// cannot be used ends it with the sentence that says what the next run does, missing items end
// it before anything was sent.
#include "qbwc/RunQueueSource.h"

namespace ferrow::qbwc {

class AccountingRun : public RunEngine {
public:
    explicit AccountingRun(data::SyncRunKind kind) : kind_(kind) {}
    QString execute(db::Database& database, const data::SyncRun& run,
                    const std::shared_ptr<qb::Transport>& transport) override;

private:
    data::SyncRunKind kind_;
};

// An engine for each kind of run, as the service is given them.
std::map<data::SyncRunKind, RunQueueSource::EngineFactory> accountingEngines();

} // namespace ferrow::qbwc
