#pragma once
// What stands between a password guesser and the Web Connector's password.
//
// LoginGuard keeps, in memory, the failed logins of each address and of each user name: after a
// failure the next login from that address, or for that name, is refused unchecked until a
// back-off has passed, one second after the first failure and twice as long after each further
// one, up to a minute; a login that passes ends both. An address that has logged in as a user
// is not held back by that user's back-off (the guesser's failures would otherwise lock the Web
// Connector out), only by its own. Unknown names are kept like known ones, so a refusal says
// nothing of which names exist.
//
// PasswordChecks runs the Argon2id verifications (a tenth of a second and 64 MB each) one at a
// time on a thread of their own, so a guesser does not slow the thread that serves the Web
// Connector; a few wait at most, and a login that finds the line full is told to come back.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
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

    // How long a login of user from address must still wait before it may be checked; 0: now.
    qint64 waitMs(const QHostAddress& address, const QString& user) const;
    void failed(const QHostAddress& address, const QString& user);
    void succeeded(const QHostAddress& address, const QString& user);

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
    QHash<QString, BackOff> users_;
    QSet<QPair<QHostAddress, QString>> trusted_;   // addresses that logged in as a user

    void fail(BackOff& b) const;
    template <class Map> void forgetOld(Map& map) const;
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
