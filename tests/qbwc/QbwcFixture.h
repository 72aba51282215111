#pragma once
// The Web Connector service on a loopback port over HTTPS with a throwaway certificate, serving
// the runs queued in a test database, and a company file in a temporary folder that the
// simulated Web Connector hands the requests to. The service runs on the test's thread; the
// Web Connector is played from another one, as it is another program.
#include "accounting/QbCompanyFile.h"
#include "accounting/QbXml.h"
#include "data/QBSyncQueue.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "db/Values.h"
#include "qbwc/AccountingRuns.h"
#include "qbwc/Connector.h"
#include "qbwc/Http.h"
#include "qbwc/RunQueueSource.h"
#include "qbwc/Service.h"
#include "qbwc/Settings.h"
#include "qbwc/Soap.h"
#include "support/db/PrintQString.h"
#include "support/db/TestDb.h"

#include <QEventLoop>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace qbwc_test {

using namespace ferrow::qbwc;

inline const QString kUser = QStringLiteral("books");
inline const QString kPassword = QStringLiteral("Ledger 7 wide!");

// A certificate for 127.0.0.1 and its key, made once per test program with openssl.
struct Certificate {
    QString certFile, keyFile;
    QSslConfiguration tls;
    QList<QSslCertificate> trusted;
    QString error;
};
inline const Certificate& throwawayCertificate()
{
    static const Certificate made = [] {
        Certificate c;
        static QTemporaryDir dir;
        c.certFile = dir.filePath("cert.pem");
        c.keyFile = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout", c.keyFile, "-out", c.certFile});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            c.error = "openssl could not make a certificate (scripts/deps installs it): " +
                      QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
            return c;
        }
        ServiceSettings s;
        s.certificateFile = c.certFile;
        s.keyFile = c.keyFile;
        if (!loadTls(s, c.tls, c.error))
            return c;
        c.trusted = QSslCertificate::fromPath(c.certFile, QSsl::Pem);
        return c;
    }();
    return made;
}

inline const QString& passwordHash()
{
    static const QString hash = db::hashPassword(kPassword);
    return hash;
}

// The service listening on 127.0.0.1, over HTTPS unless plain is asked for.
class Harness {
public:
    Harness(RequestSource& source, HttpLimits limits = {}, bool plain = false, ServiceOptions options = {})
        : Harness({kUser, passwordHash()}, source, limits, plain, std::move(options))
    {
    }
    Harness(Credentials credentials, RequestSource& source, HttpLimits limits = {}, bool plain = false,
            ServiceOptions options = {})
        : service_(std::move(credentials), source, std::move(options)),
          server_([this](const HttpRequest& r, const HttpServer::Reply& reply) { service_.handle(r, reply); }, limits,
                  &WebConnectorService::refusal)
    {
        const Certificate& c = throwawayCertificate();
        EXPECT_EQ(c.error, "");
        QString error;
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0, plain ? nullptr : &c.tls, &error)) << error.toStdString();
        url_ = QUrl(QStringLiteral("%1://127.0.0.1:%2/qbwc").arg(plain ? "http" : "https").arg(server_.port()));
    }
    const QUrl& url() const { return url_; }
    WebConnectorService& service() { return service_; }
    HttpServer& server() { return server_; }

private:
    WebConnectorService service_;
    HttpServer server_;
    QUrl url_;
};

// A TLS connection from another loopback address that sends bytes and waits for nothing; null
// when the service closed it before its handshake ended.
inline std::unique_ptr<QSslSocket> tlsFrom(const QString& from, quint16 port, const QByteArray& bytes,
                                           int waitMs = 10000)
{
    auto s = std::make_unique<QSslSocket>();
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificates(throwawayCertificate().trusted);
    s->setSslConfiguration(c);
    s->bind(QHostAddress(from));
    s->connectToHostEncrypted("127.0.0.1", port);
    if (!s->waitForEncrypted(waitMs))
        return nullptr;
    s->write(bytes);
    s->flush();
    while (s->bytesToWrite() > 0 && s->waitForBytesWritten(waitMs)) {
    }
    return s;
}

