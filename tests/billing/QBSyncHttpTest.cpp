// The same send over HTTP: a small qbXML endpoint on the loopback address serves the local
// company file.
#include "QBSyncFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

using billing::kSuccessful;
using billing::QBSyncRuns;
using billing::SyncRow;
using namespace qbsync_test;

namespace {

// Answers every POST with what the company file answers to its body (or with the status set).
class Endpoint : public QObject {
public:
    // Listens on the loopback address at port 0, so the system picks a free port that url() reads
    // back. Each socket's readyRead feeds read(), and each socket deletes itself once it
    // disconnects.
    explicit Endpoint(std::shared_ptr<ferrow::qb::Transport> company) : company_(std::move(company))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/qbxml").arg(server_.serverPort())); }
    // Any value other than 200 skips the company file and answers with an empty body and "Server
    // Error".
    int status = 200;
    // Counts complete requests only, not individual reads.
    int posts = 0;

private:
    QTcpServer server_;
    std::shared_ptr<ferrow::qb::Transport> company_;
    // Bytes received on each socket, kept until a whole request has arrived.
    QHash<QTcpSocket*, QByteArray> pending_;

    // Collects bytes until the headers end at the blank line and Content-Length bytes of body
    // follow. For example, headers ending at index 120 with a length of 300 need 120 + 4 + 300 =
    // 424 bytes. The socket's entry is removed before answering, and Connection: close plus
    // disconnectFromHost end the exchange.
    void read(QTcpSocket* s)
    {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        pending_.remove(s);
        ++posts;
        QByteArray answer;
        if (status == 200)
            answer = company_->process(QString::fromUtf8(body)).toUtf8();
        s->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Server Error") +
                 "\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
        s->disconnectFromHost();
    }
};

} // namespace

class QBSyncHttpTest : public QBSyncFixture {};

TEST_F(QBSyncHttpTest, SendsThroughAnEndpoint)
{
    const qint64 harbor = addClient("Harbor Line Carriers", {{"City", QString("Erie")}});
    const qint64 inv = addInvoice(harbor, 162.5, {{"Driver File Review", "Files & <notes>", 2.5, 65}});
    // A negative amount is expected to reach the company file as a CreditMemo whose line shows a
    // positive 40.00.
    const qint64 credit = addInvoice(harbor, -40, {{"Contract", "Refund", 1, -40}});

    Endpoint endpoint(company);
    QBSyncRuns runs(std::make_shared<ferrow::qb::HttpTransport>(endpoint.url(), 10000));
    QList<SyncRow> rows = rowsFor({inv, credit});
    runs.sendNewInvoices(rows);

    EXPECT_EQ(rows[0].result, kSuccessful);
    EXPECT_EQ(rows[1].result, kSuccessful);
    EXPECT_EQ(qbidOf(inv), rows[0].qbRef);
    EXPECT_EQ(qbidOf(credit), rows[1].qbRef);
    EXPECT_EQ(customers(), QStringList{"Harbor Line Carriers"});
    const auto invoice = heldById("Invoice", rows[0].qbRef);
    ASSERT_TRUE(invoice);
    // The ampersand and angle brackets come back unchanged, so the text survives the trip through
    // the XML body.
    EXPECT_EQ(invoice->lines, QStringList{"Driver File Review|Files & <notes>|2.5|65.00"});
    const auto memo = heldById("CreditMemo", rows[1].qbRef);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->lines, QStringList{"Contract|Refund|1|40.00"});
    // Row one looks the customer up, adds it and adds the invoice; row two finds it and adds
    // the credit memo.
    EXPECT_EQ(endpoint.posts, 5);
}

TEST_F(QBSyncHttpTest, AnEndpointThatFailsStopsTheRun)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});

    Endpoint endpoint(company);
    endpoint.status = 500;
    QBSyncRuns failing(std::make_shared<ferrow::qb::HttpTransport>(endpoint.url(), 10000));
    QList<SyncRow> rows = rowsFor({inv});
    failing.sendNewInvoices(rows);
    // The error names the endpoint's URL and the HTTP status it answered.
    EXPECT_EQ(rows[0].result, "Error 1010: The accounting endpoint " + endpoint.url().toString() + " answered HTTP 500.");

    // Nobody listens on the port any more.
    QUrl closed;
    {
        // The Endpoint is destroyed at the end of this block, along with its server, so nothing
        // listens on the port its URL names.
        Endpoint gone(company);
        closed = gone.url();
    }
    QBSyncRuns unreachable(std::make_shared<ferrow::qb::HttpTransport>(closed, 10000));
    rows = rowsFor({inv});
    unreachable.sendNewInvoices(rows);
    EXPECT_TRUE(rows[0].result.startsWith("Error 1010: The accounting endpoint " + closed.toString() +
                                          " could not be reached"))
        << rows[0].result.toStdString();
    // A failed send records no QuickBooks ID and adds no customer to the company file.
    EXPECT_EQ(qbidOf(inv), "");
    EXPECT_TRUE(customers().isEmpty());
}
