#include "qbwc/Logins.h"

#include "db/Password.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace ferrow::qbwc {

namespace {

// Kept in memory only: a guesser with many addresses may not make it grow without end.
constexpr qsizetype kMostKept = 10000;
// A back-off that ended this long ago is forgotten, and the next failure starts again at a second.
constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;

qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

LoginGuard::LoginGuard(Clock clock) : clock_(clock ? std::move(clock) : Clock(&steadyMs)) {}

qint64 LoginGuard::now() const
{
    return clock_();
}

qint64 LoginGuard::waitMs(const QHostAddress& address) const
{
    return qMax<qint64>(0, addresses_.value(address).until - now());
}

void LoginGuard::fail(BackOff& b) const
{
    ++b.failures;
    const int doublings = qMin(b.failures - 1, 16);
    b.until = now() + qMin(kLongestBackOffMs, kFirstBackOffMs << doublings);
}

void LoginGuard::forgetOld()
{
    if (addresses_.size() < kMostKept)
        return;
    const qint64 t = now();
    for (auto it = addresses_.begin(); it != addresses_.end();)
        it = it->until + kForgetAfterMs < t ? addresses_.erase(it) : std::next(it);
    // Still full of live back-offs: the oldest half goes (a guesser with that many addresses
    // gains a few more tries; the service keeps its memory).
    if (addresses_.size() >= kMostKept) {
        QList<qint64> ends;
        for (const auto& b : std::as_const(addresses_))
            ends << b.until;
        std::nth_element(ends.begin(), ends.begin() + ends.size() / 2, ends.end());
        const qint64 middle = ends[ends.size() / 2];
        for (auto it = addresses_.begin(); it != addresses_.end();)
            it = it->until <= middle ? addresses_.erase(it) : std::next(it);
    }
}

void LoginGuard::failed(const QHostAddress& address)
{
    forgetOld();
    BackOff& b = addresses_[address];
    if (b.failures > 0 && b.until + kForgetAfterMs < now())
        b = BackOff();
    fail(b);
}

void LoginGuard::succeeded(const QHostAddress& address)
{
    addresses_.remove(address);
}

PasswordChecks::PasswordChecks(QObject* context, int maxWaiting)
    : context_(context), maxWaiting_(maxWaiting), worker_([this] { work(); })
{
}

PasswordChecks::~PasswordChecks()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

bool PasswordChecks::submit(const QString& hash, const QString& password, Done done)
{
    {
        std::lock_guard lock(mutex_);
        if (int(waiting_.size()) >= maxWaiting_)
            return false;
        waiting_.push_back({hash, password, std::move(done)});
    }
    wake_.notify_one();
    return true;
}

int PasswordChecks::carriedOut() const
{
    std::lock_guard lock(mutex_);
    return carriedOut_;
}

void PasswordChecks::work()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            task = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Only a hash is ever compared: a password kept in clear is refused unchecked.
        const bool matches = db::isPasswordHash(task.hash) && db::verifyPassword(task.hash, task.password);
        {
            std::lock_guard lock(mutex_);
            ++carriedOut_;
        }
        // The answer goes back to the service's thread; dropped when the service has gone.
        QMetaObject::invokeMethod(context_, [done = std::move(task.done), matches] { done(matches); },
                                  Qt::QueuedConnection);
    }
}

} // namespace ferrow::qbwc
