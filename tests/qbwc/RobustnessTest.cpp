// The service as a firm's network treats it: a port scan's aborted handshakes, handshakes that
// never finish, a message of 100,000 attributes, slow bodies from one address, a password
// guesser; after each (or while it goes on) the Web Connector's update goes through and the
// invoice reaches the company file once. A session whose add is on its way to QuickBooks keeps
// its run against a second Web Connector; a second service on the same database serves nothing;
// a connection to the database lost at the ID store puts the run back, and a database restarted
// between two updates costs the next one nothing.
#include "QbwcFixture.h"

#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qbwc_test;

namespace {

QString loopback(int n)
{
    return QStringLiteral("127.0.0.%1").arg(n);
}

// A TCP connection to the service from another loopback address, made without TLS: as a port
// scanner or a client that never starts its handshake makes it.
class RawConnection {
public:
    RawConnection(const QString& from, quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            ADD_FAILURE() << "no connection from " << from.toStdString();
    }
    ~RawConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Torn down at once (a reset), as a scanner leaves it.
    void abort()
    {
        linger now{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

QByteArray post(const QByteArray& body, qsizetype length = -1)
{
    return "POST /qbwc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(length < 0 ? body.size() : length) + "\r\n\r\n" + body;
}

// authenticate from another loopback address: its second value.
QString login(const QUrl& url, const QString& from, const QString& user, const QString& password)
{
    return whileServing([&] {
        HttpClient client(url, throwawayCertificate().trusted, 10000);
        client.bindTo(QHostAddress(from));
        const HttpClient::Reply reply = client.post((soap::kServiceNs + "authenticate").toUtf8(),
                                                    soap::call("authenticate", {{"strUserName", user}, {"strPassword", password}}));
        const auto answer = soap::readAnswer(reply.body, "authenticate");
        if (const soap::Fault* f = std::get_if<soap::Fault>(&answer))
            return QStringLiteral("fault: ") + f->text;
        return std::get<QStringList>(answer).value(1);
    });
}

class RobustnessTest : public QbwcFixture {
protected:
    QStringList logged;
    std::unique_ptr<RunQueueSource> source;
    std::unique_ptr<Harness> h;
    std::shared_ptr<QStringList> requests;   // what the last relayed update asked of QuickBooks

    void SetUp() override
    {
        serve(queueSource());
        // The Web Connector has updated before: its address has logged in.
        ASSERT_EQ(update(fromWebConnector()).authenticated, "none");
    }

    void serve(std::unique_ptr<RunQueueSource> s, ServiceOptions options = {})
    {
        h.reset();
        source = std::move(s);
        options.log = [this](const QString& line) { logged << line; };
        h = std::make_unique<Harness>(*source, HttpLimits{}, false, options);
    }

    ConnectorOptions fromWebConnector()
    {
        ConnectorOptions o = connector(h->url());
        o.localAddress = QHostAddress(loopback(1));
        return o;
    }

    // QuickBooks, keeping the requests it is asked.
    QuickBooks relayed(std::function<void(const QString&)> before = {})
    {
        return [this, before](const QString& path) {
            auto qb = std::make_shared<Relay>(running(path));
            qb->before = before;
            requests = qb->requests;
            return qb;
        };
    }

    // Each invoice of the run reached the company file once, as one add, and holds its ID.
    void expectSentOnce(qint64 run, const QString& result = "Successful")
    {
        for (const data::SyncRunRow& r : data::syncRunRows(run, d())) {
            SCOPED_TRACE(r.invoiceId);
            EXPECT_EQ(r.result, result);
            EXPECT_EQ(heldIds(r.invoiceId), QStringList{qbidOf(r.invoiceId)});
        }
        ASSERT_TRUE(requests);
        EXPECT_FALSE(requests->join("").contains("TxnDelRq"));
    }
};

} // namespace

TEST_F(RobustnessTest, EachPatternIsFollowedByAnUpdateThatGoesThrough)
{
    // Starts on the Web Connector's thread just before its update; what it returns runs after
    // the update, so what it holds open stays open meanwhile.
    using Attack = std::function<std::function<void()>(quint16 port)>;
    struct Pattern {
        const char* name;
        Attack attack;
    };
    const QList<Pattern> patterns = {
        {"40 handshakes aborted, as a port scan leaves them",
         [](quint16 port) {
             std::vector<std::unique_ptr<RawConnection>> scan;
             for (int i = 0; i < 40; ++i)
                 scan.push_back(std::make_unique<RawConnection>(loopback(10 + i), port));
             // Time for the service to take them in, as it would take a scanner's; then each
             // is torn down before its handshake.
             QThread::msleep(1000);
             for (auto& c : scan)
                 c->abort();
             return [] {};
         }},
        {"40 handshakes that never finish, from 40 addresses",
         [](quint16 port) {
             auto silent = std::make_shared<std::vector<std::unique_ptr<RawConnection>>>();
             for (int i = 0; i < 40; ++i)
                 silent->push_back(std::make_unique<RawConnection>(loopback(60 + i), port));
             return [silent] { silent->clear(); };
         }},
        {"32 bodies trickling from one address",
         [](quint16 port) {
             auto slow = std::make_shared<std::vector<std::unique_ptr<QSslSocket>>>();
             for (int i = 0; i < 32; ++i)
                 if (auto s = tlsFrom(loopback(2), port, post("<soap", 100000)))
                     slow->push_back(std::move(s));
             EXPECT_LE(slow->size(), 4u) << "one address holds a few connections at most";
             return [slow] { slow->clear(); };
         }},
        {"a message of 100,000 attributes",
         [](quint16 port) {
             QByteArray attributes;
             for (int i = 0; i < 100000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=\"\"";
             const QByteArray body = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                                     "<authenticate xmlns=\"http://developer.intuit.com/\"" +
                                     attributes + "/></s:Body></s:Envelope>";
             std::shared_ptr<QSslSocket> s = tlsFrom(loopback(3), port, post(body));
             // Its answer is read after the update, which did not wait for it.
             return [s] {
                 ASSERT_TRUE(s);
                 QByteArray answer;
                 while (!answer.contains("</soap:Envelope>") && s->waitForReadyRead(30000))
                     answer += s->readAll();
                 EXPECT_TRUE(answer.startsWith("HTTP/1.1 500")) << answer.left(200).toStdString();
                 EXPECT_TRUE(answer.contains("more than 64 attributes")) << answer.toStdString();
             };
         }},
        {"100 wrong passwords",
         [this](quint16) {
             for (int i = 0; i < 100; ++i) {
                 HttpClient guesser(h->url(), throwawayCertificate().trusted, 10000);
                 guesser.bindTo(QHostAddress(loopback(4)));
                 const QString name = i % 2 ? kUser : QStringLiteral("guess%1").arg(i);
                 const HttpClient::Reply r = guesser.post(
                     (soap::kServiceNs + "authenticate").toUtf8(),
                     soap::call("authenticate", {{"strUserName", name}, {"strPassword", QStringLiteral("Secret-%1").arg(i)}}));
                 // Refused when checked, else held back and told to come back later.
                 EXPECT_TRUE(r.body.contains("<string>nvu</string>") || r.body.contains("<string>busy</string>"))
                     << r.body.toStdString();
             }
             return [] {};
         }},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        const int checksBefore = h->service().passwordChecks();
        const qint64 invoice = addInvoice(QStringLiteral("Carrier %1").arg(p.name), 100);
        const qint64 run = queueSend({invoice});
        ferrow::qb::CompanyFile(companyPath).addItems({"Contract"});
        ConnectorOptions o = fromWebConnector();
        const quint16 port = h->server().port();
        const ConnectorRun r = whileServing([&] {
            const std::function<void()> after = p.attack(port);
            o.company = relayed()(companyPath);
            ConnectorRun done = runWebConnector(o);
            o.company.reset();
            after();
            return done;
        });
        EXPECT_EQ(r.error, "");
        expectSentOnce(run);
        // A guesser is held back unchecked: a few of the hundred cost the password's check.
        EXPECT_LE(h->service().passwordChecks() - checksBefore, 12);
    }
    EXPECT_TRUE(logged.join("\n").contains("login of \"books\" from 127.0.0.4 held back"));
}

TEST_F(RobustnessTest, ASessionWhoseAddIsOnItsWayKeepsItsRun)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 b = addInvoice("Zephyr Haulage", 200);
    const qint64 run = queueSend({a, b});
    ConnectorRun second;
    bool heldBack = false;
    const ConnectorRun first = update(fromWebConnector(), relayed([&](const QString& rq) {
        if (heldBack || !rq.contains("<InvoiceAddRq"))
            return;
        heldBack = true;
        // QuickBooks holds the first add back while a second Web Connector updates.
        ConnectorOptions other = connector(h->url());
        other.localAddress = QHostAddress(loopback(5));
        other.company = running(companyPath);
        second = runWebConnector(other);
    }));
    ASSERT_TRUE(heldBack);
    EXPECT_EQ(second.error, "");
    EXPECT_EQ(second.authenticated, "busy");
    EXPECT_EQ(second.requests, 0);
    EXPECT_EQ(first.error, "");
    EXPECT_TRUE(first.closed);
    expectSentOnce(run);
    EXPECT_EQ(held().size(), 2);
    EXPECT_TRUE(logged.join("\n").contains("from 127.0.0.5: told to come back later")) << logged.join("\n").toStdString();

    // Once the answer has come the run is the session's no more: the next update finds nothing.
    EXPECT_EQ(update(fromWebConnector()).authenticated, "none");
}

TEST_F(RobustnessTest, ASecondServiceOnTheSameDatabaseServesNothing)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 b = addInvoice("Zephyr Haulage", 200);
    const qint64 run = queueSend({a, b});

    const std::unique_ptr<db::Database> otherConnection = t.openSecond();
    RunQueueSource other(*otherConnection, [this] { return t.openSecond(); }, accountingEngines());
    QString why;
    EXPECT_FALSE(other.holdQueue(why));
    EXPECT_TRUE(why.contains("Another Web Connector service carries out the queued runs of this database"))
        << why.toStdString();
    Harness second(other);

    // A Web Connector for each, the second updating while the first one's add is on its way:
    // the second service says why it serves nothing, the first sends each invoice once.
    ConnectorRun refused;
    bool overlapped = false;
    const ConnectorRun done = update(fromWebConnector(), relayed([&](const QString& rq) {
        if (overlapped || !rq.contains("<InvoiceAddRq"))
            return;
        overlapped = true;
        ConnectorOptions o = connector(second.url());
        o.company = running(companyPath);
        refused = runWebConnector(o);
    }));
    ASSERT_TRUE(overlapped);
    EXPECT_TRUE(refused.error.contains("only one may")) << refused.error.toStdString();
    EXPECT_EQ(refused.requests, 0);
    EXPECT_EQ(done.error, "");
    expectSentOnce(run);
    EXPECT_EQ(data::syncRun(run, d())->status, data::SyncRunStatus::Finished);
}

TEST_F(RobustnessTest, ASecondServiceProgramSaysWhyAndStops)
{
    if (t.isPostgres())
        GTEST_SKIP() << "the program reaches the test's PostgreSQL schema only through its search path";
    h.reset();
    source.reset();
    QTemporaryDir folder;
    QFile config(folder.filePath("config.txt"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(("a,b,\"" + t.connectionString() + "\",d,docs\n").toUtf8());
    config.close();
    // A port free just now, for the first program to listen on.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const QString settings = folder.filePath("qbwc.txt");
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("Address=127.0.0.1\nPort=%1\nUserName=books\nPasswordHash=%2\n").arg(port).arg(passwordHash()).toUtf8());
    file.close();

    const QString program = QFileInfo(QStringLiteral(FERROW_ADMIN_TOOL)).dir().filePath("ferrow-qbwc");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder.path());
    const auto start = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.start(program, {"--config", settings});
        EXPECT_TRUE(p.waitForStarted(30000)) << p.errorString().toStdString();
    };
    QProcess first;
    start(first);
    QByteArray said;
    while (!said.contains("listening") && first.waitForReadyRead(30000))
        said += first.readAllStandardOutput();
    ASSERT_TRUE(said.contains("listening")) << said.toStdString() << first.readAllStandardError().toStdString();

