/*
 * A four-state handoff: process() suspends the run in Asking, the service calls takeRequest() then
 * answer(), and abort() makes a waiting or later process() throw ConnectionLost.
 */
#include "qbwc/ConnectorTransport.h"

#include "qbwc/Coroutine.h"

namespace ferrow::qbwc {

QString ConnectorTransport::process(const QString& requestXml)
{
    if (aborted_)
        throw ConnectionLost(why_);
    request_ = requestXml;
    // takeRequest() hands the request over once, only from Asking, moving to Sent; answer() is
    // taken only in Sent.
    state_ = State::Asking;
    // Resumed with the answer, or once the transport is aborted.
    while (!aborted_ && state_ != State::Answered)
        Coroutine::suspend();
    if (aborted_)
        throw ConnectionLost(why_);
    state_ = State::Working;
    // Leaves response_ empty for the next exchange.
    return std::exchange(response_, QString());
}

QString ConnectorTransport::takeRequest()
{
    if (state_ != State::Asking || aborted_)
        return QString();
    state_ = State::Sent;
    return std::exchange(request_, QString());
}

void ConnectorTransport::answer(const QString& responseXml)
{
    if (state_ != State::Sent)
        return;
    response_ = responseXml;
    state_ = State::Answered;
}

void ConnectorTransport::abort(const QString& why)
{
    if (aborted_)
        return;
    aborted_ = true;
    why_ = why;
}

} // namespace ferrow::qbwc