// A SOAP call as the Web Connector makes it, from another thread: the answer's values, or
// "fault <code>: <text>" as the only value.
inline QStringList soapCall(const QUrl& url, const QString& method, const QList<QPair<QString, QString>>& params)
{
    return whileServing([&] {
        HttpClient client(url, throwawayCertificate().trusted, 10000);
        const HttpClient::Reply reply = client.post((soap::kServiceNs + method).toUtf8(), soap::call(method, params));
        const auto answer = soap::readAnswer(reply.body, method);
        if (const soap::Fault* f = std::get_if<soap::Fault>(&answer))
            return QStringList{QStringLiteral("fault %1: %2").arg(f->code, f->text)};
        return std::get<QStringList>(answer);
    });
}

// QuickBooks as the simulated Web Connector reaches it: passes each request to the company file
// and keeps it. The request numbered failAt (from 1) is not qbXML to it, so the Web Connector
// reports an hresult instead of an answer; `before` runs ahead of each request.
class Relay : public ferrow::qb::Transport {
public:
    explicit Relay(std::shared_ptr<ferrow::qb::Transport> inner, int failAt = 0)
        : inner(std::move(inner)), failAt_(failAt)
    {
    }
    std::shared_ptr<ferrow::qb::Transport> inner;
    std::function<void(const QString& requestXml)> before;
    // Kept apart, as the test reads them once the Web Connector's thread has let the relay go.
    std::shared_ptr<QStringList> requests = std::make_shared<QStringList>();

    QString process(const QString& requestXml) override
    {
        *requests << requestXml;
        if (int(requests->size()) == failAt_)
            throw ferrow::qb::QbError(ferrow::qb::InternalError, "The message is not a qbXML request.");
        if (before)
            before(requestXml);
        return inner->process(requestXml);
    }

private:
    int failAt_;
};

class QbwcFixture : public ::testing::Test {
protected:
    testing_support::TestDb t;
    QTemporaryDir dir;
    // The company file QuickBooks keeps. Each thread opens it on its own connection.
    QString companyPath = dir.filePath("company.db");

    // The firm's database: the test's, unless a test serves one of its own.
    db::Database* database = nullptr;
    db::Database& d() { return database ? *database : t.db(); }

    // The queue's source with the accounting sync's runs, as the service has it, its runs on
    // connections of their own.
    std::unique_ptr<RunQueueSource> queueSource()
    {
        return std::make_unique<RunQueueSource>(d(), [this] { return t.openSecond(); }, accountingEngines());
    }

    // A database with the schema on a PostgreSQL server of the test's own, opened on own, which
    // the helpers here then use; its connection target, or nothing (with a failure) when there is
    // none.
    std::optional<db::ConnectionSpec> databaseOn(testing_support::OwnPostgresServer& server, db::Database& own)
    {
        db::ConnectionSpec target;
        QString error;
        if (!server.start() || !db::parseConnectionString(server.connection(), target, error) ||
            !own.open(target, error)) {
            ADD_FAILURE() << "no database on a server of the test's own: " << error.toStdString();
            return std::nullopt;
        }
        db::schema::createOrUpgrade(own);
        database = &own;
        return target;
    }

    ConnectorOptions connector(const QUrl& url)
    {
        ConnectorOptions o;
        o.url = url;
        o.userName = kUser;
        o.password = kPassword;
        o.trusted = throwawayCertificate().trusted;
        o.timeoutMs = 20000;
        return o;
    }

    using QuickBooks = std::function<std::shared_ptr<ferrow::qb::Transport>(const QString& companyPath)>;
    static std::shared_ptr<ferrow::qb::Transport> running(const QString& path)
    {
        return std::make_shared<ferrow::qb::CompanyFile>(path);
    }

