#include "qbwc/ConnectorTransport.h"

#include <chrono>

namespace ferrow::qbwc {

QString ConnectorTransport::process(const QString& requestXml)
{
    {
        std::lock_guard lock(mutex_);
        if (aborted_)
            throw ConnectionLost(why_);
        request_ = requestXml;
        state_ = State::Asking;
    }
    // Told after the lock is let go, so the service's thread does not wake only to wait for it.
    changed_.notify_all();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return aborted_ || state_ == State::Answered; });
    if (aborted_)
        throw ConnectionLost(why_);
    state_ = State::Working;
    return std::exchange(response_, QString());
}

void ConnectorTransport::finish()
{
    {
        std::lock_guard lock(mutex_);
        state_ = State::Finished;
    }
    changed_.notify_all();
}

ConnectorTransport::Next ConnectorTransport::next(QString& request, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return state_ == State::Asking || state_ == State::Finished;
    });
    if (!ready)
        return Next::TimedOut;
    if (state_ == State::Finished)
        return Next::Finished;
    state_ = State::Sent;
    request = std::exchange(request_, QString());
    return Next::Request;
}

void ConnectorTransport::answer(const QString& responseXml)
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Sent)
            return;
        response_ = responseXml;
        state_ = State::Answered;
    }
    changed_.notify_all();
}

void ConnectorTransport::abort(const QString& why)
{
    {
        std::lock_guard lock(mutex_);
        if (!aborted_) {
            aborted_ = true;
            why_ = why;
        }
    }
    changed_.notify_all();
}

bool ConnectorTransport::aborted() const
{
    std::lock_guard lock(mutex_);
    return aborted_;
}

QString ConnectorTransport::abortReason() const
{
    std::lock_guard lock(mutex_);
    return why_;
}

} // namespace ferrow::qbwc
