// How the Web Connector service behaves for the time it adds: authenticate with nothing to do
// (each call on a new HTTPS connection, as the Web Connector's regular update makes it), the CPU
// the service takes while it waits, and a send of N invoices carried through the loopback Web
// Connector beside the same send made straight to a company file. The two sends take turns
// (which goes first alternates), after a warm-up turn of each; the bounds are on what the Web
// Connector's path adds, not on a ratio to the company file (which answers in a millisecond
// where QuickBooks takes far longer): the wall time added per request (the median of the turns)
// at most 2 ms, and the CPU of the service's thread (HTTP, TLS, SOAP and the run's engine, which
// runs there) at most 2 ms a request, from getrusage, which other load does not inflate. Both
// are absolute, as nothing native compares, and at least twice the slowest run measured.
//
//   bench_qbwc                        a new SQLite database in a temporary folder
//   bench_qbwc --db "Driver=...;..."  that database (initialised; the invoices are added to it)
//   bench_qbwc --invoices N           N invoices a send (default 200)
//   bench_qbwc --turns N              N timed turns of each send (default 7, at least 7)
//   bench_qbwc --port P               the service listens on 127.0.0.1 port P (default: a free one)
#include "accounting/QbCompanyFile.h"
#include "data/QBSyncQueue.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "qbwc/AccountingRuns.h"
#include "qbwc/Connector.h"
#include "qbwc/Http.h"
#include "qbwc/RunQueueSource.h"
#include "qbwc/Service.h"
#include "qbwc/Settings.h"
#include "qbwc/Soap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <thread>

using namespace ferrow::qbwc;