    // It serves (plain HTTP on a loopback address), and its console says so, line by line.
    ConnectorOptions o = connector(QUrl(QStringLiteral("http://127.0.0.1:%1/qbwc").arg(port)));
    EXPECT_EQ(update(o).authenticated, "none");
    // Partly read already, while the update's event loop ran.
    said += first.readAllStandardOutput();
    while (!said.contains("nothing to do") && first.waitForReadyRead(30000))
        said += first.readAllStandardOutput();
    EXPECT_TRUE(QString::fromUtf8(said).contains(
        QRegularExpression("\\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d ferrow-qbwc: update by \"books\" from "
                           "127\\.0\\.0\\.1: nothing to do\\n")))
        << said.toStdString();

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString complaint = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(complaint.contains("Another Web Connector service carries out the queued runs of this database"))
        << complaint.toStdString();

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(first.readAllStandardOutput().contains("stopped"));
}

TEST_F(RobustnessTest, AConnectionLostAtTheIdStorePutsTheRunBack)
{
    if (!t.isPostgres())
        GTEST_SKIP() << "an SQLite file has no connection to lose";
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 run = queueSend({a});
    // The run's own connection, whose server process ends while QuickBooks carries out the
    // add, as when the server restarts meanwhile.
    std::atomic<int> runConnection{0};
    serve(std::make_unique<RunQueueSource>(d(),
                                           [&] {
                                               auto c = t.openSecond();
                                               runConnection = c->scalar("SELECT pg_backend_pid()").toInt();
                                               return c;
                                           },
                                           accountingEngines()));
    const ConnectorRun cut = update(fromWebConnector(), relayed([&](const QString& rq) {
        if (!rq.contains("<InvoiceAddRq"))
            return;
        const std::unique_ptr<db::Database> admin = t.openSecond();
        admin->scalar("SELECT pg_terminate_backend(?)", {runConnection.load()});
        for (int i = 0; i < 1000 && admin->scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?",
                                                  {runConnection.load()}).toInt() > 0;
             ++i)
            QThread::msleep(10);
    }));
    EXPECT_TRUE(cut.error.contains("connection to the database was lost")) << cut.error.toStdString();
    const std::optional<data::SyncRun> waiting = data::syncRun(run, d());
    EXPECT_EQ(waiting->status, data::SyncRunStatus::Queued);
    const QString said = data::syncRunRows(run, d()).value(0).result;
    EXPECT_TRUE(said.contains("could not be stored") && said.contains("tried again")) << said.toStdString();