    // One update of the Web Connector, with QuickBooks as quickBooks makes it on the Web
    // Connector's thread (null: QuickBooks cannot be reached).
    ConnectorRun update(ConnectorOptions o, const QuickBooks& quickBooks = &running)
    {
        // QuickBooks refuses lines of items its company file lacks.
        ferrow::qb::CompanyFile(companyPath).addItems({"Contract"});
        return whileServing([&] {
            o.company = quickBooks(companyPath);
            ConnectorRun r = runWebConnector(o);
            o.company.reset();
            return r;
        });
    }

    qint64 addInvoice(const QString& client, double total, int lines = 1)
    {
        QVariant clientId = d().scalar("SELECT ID FROM Customer WHERE Name = ?", {client});
        if (!clientId.isValid())
            clientId = db::insertRecord(d(), "Customer", {{"Name", client}, {"InActive", 0}});
        const qint64 id = db::insertRecord(
            d(), "Invoice",
            {{"CustomerID", clientId}, {"InvoiceDate", QDate(2024, 3, 28)}, {"DueDate", QDate(2024, 4, 27)},
             {"Subtotal", total}, {"Tax", 0.0}, {"Total", total}, {"Paid", 0.0}});
        for (int row = 1; row <= lines; ++row)
            db::insertRecord(d(), "InvoiceItems",
                             {{"InvoiceID", id}, {"Row", row}, {"ItemType", QString("Contract")},
                              {"Description", QStringLiteral("Month %1").arg(row)}, {"Qty", 1.0},
                              {"PriceEach", total / lines}, {"PriceExt", total / lines}});
        return id;
    }

    qint64 queueSend(const QList<qint64>& invoices)
    {
        QList<data::SyncRunRowInput> rows;
        for (qint64 id : invoices)
            rows.append({id, QString()});
        return data::queueSyncRun(data::SyncRunKind::Send, rows, "tester", QDateTime(QDate(2024, 4, 1), QTime(9, 0)), d());
    }

    // What the company file answers to a query of every element of a kind ("Invoice", "Customer").
    QList<ferrow::qb::Element> query(const QString& type, bool lines = false)
    {
        ferrow::qb::CompanyFile company(companyPath);
        const QString answer = company.process(ferrow::qb::request([&](QXmlStreamWriter& w) {
            w.writeStartElement(type + "QueryRq");
            if (lines)
                w.writeTextElement("IncludeLineItems", "true");
            w.writeEndElement();
        }));
        const ferrow::qb::Element root = ferrow::qb::parse(answer);
        const ferrow::qb::Element* rs = root.child("QBXMLMsgsRs")->child(type + "QueryRs");
        QList<ferrow::qb::Element> found;
        for (const ferrow::qb::Element* ret : rs->childrenNamed(type + "Ret"))
            found << *ret;
        return found;
    }

    // "type ref customer" of every transaction the company file holds, in the order added.
    QStringList held()
    {
        QStringList out;
        for (const QString type : {"Invoice", "CreditMemo"})
            for (const ferrow::qb::Element& ret : query(type))
                out << QStringLiteral("%1 %2 %3").arg(type, ret.childText("RefNumber"),
                                                      ret.child("CustomerRef")->childText("FullName"));
        return out;
    }

    // The IDs of the transactions of either kind the company file holds with the invoice's number.
    QStringList heldIds(qint64 invoice)
    {
        QStringList ids;
        for (const QString type : {"Invoice", "CreditMemo"})
            for (const ferrow::qb::Element& ret : query(type))
                if (ret.childText("RefNumber") == QString::number(invoice))
                    ids << ret.childText("TxnID");
        return ids;
    }

    QString qbidOf(qint64 invoice) { return db::toText(d().scalar("SELECT QBID FROM Invoice WHERE ID = ?", {invoice})); }

    QStringList results(qint64 runId)
    {
        QStringList out;
        for (const data::SyncRunRow& r : data::syncRunRows(runId, d()))
            out << r.result;
        return out;
    }
};

} // namespace qbwc_test
