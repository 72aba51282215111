// The service's connection table under a flood from other addresses: connections held open
// idle or trickling a body and re-opened whenever cut, or calls made in a loop from more
// addresses than the table holds, on fresh TLS connections or on connections kept busy.
// Meanwhile the Web Connector logs in again and again from an address of its own; the test
// counts how many of its logins are answered.
#include "QbwcFixture.h"

#include <atomic>
#include <optional>
#include <thread>

using namespace qbwc_test;

namespace {

QString loopback(int n)
{
    return QStringLiteral("127.0.0.%1").arg(n);
}

// What other addresses do, on threads of their own, until told to stop; `ready` counts what
// shows it under way.
using Flood = std::function<void(quint16 port, const std::atomic<bool>& stop, std::atomic<int>& ready)>;

// 8 addresses × 4 connections, re-opened whenever the service cuts one; each opened with
// `opening` sent and then kept up by `keep` (nothing, or a byte more of a body).
Flood holders(QByteArray opening, QByteArray keep)
{
    return [opening, keep](quint16 port, const std::atomic<bool>& stop, std::atomic<int>& ready) {
        std::vector<std::unique_ptr<QSslSocket>> held(32);
        bool full = false;
        while (!stop) {
            int open = 0;
            for (size_t i = 0; i < held.size() && !stop; ++i) {
                std::unique_ptr<QSslSocket>& s = held[i];
                if (!s || s->state() != QAbstractSocket::ConnectedState) {
                    s = tlsFrom(loopback(10 + int(i) / 4), port, opening, 3000);
                    continue;
                }
                ++open;
                if (!keep.isEmpty()) {
                    s->write(keep);
                    s->flush();
                }
                // Lets the socket see a cut.
                s->waitForReadyRead(5);
            }
            // The table was full once before the Web Connector began.
            if (!full && open == int(held.size())) {
                full = true;
                ++ready;
            }
        }
    };
}

// Addresses each calling serverVersion in a loop, on a fresh connection each time or on one
// kept open (and opened again when cut).
Flood calls(int addresses, bool fresh, std::shared_ptr<std::atomic<int>> answered)
{
    return [=](quint16 port, const std::atomic<bool>& stop, std::atomic<int>& ready) {
        std::vector<std::thread> hosts;
        for (int n = 0; n < addresses; ++n)
            hosts.emplace_back([&, n] {
                const QUrl url(QStringLiteral("https://127.0.0.1:%1/qbwc").arg(port));
                bool counted = false;
                std::optional<HttpClient> client;
                while (!stop) {
                    if (fresh || !client) {
                        client.emplace(url, throwawayCertificate().trusted, 3000);
                        client->bindTo(QHostAddress(loopback(10 + n)));
                    }
                    const HttpClient::Reply r =
                        client->post((soap::kServiceNs + "serverVersion").toUtf8(), soap::call("serverVersion", {}));
                    if (r.status == 200) {
                        ++*answered;
                        if (!std::exchange(counted, true))
                            ++ready;
                    }
                }
            });
        for (std::thread& t : hosts)
            t.join();
    };
}

class FloodTest : public QbwcFixture {
protected:
    std::unique_ptr<RunQueueSource> source = queueSource();

    // The Web Connector's logins from 127.0.0.2, each on a fresh connection, while the flood
    // goes on: how many were answered as a login with nothing to do is.
    int loginsAnsweredDuring(Harness& h, const Flood& flood, int floodReady, int logins)
    {
        const quint16 port = h.server().port();
        return whileServing([&] {
            std::atomic<bool> stop{false};
            std::atomic<int> ready{0};
            std::thread others([&] { flood(port, stop, ready); });
            // The flood is under way first; bounded, as its hosts may never all get in.
            for (int i = 0; i < 2000 && ready < floodReady; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_GE(ready.load(), floodReady) << "the flood did not get going";
            int answered = 0;
            for (int i = 0; i < logins; ++i) {
                HttpClient client(h.url(), throwawayCertificate().trusted, 10000);
                client.bindTo(QHostAddress(loopback(2)));
                const HttpClient::Reply r = client.post(
                    (soap::kServiceNs + "authenticate").toUtf8(),
                    soap::call("authenticate", {{"strUserName", kUser}, {"strPassword", kPassword}}));
                const auto answer = soap::readAnswer(r.body, "authenticate");
                const QStringList* values = std::get_if<QStringList>(&answer);
                if (values && values->value(1) == "none")
                    ++answered;
            }
            stop = true;
            others.join();
            return answered;
        });
    }
};

} // namespace

TEST_F(FloodTest, TheWebConnectorIsAnsweredWhateverOtherAddressesDo)
{
    const auto floodAnswered = std::make_shared<std::atomic<int>>(0);
    const QByteArray head = "POST /qbwc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n";
    // Connections kept busy give way after a while too; a second here rather than half a minute.
    HttpLimits busy;
    busy.busyGiveWayAfterMs = 1000;
    struct Pattern {
        const char* name;
        Flood flood;
        int floodReady;   // what the flood reports before the Web Connector begins
        int atLeast;      // of 10 logins answered
        HttpLimits limits = {};
    };
    const QList<Pattern> patterns = {
        {"8 addresses x 4 idle connections", holders({}, {}), 1, 9},
        {"8 addresses x 4 bodies trickling", holders(head, "x"), 1, 9},
        // The Web Connector takes its turn among the 40 and gets in; it is slower meanwhile.
        {"40 addresses calling on fresh connections", calls(40, true, floodAnswered), 40, 8},
        {"32 addresses calling on connections kept open", calls(32, false, floodAnswered), 32, 9, busy},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        Harness h(*source, p.limits);
        EXPECT_GE(loginsAnsweredDuring(h, p.flood, p.floodReady, 10), p.atLeast);
    }
    // The flood's own calls went on being answered too.
    EXPECT_GT(floodAnswered->load(), 40);
}
