#pragma once
// A send run of the simplest kind, for the service's own tests and benchmark: for each row not
// answered yet, the customer is looked up (and added when the package has none), the invoice,
// or the credit memo of a negative total, is looked up by its number and added only when the
// package does not hold it; the row gets the transaction's ID and "Successful", or "Already in
// QuickBooks" for one that was there. It stops at the first row the package refuses. It writes
// the run's rows only: storing the IDs on the invoices is the accounting engine's work.
#include "qbwc/RunQueueSource.h"

namespace ferrow::qbwc {

class BasicSendRun : public RunEngine {
public:
    void execute(db::Database& database, const data::SyncRun& run,
                 const std::shared_ptr<qb::Transport>& transport) override;
};

} // namespace ferrow::qbwc
