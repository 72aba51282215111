// Logins the service holds back after failures, on a clock the test moves: per address and per
// user name, a second after the first failure and twice as long after each further one, up to a
// minute, unchecked meanwhile; a login that passes ends it; an address that has logged in is not
// held back by its user's failures elsewhere; an unknown name costs the one check a wrong
// password costs.
#include "QbwcFixture.h"

using namespace qbwc_test;

namespace {

struct NoWork : RequestSource {
    bool hasWork(const QString&) override { return false; }
    std::unique_ptr<Job> open(const QString&) override { return nullptr; }
};

} // namespace

TEST(Logins, FailuresAreHeldBackDoublingUpToAMinuteAndAPassEndsThem)
{
    NoWork nothing;
    qint64 now = 1000000;
    ServiceOptions options;
    options.clock = [&] { return now; };
    Harness h(nothing, HttpLimits{}, false, options);
    // authenticate from 127.0.0.N: its second value, and how many password checks it cost.
    const auto login = [&](int from, const QString& user, const QString& password) {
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
    };
    // The Web Connector's address logs in once.
    EXPECT_EQ(login(1, kUser, kPassword), "none 1");

    // A guesser's address: checked, then held back for a second, then for two.
    EXPECT_EQ(login(2, kUser, "guess 1"), "nvu 1");
    EXPECT_EQ(login(2, kUser, "guess 2"), "nvu 0");
    now += 999;
    EXPECT_EQ(login(2, kUser, "guess 3"), "nvu 0");
    now += 1;
    EXPECT_EQ(login(2, kUser, "guess 4"), "nvu 1");
    now += 1999;
    // Held back, the right password is not even looked at.
    EXPECT_EQ(login(2, kUser, kPassword), "nvu 0");
    // The user's failures hold back another address, but not the one that logged in as him.
    EXPECT_EQ(login(3, kUser, kPassword), "nvu 0");
    EXPECT_EQ(login(1, kUser, kPassword), "none 0");
    now += 1;
    // Its back-off over, the right password passes (known already: no new check) and ends both.
    EXPECT_EQ(login(2, kUser, kPassword), "none 0");
    EXPECT_EQ(login(3, kUser, "guess 5"), "nvu 1");
    now += 1000;
    EXPECT_EQ(login(3, kUser, "guess 6"), "nvu 1");

    // An unknown name costs the check a wrong password costs, and is held back the same way.
    now += 60000;
    EXPECT_EQ(login(4, "nobody", kPassword), "nvu 1");
    EXPECT_EQ(login(4, "nobody", kPassword), "nvu 0");
    EXPECT_EQ(login(5, kUser, "guess 7"), "nvu 1");

    // A minute at the most, however many failures.
    for (int i = 0; i < 8; ++i) {
        now += 60000;
        EXPECT_EQ(login(6, QStringLiteral("guess%1").arg(i), "x"), "nvu 1");
    }
    now += 59999;
    EXPECT_EQ(login(6, "another", "x"), "nvu 0");
    now += 1;
    EXPECT_EQ(login(6, "another", "x"), "nvu 1");
}