    const ConnectorRun resumed = update(fromWebConnector(), relayed());
    EXPECT_EQ(resumed.error, "");
    EXPECT_EQ(results(run), QStringList{"Already in QuickBooks"});
    EXPECT_EQ(heldIds(a), QStringList{qbidOf(a)});
    EXPECT_EQ(data::syncRun(run, d())->status, data::SyncRunStatus::Finished);
}

TEST_F(RobustnessTest, TheLogHasALinePerUpdateAndRefusedLoginAndNoSecret)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    queueSend({a});
    const ConnectorRun sent = update(fromWebConnector());
    ASSERT_EQ(sent.error, "");
    EXPECT_EQ(update(fromWebConnector()).authenticated, "none");
    EXPECT_EQ(login(h->url(), loopback(6), "Books\nforged line", "Wrong one"), "nvu");
    EXPECT_EQ(login(h->url(), loopback(6), kUser, kPassword), "busy");

    ASSERT_GE(logged.size(), 5) << logged.join("\n").toStdString();
    const QStringList lines = logged.mid(logged.size() - 4);
    EXPECT_TRUE(lines[0].contains(QRegularExpression("^update by \"books\" from 127\\.0\\.0\\.1: \\d+ requests; run \\d+ "
                                                     "\\(Send\\) finished; closed by the Web Connector$")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "update by \"books\" from 127.0.0.1: nothing to do");
    EXPECT_EQ(lines[2], "login refused for \"Books?forged line\" from 127.0.0.6: wrong user name or password");
    EXPECT_TRUE(lines[3].startsWith("login of \"books\" from 127.0.0.6 held back: logins from this address failed before"))
        << lines[3].toStdString();
    // No password and no ticket, ever.
    QStringList tickets;
    for (const QString& call : sent.log)
        if (call.startsWith("authenticate("))
            tickets << call.section("-> ", 1).section(", ", 0, 0);
    ASSERT_FALSE(tickets.isEmpty());
    for (const QString& line : logged) {
        EXPECT_FALSE(line.contains(kPassword) || line.contains("Wrong one")) << line.toStdString();
        for (const QString& ticket : tickets)
            EXPECT_FALSE(line.contains(ticket)) << line.toStdString();
    }
}

