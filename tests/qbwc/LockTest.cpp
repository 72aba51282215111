// The one-service lock and a busy database. On SQLite the lock is the database file's, whatever
// path names it, so a second service through a symlink, a hard link, ".." or "/./" refuses to
// start. On PostgreSQL a connection lost on the service's side alone leaves its session holding
// the lock on the server; the service ends that session and the next update goes through. On
// SQLite another program's write lock held for a few seconds, taken as an update begins or while
// it runs, is waited out: the update ends normally and each invoice reaches QuickBooks once.
#include "QbwcFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qbwc_test;

namespace {

// A TCP proxy on 127.0.0.1 to a server on 127.0.0.1. cut() resets every connection on the
// client's side and keeps the server's side open, as a firewall or NAT that dropped its state
// leaves a connection: the client sees it gone, the server does not.
class OneSidedProxy {
public:
    explicit OneSidedProxy(quint16 target) : target_(target)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            ADD_FAILURE() << "the proxy cannot listen";
        port_ = ntohs(a.sin_port);
        loop_ = std::thread([this] { run(); });
    }
    ~OneSidedProxy()
    {
        stop_ = true;
        loop_.join();
        for (const auto& [client, server] : pairs_) {
            ::close(client);
            ::close(server);
        }
        for (int fd : orphans_)
            ::close(fd);
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    // Returns once every connection open now is cut.
    void cut()
    {
        cutAsked_ = true;
        while (cutAsked_)
            std::this_thread::yield();
    }

private:
    quint16 target_, port_ = 0;
    int listener_ = -1;
    std::vector<std::pair<int, int>> pairs_;   // client's side, server's side
    std::vector<int> orphans_;                 // server's sides of cut connections, kept open
    std::atomic<bool> stop_{false}, cutAsked_{false};
    std::thread loop_;

    int connectToServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(target_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void run()
    {
        while (!stop_) {
            if (cutAsked_) {
                for (const auto& [client, server] : pairs_) {
                    linger now{1, 0};
                    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                    ::close(client);
                    orphans_.push_back(server);
                }
                pairs_.clear();
                cutAsked_ = false;
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [client, server] : pairs_) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectToServer() : -1;
                if (server >= 0)
                    pairs_.emplace_back(client, server);
                else if (client >= 0)
                    ::close(client);
            }
            std::vector<size_t> ended;
            for (size_t i = 0; i < pairs_.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int from = side == 0 ? pairs_[i].first : pairs_[i].second;
                    const int to = side == 0 ? pairs_[i].second : pairs_[i].first;
                    char buffer[65536];
                    const ssize_t n = ::read(from, buffer, sizeof buffer);
                    bool ok = n > 0;
                    for (ssize_t done = 0; ok && done < n;) {
                        const ssize_t w = ::write(to, buffer + done, size_t(n - done));
                        ok = w > 0;
                        done += w;
                    }
                    if (!ok && (ended.empty() || ended.back() != i))
                        ended.push_back(i);
                }
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
                ::close(pairs_[*it].first);
                ::close(pairs_[*it].second);
                pairs_.erase(pairs_.begin() + std::ptrdiff_t(*it));
            }
        }
    }
};

// Another program's write lock on an SQLite file, held for holdMs on a thread and connection of
// its own, with a change written under it as a saving desktop writes one.
class WriteLock {
public:
    WriteLock(const db::ConnectionSpec& target, int holdMs)
    {
        thread_ = std::thread([this, target, holdMs] {
            db::Database other;
            QString error;
            if (!other.open(target, error)) {
                ADD_FAILURE() << error.toStdString();
                taken_ = true;
                return;
            }
            other.exec("BEGIN IMMEDIATE");
            other.exec("UPDATE Customer SET Name = Name");
            taken_ = true;
            QThread::msleep(ulong(holdMs));
            other.exec("COMMIT");
        });
        while (!taken_)
            std::this_thread::yield();
    }
    ~WriteLock() { thread_.join(); }

private:
    std::atomic<bool> taken_{false};
    std::thread thread_;
};

