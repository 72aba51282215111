#pragma once
// The transport of a run carried out through the Web Connector. The run works on a thread of its
// own and sends each request as over any transport; process() waits there until the Web
// Connector has fetched the request, had QuickBooks carry it out and brought back the answer.
// The service's thread takes the requests and gives the answers one at a time. A session that
// ends, or an answer that does not come, aborts the transport: the waiting process() and every
// later one raise ConnectionLost, and what the request did in QuickBooks is unknown.
#include "accounting/AccountingTransport.h"
#include "accounting/QbXml.h"

#include <QString>
#include <condition_variable>
#include <mutex>

namespace ferrow::qbwc {

class ConnectionLost : public qb::QbError {
public:
    explicit ConnectionLost(const QString& why) : qb::QbError(qb::SystemNotAvailable, why) {}
};

class ConnectorTransport : public qb::Transport {
public:
    // The run's side.
    QString process(const QString& requestXml) override;
    // The run is over; called on the run's thread as its last act.
    void finish();

    // The service's side.
    enum class Next { Request, Finished, TimedOut };
    // Waits until the run sends its next request (given in request) or is over.
    Next next(QString& request, int timeoutMs);
    // The answer to the request next() gave.
    void answer(const QString& responseXml);
    void abort(const QString& why);
    bool aborted() const;
    QString abortReason() const;

private:
    enum class State { Working, Asking, Sent, Answered, Finished };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Working;
    QString request_, response_;
    bool aborted_ = false;
    QString why_;
};

} // namespace ferrow::qbwc