namespace {

// What the Web Connector's path may add to a request of a send: wall time and the service's CPU.
constexpr double kAddedMs = 2.0;
constexpr double kCpuMs = 2.0;

const QString kUser = QStringLiteral("books");
const QString kPassword = QStringLiteral("bench password");


// The CPU time of the process, or of the calling thread alone.
double cpuMs(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

QList<qint64> addInvoices(db::Database& d, int count)
{
    QList<qint64> ids;
    db::Transaction tx(d, db::Access::LongChange);   // as many invoices as asked for
    QList<qint64> clients;
    for (int c = 0; c < 20; ++c)
        clients << db::insertRecord(d, "Customer", {{"Name", QStringLiteral("Bench Carrier %1 %2").arg(c).arg(QDateTime::currentMSecsSinceEpoch())},
                                                    {"InActive", 0}});
    for (int i = 0; i < count; ++i) {
        const qint64 id = db::insertRecord(
            d, "Invoice",
            {{"CustomerID", clients[i % clients.size()]}, {"InvoiceDate", QDate(2024, 3, 28)},
             {"DueDate", QDate(2024, 4, 27)}, {"Subtotal", 300.0}, {"Tax", 0.0}, {"Total", 300.0}, {"Paid", 0.0}});
        for (int row = 1; row <= 3; ++row)
            db::insertRecord(d, "InvoiceItems",
                             {{"InvoiceID", id}, {"Row", row}, {"ItemType", QString("Contract")},
                              {"Description", QStringLiteral("Monthly service %1").arg(row)}, {"Qty", 1.0},
                              {"PriceEach", 100.0}, {"PriceExt", 100.0}});
        ids << id;
    }
    tx.commit();
    return ids;
}

qint64 queue(db::Database& d, const QList<qint64>& invoices)
{
    QList<data::SyncRunRowInput> rows;
    for (qint64 id : invoices)
        rows.append({id, QString()});
    return data::queueSyncRun(data::SyncRunKind::Send, rows, "bench", QDateTime::currentDateTime(), d);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString connection;
    int invoices = 200, turns = 7;
    quint16 port = 0;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); i += 2) {
        const QString value = args.value(i + 1);
        if (args[i] == "--db" && i + 1 < args.size()) {
            connection = value;
        } else if (args[i] == "--invoices" && value.toInt() > 0) {
            invoices = value.toInt();
        } else if (args[i] == "--turns" && value.toInt() >= 7) {
            turns = value.toInt();
        } else if (args[i] == "--port" && value.toUInt() > 0 && value.toUInt() < 65536) {
            port = quint16(value.toUInt());
        } else {
            std::fprintf(stderr, "usage: bench_qbwc [--db CONNECTION] [--invoices N] [--turns N (7 or more)] "
                                 "[--port P]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    QString error;
    db::ConnectionSpec target;
    if (connection.isEmpty())
        connection = "Driver=SQLite;Database=" + dir.filePath("bench.db");
    if (!db::parseConnectionString(connection, target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    db::Database database;
    if (!database.open(target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    db::schema::createOrUpgrade(database);
    database.requireSchemaVersion(db::schema::kSchemaVersion);   // as the service's connection does

    // A throwaway certificate, as a LAN installation would make one.
    ServiceSettings tlsFiles;
    tlsFiles.certificateFile = dir.filePath("cert.pem");
    tlsFiles.keyFile = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", tlsFiles.keyFile, "-out",
                              tlsFiles.certificateFile});
    QSslConfiguration tls;
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0 || !loadTls(tlsFiles, tls, error)) {
        std::fprintf(stderr, "No certificate: %s\n", qPrintable(error + openssl.readAllStandardError()));
        return 2;
    }
    const QList<QSslCertificate> trusted = QSslCertificate::fromPath(tlsFiles.certificateFile, QSsl::Pem);

    RunQueueSource source(database, RunQueueSource::connectionTo(target), accountingEngines());
    WebConnectorService service({kUser, db::hashPassword(kPassword)}, source);
    HttpServer server([&](const HttpRequest& r, const HttpServer::Reply& reply) { service.handle(r, reply); }, {},
                      &WebConnectorService::refusal);
    if (!source.holdQueue(error) || !server.listen(QHostAddress::LocalHost, port, &tls, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/qbwc").arg(server.port()));
    bool failed = false;
    std::printf("Web Connector service on %s, %s\n\n", qPrintable(url.toString()), qPrintable(db::describe(target)));

    // authenticate with nothing to do, each on a new connection (handshake included).
    auto authenticate = [&] {
        return whileServing([&] {
            HttpClient client(url, trusted, 10000);
            QElapsedTimer t;
            t.start();
            const HttpClient::Reply r = client.post(
                (soap::kServiceNs + "authenticate").toUtf8(),
                soap::call("authenticate", {{"strUserName", kUser}, {"strPassword", kPassword}}));
            const double ms = t.nsecsElapsed() / 1e6;
            return r.body.contains("<string>none</string>") ? ms : -1.0;
        });
    };
    const double firstMs = authenticate();
    QList<double> times;
    for (int i = 0; i < 30; ++i)
        times << authenticate();
    const double typical = median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    const bool authOk = firstMs >= 0 && worst >= 0 && typical <= 50;
    failed |= !authOk;
    std::printf("authenticate, nothing to do (new HTTPS connection each)\n");
    std::printf("  first after start (Argon2id check): %7.1f ms\n", firstMs);
    std::printf("  median of 30 / slowest:             %7.1f / %.1f ms   bound: median 50 ms  %s\n\n", typical, worst,
                authOk ? "ok" : "OUTSIDE");

    // The service waiting: no timer runs, so it takes no CPU.
    const double before = cpuMs();
    QEventLoop idle;
    QTimer::singleShot(2000, &idle, &QEventLoop::quit);
    idle.exec();
    const double idleMs = cpuMs() - before;
    const bool idleOk = idleMs <= 10;
    failed |= !idleOk;
    std::printf("idle for 2 s: %.1f ms of CPU   bound: 10 ms  %s\n\n", idleMs, idleOk ? "ok" : "OUTSIDE");

    // N invoices straight to a company file and through the loopback Web Connector, in turn, so
    // both meet the same load of a shared machine (a company file's commits wait for the disk).
    std::printf("sending %d invoices of 3 lines, 20 customers; %d turns of each after a warm-up, which goes first "
                "alternating\n",
                invoices, turns);
    int files = 0;
    bool allSent = true;
    QString runError;
    const auto straight = [&] {
        const qint64 run = queue(database, addInvoices(database, invoices));
        auto company = std::make_shared<ferrow::qb::CompanyFile>(dir.filePath(QStringLiteral("company-%1.db").arg(++files)));
        company->addItems({"Contract"});
        QElapsedTimer t;
        t.start();
        AccountingRun(data::SyncRunKind::Send).execute(database, *data::syncRun(run, database), company);
        const double ms = t.nsecsElapsed() / 1e6;
        data::finishSyncRun(run, QString(), QDateTime::currentDateTime(), database);
        for (const data::SyncRunRow& r : data::syncRunRows(run, database))
            allSent = allSent && r.result == "Successful";
        return ms;
    };
    struct Relayed {
        double ms = 0, serviceCpuMs = 0;
        int requests = 0;
    };
    const auto relayed = [&] {
        const qint64 run = queue(database, addInvoices(database, invoices));
        const QString file = dir.filePath(QStringLiteral("company-%1.db").arg(++files));
        ferrow::qb::CompanyFile(file).addItems({"Contract"});
        ConnectorOptions o;
        o.url = url;
        o.userName = kUser;
        o.password = kPassword;
        o.trusted = trusted;
        Relayed r;
        QElapsedTimer t;
        t.start();
        // This thread is the service's: its CPU is the service's own, the Web Connector's and
        // the company file's are on the other thread.
        const double cpuBefore = cpuMs(RUSAGE_THREAD);
        const ConnectorRun done = whileServing([&] {
            // The company file's connection belongs to the thread that opens it.
            o.company = std::make_shared<ferrow::qb::CompanyFile>(file);
            ConnectorRun c = runWebConnector(o);
            o.company.reset();
            return c;
        });
        r.serviceCpuMs = cpuMs(RUSAGE_THREAD) - cpuBefore;
        r.ms = t.nsecsElapsed() / 1e6;
        r.requests = done.requests;
        if (runError.isEmpty())
            runError = done.error;
        for (const data::SyncRunRow& row : data::syncRunRows(run, database))
            allSent = allSent && row.result == "Successful";
        return r;
    };
    straight();
    relayed();
    QList<double> straightTimes, relayedTimes, addedPerRequest, cpuPerRequest;
    int requests = 0;
    for (int turn = 0; turn < turns; ++turn) {
        double s = 0;
        Relayed r;
        if (turn % 2 == 0) {
            s = straight();
            r = relayed();
        } else {
            r = relayed();
            s = straight();
        }
        straightTimes << s;
        relayedTimes << r.ms;
        requests = r.requests;
        addedPerRequest << (r.requests > 0 ? (r.ms - s) / r.requests : 0);
        cpuPerRequest << (r.requests > 0 ? r.serviceCpuMs / r.requests : 0);
    }
    const double added = median(addedPerRequest), cpu = median(cpuPerRequest);
    const bool sendOk = runError.isEmpty() && allSent && requests > 0 && added <= kAddedMs && cpu <= kCpuMs;
    failed |= !sendOk;
    std::printf("  straight to the company file:   %8.0f ms (median)\n", median(straightTimes));
    std::printf("  through the Web Connector:      %8.0f ms (median; %d requests%s)\n", median(relayedTimes), requests,
                allSent ? ", every row Successful both ways" : ", NOT every row Successful");
    std::printf("  added per request:          %8.2f ms   bound: %g ms  %s\n", added, kAddedMs,
                added <= kAddedMs ? "ok" : "OUTSIDE");
    std::printf("  service's CPU per request:  %8.2f ms   bound: %g ms  %s%s\n", cpu, kCpuMs, cpu <= kCpuMs ? "ok" : "OUTSIDE",
                runError.isEmpty() ? "" : qPrintable(" " + runError));
    return failed ? 1 : 0;
}
