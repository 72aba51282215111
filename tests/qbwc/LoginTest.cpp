// Logins the service holds back after failures, on a clock the test moves: per address, a second
// after the first failure and twice as long after each further one, up to a minute, unchecked
// meanwhile and told to come back later; a login that passes ends it; failures never hold back
// another address, whatever name they guessed; an unknown name costs the one check a wrong
// password costs.
#include "QbwcFixture.h"

using namespace qbwc_test;

namespace {

struct NoWork : RequestSource {
    bool hasWork(const QString&) override { return false; }
    std::unique_ptr<Job> open(const QString&) override { return nullptr; }
};

// The service on a clock the test moves, and authenticate from 127.0.0.N: "<its second value>
// <the password checks it cost>".
class Logins {
public:
    explicit Logins(bool plain = false) : h(nothing, HttpLimits{}, plain, options()) {}
    qint64 now = 1000000;
    QStringList logged;

    QString login(int from, const QString& user, const QString& password)
    {
        const int before = h.service().passwordChecks();
        const QString said = whileServing([&] {
            HttpClient client(h.url(), throwawayCertificate().trusted, 10000);
            client.bindTo(QHostAddress(QStringLiteral("127.0.0.%1").arg(from)));
            const HttpClient::Reply r = client.post((soap::kServiceNs + "authenticate").toUtf8(),
                                                    soap::call("authenticate", {{"strUserName", user}, {"strPassword", password}}));
            const auto answer = soap::readAnswer(r.body, "authenticate");
            return std::holds_alternative<QStringList>(answer) ? std::get<QStringList>(answer).value(1) : QString("fault");
        });
        return QStringLiteral("%1 %2").arg(said).arg(h.service().passwordChecks() - before);
    }

private:
    NoWork nothing;
    Harness h;

    ServiceOptions options()
    {
        ServiceOptions o;
        o.clock = [this] { return now; };
        o.log = [this](const QString& line) { logged << line; };
        return o;
    }
};

} // namespace

TEST(Logins, FailuresHoldBackTheirAddressDoublingUpToAMinuteAndAPassEndsIt)
{
    Logins l;
    qint64& now = l.now;
    // A guesser's address: checked, then held back for a second, then for two. Held back, it is
    // told to come back later ("busy"), never "nvu", and costs no check.
    EXPECT_EQ(l.login(2, kUser, "guess 1"), "nvu 1");
    EXPECT_EQ(l.login(2, kUser, "guess 2"), "busy 0");
    now += 999;
    EXPECT_EQ(l.login(2, kUser, "guess 3"), "busy 0");
    now += 1;
    EXPECT_EQ(l.login(2, kUser, "guess 4"), "nvu 1");
    now += 1999;
    // Held back, the right password is not even looked at.
    EXPECT_EQ(l.login(2, kUser, kPassword), "busy 0");
    // The same user name from an address that guessed nothing is not held back at all.
    EXPECT_EQ(l.login(3, kUser, kPassword), "none 1");
    EXPECT_EQ(l.login(1, kUser, kPassword), "none 0");
    now += 1;
    // Its back-off over, the right password passes (known already: no new check) and ends it.
    EXPECT_EQ(l.login(2, kUser, kPassword), "none 0");
    EXPECT_EQ(l.login(2, kUser, "guess 5"), "nvu 1");
    EXPECT_EQ(l.login(2, kUser, "guess 6"), "busy 0");

    // An unknown name costs the check a wrong password costs, and is held back the same way.
    now += 60000;
    EXPECT_EQ(l.login(4, "nobody", kPassword), "nvu 1");
    EXPECT_EQ(l.login(4, "nobody", kPassword), "busy 0");

    // A minute at the most, however many failures.
    for (int i = 0; i < 8; ++i) {
        now += 60000;
        EXPECT_EQ(l.login(6, QStringLiteral("guess%1").arg(i), "x"), "nvu 1");
    }
    now += 59999;
    EXPECT_EQ(l.login(6, "another", "x"), "busy 0");
    now += 1;
    EXPECT_EQ(l.login(6, "another", "x"), "nvu 1");

    // The log says a login was held back, and that one was refused for a wrong password.
    const QString log = l.logged.join("\n");
    EXPECT_TRUE(log.contains("login of \"books\" from 127.0.0.2 held back: logins from this address failed before"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("login refused for \"nobody\" from 127.0.0.4: wrong user name or password"))
        << log.toStdString();
}

TEST(Logins, GuessersAtTheEndOfEachBackOffDoNotKeepACleanAddressOut)
{
    // Right after a start, 8 addresses guess the Web Connector's user name the moment each
    // back-off ends, for 90 seconds; the Web Connector logs in from an address that never
    // guessed, every second of it.
    Logins l(true);
    const int guessers = 8;
    int guesses = 0, checked = 0, attempts = 0, admitted = 0;
    for (int second = 0; second < 90; ++second) {
        for (int g = 0; g < guessers; ++g) {
            const QString said = l.login(20 + g, kUser, QStringLiteral("guess %1").arg(guesses++));
            EXPECT_TRUE(said == "nvu 1" || said == "busy 0") << said.toStdString();
            checked += said == "nvu 1";
        }
        ++attempts;
        admitted += l.login(1, kUser, kPassword).startsWith("none ");
        l.now += 1000;
    }
    EXPECT_EQ(admitted, attempts);
    // Each guesser was checked at the end of each back-off (1, 2, 4, … 60 s): a few times, not
    // once a second.
    EXPECT_GE(checked, guessers * 6);
    EXPECT_LE(checked, guessers * 8);
}
