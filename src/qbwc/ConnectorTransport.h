#pragma once
// The transport of a run carried out through the Web Connector. The run works on a stack of its
// own (Coroutine.h) on the service's thread and sends each request as over any transport:
// process() suspends the run until the Web Connector has fetched the request, had QuickBooks
// carry it out and brought back the answer, and the service resumes it with that answer. A
// session that ends, or an answer that does not come, aborts the transport: the suspended
// process() and every later one raise ConnectionLost, and what the request did in QuickBooks is
// unknown.
#include "accounting/AccountingTransport.h"
#include "accounting/QbXml.h"

#include <QString>

namespace ferrow::qbwc {

class ConnectionLost : public qb::QbError {
public:
    explicit ConnectionLost(const QString& why) : qb::QbError(qb::SystemNotAvailable, why) {}
};

class ConnectorTransport : public qb::Transport {
public:
    // The run's side: hands the request over and waits, suspended, for its answer.
    QString process(const QString& requestXml) override;

    // The service's side, while the run is suspended.
    // The request the run asks to have carried out, once; empty when it asks none.
    QString takeRequest();
    // The answer to the request takeRequest() gave; the run goes on when it is next resumed.
    void answer(const QString& responseXml);
    void abort(const QString& why);
    bool aborted() const { return aborted_; }
    QString abortReason() const { return why_; }

private:
    enum class State { Working, Asking, Sent, Answered };
    State state_ = State::Working;
    QString request_, response_;
    bool aborted_ = false;
    QString why_;
};

} // namespace ferrow::qbwc
