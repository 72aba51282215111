#pragma once
// What stands between a password guesser and the Web Connector's password.
//
// LoginGuard keeps, in memory, the failed logins of each address: after a failure the next login
// from that address is refused unchecked until a back-off has passed, one second after the first
// failure and twice as long after each further one, up to a minute; a login that passes ends it.
// Failures are never counted against a user name: the name is in the .qwc file on the firm's PC,
// so a back-off per name would let anyone who guesses it keep the Web Connector out. An address
// that has sent no wrong password is held back by nothing; the password is protected by its
// length (ferrow-admin qwc wants 16 characters at least) and by the cost of each check.
//
// PasswordChecks runs the Argon2id verifications (a tenth of a second and 64 MB each) one at a
// time on a thread of their own, so a guesser does not slow the thread that serves the Web
// Connector; a few wait at most, and a login that finds the line full is told to come back.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ferrow::qbwc {

class LoginGuard {
public:
    // Milliseconds on a clock that only goes forward (tests set their own).
    using Clock = std::function<qint64()>;
    explicit LoginGuard(Clock clock = {});

    // How long a login from address must still wait before it may be checked; 0: now.
    qint64 waitMs(const QHostAddress& address) const;
    void failed(const QHostAddress& address);
    void succeeded(const QHostAddress& address);

    static constexpr qint64 kFirstBackOffMs = 1000;
    static constexpr qint64 kLongestBackOffMs = 60000;

    qint64 now() const;

private:
    struct BackOff {
        int failures = 0;
        qint64 until = 0;   // refused unchecked before this time
    };
    Clock clock_;
    QHash<QHostAddress, BackOff> addresses_;

    void fail(BackOff& b) const;
    void forgetOld();
};

class PasswordChecks {
public:
    // done runs on the thread of context with whether password matches hash.
    using Done = std::function<void(bool matches)>;
    explicit PasswordChecks(QObject* context, int maxWaiting = 4);
    ~PasswordChecks();
    PasswordChecks(const PasswordChecks&) = delete;
    PasswordChecks& operator=(const PasswordChecks&) = delete;

    // Queues a check; false when maxWaiting checks wait already.
    bool submit(const QString& hash, const QString& password, Done done);
    // Checks carried out so far (tests: an unknown name costs the check a wrong password does).
    int carriedOut() const;

private:
    struct Task {
        QString hash, password;
        Done done;
    };
    QObject* context_;
    const int maxWaiting_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> waiting_;
    bool stopping_ = false;
    int carriedOut_ = 0;
    std::thread worker_;

    void work();
};

} // namespace ferrow::qbwc