TEST_F(QbwcFixture, AnUpdateAfterTheDatabaseRestartedGoesThrough)
{
    if (!testing_support::testingPostgres())
        GTEST_SKIP() << "a server restart only happens on PostgreSQL";
    testing_support::OwnPostgresServer server(QStringLiteral("ferrow-qbwc-restart"));
    db::Database own;
    const std::optional<db::ConnectionSpec> target = databaseOn(server, own);
    ASSERT_TRUE(target);
    // As ferrow-qbwc opens it.
    own.setRetryAfterReconnect(true);

    RunQueueSource source(own, RunQueueSource::connectionTo(*target), accountingEngines());
    Harness h(source);
    EXPECT_EQ(update(connector(h.url())).authenticated, "none");
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 run = queueSend({a});

    ASSERT_TRUE(server.restart());
    const ConnectorRun after = update(connector(h.url()));
    EXPECT_EQ(after.error, "");
    EXPECT_EQ(results(run), QStringList{"Successful"});
    EXPECT_EQ(heldIds(a), QStringList{qbidOf(a)});

    // A database that stays away is told in the Web Connector's words, not the desktop's.
    ASSERT_TRUE(server.stop());
    const ConnectorRun away = update(connector(h.url()));
    EXPECT_TRUE(away.error.contains("The service cannot reach Ferrow's database just now")) << away.error.toStdString();
    EXPECT_FALSE(away.error.contains("do it again")) << away.error.toStdString();
    database = nullptr;
}