class LockTest : public QbwcFixture {
protected:
    // "" when the update ended normally having sent each invoice once, else what went wrong.
    QString sentOnce(const ConnectorRun& r, qint64 run, const QList<qint64>& invoices)
    {
        QStringList wrong;
        if (!r.error.isEmpty() || r.authenticated == "busy")
            wrong << "the update: " + r.authenticated + " " + r.error;
        if (results(run) != QStringList(invoices.size(), "Successful"))
            wrong << "the rows: " + results(run).join(", ");
        for (qint64 invoice : invoices)
            if (heldIds(invoice) != QStringList{qbidOf(invoice)})
                wrong << QStringLiteral("invoice %1 held as %2").arg(invoice).arg(heldIds(invoice).join(", "));
        return wrong.join("; ");
    }
};

} // namespace

TEST_F(LockTest, ASecondServiceThroughAnotherPathToTheSameFileRefusesToStart)
{
    if (t.isPostgres())
        GTEST_SKIP() << "the lock of an SQLite file";
    const QString file = t.target().database;
    const QFileInfo info(file);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(file, elsewhere.filePath("alias.db")));
    ASSERT_TRUE(QFile::link(info.absolutePath(), elsewhere.filePath("folder")));
    // A hard link: another name, in another folder, of the same file. SQLite names the write-ahead
    // log by the name it was given, so the link shows what the file holds once the log is in it.
    t.db().scalar("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("hard.db")).constData()), 0);
    const QString up = info.absolutePath() + "/../" + info.absoluteDir().dirName() + "/" + info.fileName();
    const QString dot = info.absolutePath() + "/./" + info.fileName();

    // The first service holds the queue in this process; each second one is a program of its own.
    std::unique_ptr<RunQueueSource> first = queueSource();
    QString why;
    ASSERT_TRUE(first->holdQueue(why)) << why.toStdString();
    QTemporaryDir folder;
    const QString program = QFileInfo(QStringLiteral(FERROW_ADMIN_TOOL)).dir().filePath("ferrow-qbwc");
    const auto second = [&](const QString& path) {
        QFile config(folder.filePath("config.txt"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(("a,b,\"Driver=SQLite;Database=" + path + "\",d,docs\n").toUtf8());
        config.close();
        QFile settings(folder.filePath("qbwc.txt"));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        // A port free just now.
        quint16 port = 0;
        {
            QTcpServer probe;
            EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        settings.write(QStringLiteral("Address=127.0.0.1\nPort=%1\nUserName=books\nPasswordHash=%2\n")
                           .arg(port)
                           .arg(passwordHash())
                           .toUtf8());
        settings.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", folder.path());
        p.setProcessEnvironment(env);
        p.start(program, {"--config", settings.fileName()});
        EXPECT_TRUE(p.waitForStarted(30000));
        QByteArray said;
        while (!said.contains("listening") && p.state() == QProcess::Running && p.waitForReadyRead(30000))
            said += p.readAllStandardOutput();
        if (p.state() == QProcess::Running) {
            p.terminate();
            p.waitForFinished(30000);
            return QStringLiteral("served");
        }
        return QString::fromUtf8(p.readAllStandardError()).trimmed();
    };
    for (const QString& path : {elsewhere.filePath("alias.db"), elsewhere.filePath("folder/") + info.fileName(),
                                dir.filePath("hard.db"), up, dot}) {
        SCOPED_TRACE(path.toStdString());
        const QString said = second(path);
        EXPECT_TRUE(said.contains("Another Web Connector service carries out the queued runs of this database"))
            << said.toStdString();
        // Named by its real path, not the way round that led to it.
        EXPECT_TRUE(said.contains("(it holds " + QFileInfo(path).canonicalFilePath() + ")")) << said.toStdString();
    }
    // So does one in this process.
    const std::unique_ptr<db::Database> viaLink = std::make_unique<db::Database>();
    db::ConnectionSpec linked = t.target();
    linked.database = dir.filePath("hard.db");
    QString error;
    ASSERT_TRUE(viaLink->open(linked, error)) << error.toStdString();
    EXPECT_EQ(data::SyncQueueHold::take(*viaLink, why), nullptr);

    // Once the first has stopped, a service through the hard link serves.
    first.reset();
    EXPECT_EQ(second(dir.filePath("hard.db")), "served");
    EXPECT_NE(data::SyncQueueHold::take(*viaLink, why), nullptr);
}

TEST_F(LockTest, AnUpdateAfterAOneSidedCutOfTheServiceConnectionGoesThrough)
{
    if (!testing_support::testingPostgres())
        GTEST_SKIP() << "a connection to a PostgreSQL server";
    testing_support::OwnPostgresServer server(QStringLiteral("ferrow-qbwc-cut"));
    db::Database own;
    const std::optional<db::ConnectionSpec> found = databaseOn(server, own);
    ASSERT_TRUE(found);
    const db::ConnectionSpec& target = *found;
    QString error;

    // The service's own connection goes through the proxy, opened as ferrow-qbwc opens it.
    OneSidedProxy proxy(quint16(target.port));
    db::ConnectionSpec viaProxy = target;
    viaProxy.port = proxy.port();
    db::Database service;
    service.setSessionSql(RunQueueSource::serviceSessionSql(target.driver));
    ASSERT_TRUE(service.open(viaProxy, error)) << error.toStdString();
    service.setRetryAfterReconnect(true);
    // Its session gives up a dead peer in about a minute.
    EXPECT_EQ(service.scalar("SELECT current_setting('tcp_keepalives_idle')").toString(), "30");
    RunQueueSource source(service, RunQueueSource::connectionTo(target), accountingEngines());
    ASSERT_TRUE(source.holdQueue(error)) << error.toStdString();
    Harness h(source);
    EXPECT_EQ(update(connector(h.url())).authenticated, "none");
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 run = queueSend({a});

    proxy.cut();
    // The server still has the session, and with it the lock.
    EXPECT_EQ(own.scalar("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted").toInt(), 1);
    EXPECT_EQ(sentOnce(update(connector(h.url())), run, {a}), "");
    EXPECT_EQ(service.reconnectCount(), 1);
    database = nullptr;
}

TEST_F(LockTest, AWriteLockOfAFewSecondsIsWaitedOutAndEachInvoiceIsSentOnce)
{
    if (t.isPostgres())
        GTEST_SKIP() << "SQLite's write lock";
    std::unique_ptr<RunQueueSource> source = queueSource();
    Harness h(*source);
    struct Moment {
        const char* name;
        const char* request;   // taken just before QuickBooks gets the first request holding this; null: before authenticate
    };
    const Moment moments[] = {{"as the update begins", nullptr}, {"while QuickBooks adds an invoice", "<InvoiceAddRq"}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        const qint64 a = addInvoice(QStringLiteral("Harbor Line %1").arg(m.name), 100);
        const qint64 b = addInvoice(QStringLiteral("Zephyr %1").arg(m.name), 200);
        const qint64 run = queueSend({a, b});
        std::unique_ptr<WriteLock> lock;
        if (!m.request)
            lock = std::make_unique<WriteLock>(t.target(), 3000);
        const ConnectorRun r = update(connector(h.url()), [&](const QString& path) -> std::shared_ptr<ferrow::qb::Transport> {
            auto relay = std::make_shared<Relay>(running(path));
            relay->before = [&](const QString& rq) {
                if (m.request && !lock && rq.contains(m.request))
                    lock = std::make_unique<WriteLock>(t.target(), 3000);
            };
            return relay;
        });
        EXPECT_TRUE(lock) << "the lock was taken";
        lock.reset();
        EXPECT_EQ(sentOnce(r, run, {a, b}), "");
    }
}
