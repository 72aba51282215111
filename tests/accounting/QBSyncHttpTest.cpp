// The runs over HTTP: a qbXML endpoint on the loopback address serves the local company file,
// and plays the faults of a real network after the package has taken a request. Whatever the
// connection does, the package ends with one transaction per invoice.
#include "FaultyEndpoint.h"
#include "QBSyncFixture.h"
#include "QbStatus.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using ferrow::qb::kSuccessful;
using ferrow::qb::QBSyncRuns;
using ferrow::qb::SyncRow;
using ferrow::qb::HttpLimits;
using ferrow::qb::HttpTransport;
using ferrow::qb::RunEnd;
using namespace qbsync_test;

class QBSyncHttpTest : public QBSyncFixture {};

TEST_F(QBSyncHttpTest, SendsThroughAnEndpoint)
{
    const qint64 harbor = addClient("Harbor Line Carriers", {{"City", QString("Erie")}});
    const qint64 inv = addInvoice(harbor, 162.5, {{"Driver File Review", "Files & <notes>", 2.5, 65}});
    const qint64 credit = addInvoice(harbor, -40, {{"Contract", "Refund", 1, -40}});

    FaultyEndpoint endpoint(company);
    QBSyncRuns runs(std::make_shared<HttpTransport>(endpoint.url()));
    QList<SyncRow> rows = rowsFor({inv, credit});
    runs.sendNewInvoices(rows);

    EXPECT_EQ(rows[0].result, kSuccessful);
    EXPECT_EQ(rows[1].result, kSuccessful);
    EXPECT_EQ(qbidOf(inv), rows[0].qbRef);
    EXPECT_EQ(qbidOf(credit), rows[1].qbRef);
    EXPECT_EQ(customers(), QStringList{"Harbor Line Carriers"});
    const auto invoice = heldById("Invoice", rows[0].qbRef);
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->lines, QStringList{"Driver File Review|Files & <notes>|2.5|65.00"});
    const auto memo = heldById("CreditMemo", rows[1].qbRef);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->lines, QStringList{"Contract|Refund|1|40.00"});
    // The run asks for both lines' items at once; row one looks the customer up, adds it, looks
    // the invoice up and adds it; row two finds the customer, looks the credit memo up and adds it.
    EXPECT_EQ(endpoint.posts, 8);
}

TEST_F(QBSyncHttpTest, AnEndpointThatFailsStopsTheRun)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});

    FaultyEndpoint endpoint(company);
    endpoint.status = 500;
    QBSyncRuns failing(std::make_shared<HttpTransport>(endpoint.url()));
    QList<SyncRow> rows = rowsFor({inv});
    failing.sendNewInvoices(rows);
    EXPECT_EQ(rows[0].result, "Error 1010: The accounting endpoint " + endpoint.url().toString() + " answered HTTP 500.");

    // Nobody listens on the port any more.
    QUrl closed;
    {
        FaultyEndpoint gone(company);
        closed = gone.url();
    }
    QBSyncRuns unreachable(std::make_shared<HttpTransport>(closed));
    rows = rowsFor({inv});
    unreachable.sendNewInvoices(rows);
    EXPECT_TRUE(rows[0].result.startsWith("Error 1010: The accounting endpoint " + closed.toString() +
                                          " could not be reached"))
        << rows[0].result.toStdString();
    EXPECT_EQ(qbidOf(inv), "");
    EXPECT_TRUE(customers().isEmpty());
}

namespace {

// Limits small enough for a test: the slow and trickling answers run into them within seconds.
HttpLimits testLimits()
{
    HttpLimits limits;
    limits.idleMs = 1500;
    limits.totalMs = 3000;
    return limits;
}

} // namespace

TEST_F(QBSyncHttpTest, EveryFaultAfterTheAddLeavesOneTransactionPerInvoice)
{
    struct Case {
        const char* what;
        Fault fault;
        double total;
    };
    const Case cases[] = {
        {"HTTP 500 after the add", Fault::Http500, 10},
        {"HTTP 502", Fault::Http502, 10},
        {"dropped before the answer", Fault::DropBeforeAnswer, 10},
        {"credit memo dropped before the answer", Fault::DropBeforeAnswer, -10},
        {"dropped during the answer", Fault::DropDuringAnswer, 10},
        {"slower than the limit", Fault::Slow, 10},
        {"one byte a second", Fault::Trickle, 10},
        {"an HTML error page", Fault::HtmlPage, 10},
        {"success without a TxnID", Fault::NoTxnId, 10},
        {"a huge ID", Fault::HugeId, 10},
        {"nested 30,000 deep", Fault::Nested, 10},
        {"300 MB", Fault::Huge, 10},
        {"status \" 0 \"", Fault::StatusSpaced, 10},
        {"status \"+0\"", Fault::StatusPlus, 10},
        {"status \"-0\"", Fault::StatusMinus, -10},
    };
    const qint64 harbor = addClient("Harbor Line Carriers");
    FaultyEndpoint endpoint(company);
    QBSyncRuns runs(std::make_shared<HttpTransport>(endpoint.url(), testLimits()));
    for (const Case& c : cases) {
        const qint64 inv = addInvoice(harbor, c.total, {{"Contract", c.what, 1, c.total}});
        endpoint.fault = c.fault;
        QList<SyncRow> rows = rowsFor({inv});
        runs.sendNewInvoices(rows);
        const QString first = rows[0].result;
        runs.sendNewInvoices(rows);
        EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)})
            << c.what << "\n first: " << first.left(300).toStdString() << "\n then: " << rows[0].result.toStdString();
    }
}

TEST_F(QBSyncHttpTest, ASinglePressAddsOnceWhenTheConnectionClosesWithoutAnAnswer)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    const qint64 next = addInvoice(harbor, 20, {{"Contract", "April", 1, 20}});
    FaultyEndpoint endpoint(company);
    endpoint.fault = Fault::DropBeforeAnswer;
    QBSyncRuns runs(std::make_shared<HttpTransport>(endpoint.url(), testLimits()));
    QList<SyncRow> rows = rowsFor({inv, next});
    const RunEnd end = runs.sendNewInvoices(rows);

    // Sent once, not known to have arrived: the run stops there and says what the next Send does.
    EXPECT_EQ(endpoint.adds, 1);
    EXPECT_EQ(heldFor(inv).size(), 1);
    EXPECT_EQ(qbidOf(inv), "");
    EXPECT_EQ(end.reason, RunEnd::OutcomeUnknown);
    EXPECT_EQ(end.row, 0);
    EXPECT_TRUE(end.message.contains("The next Send will first look the invoice up")) << end.message.toStdString();
    EXPECT_TRUE(rows[0].result.startsWith("Error 1010: The accounting endpoint " + endpoint.url().toString() +
                                          " closed the connection before its answer was complete."))
        << rows[0].result.toStdString();
    EXPECT_EQ(rows[1].result, "");
    EXPECT_TRUE(heldFor(next).isEmpty());

    // The next Send finds the first invoice instead of adding it again, and goes on.
    EXPECT_EQ(runs.sendNewInvoices(rows).reason, RunEnd::Completed);
    EXPECT_EQ(rows[0].result, ferrow::qb::kAlreadyInQuickBooks);
    EXPECT_EQ(rows[1].result, kSuccessful);
    EXPECT_EQ(endpoint.adds, 2);
    EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)});
}

// Qt's own access manager posts a request again by itself when the connection closes before
// any answer; that is why the transport speaks HTTP over a socket of its own.
TEST_F(QBSyncHttpTest, QtsAccessManagerPostsTwiceWhereTheTransportPostsOnce)
{
    FaultyEndpoint endpoint(company);
    endpoint.dropEveryRequest = true;
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(endpoint.url());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml"));
        QNetworkReply* reply = manager.post(request, QByteArray("<QBXML/>"));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(reply->isFinished());
        delete reply;
    }
    EXPECT_GE(endpoint.posts, 2) << "one post, and Qt sent it again";

    endpoint.posts = 0;
    HttpTransport transport(endpoint.url(), testLimits());
    QString description;
    EXPECT_EQ(statusOf([&] { transport.process("<QBXML/>"); }, &description), ferrow::qb::SystemNotAvailable);
    EXPECT_EQ(endpoint.posts, 1);
}

TEST_F(QBSyncHttpTest, ACancelEndsTheWaitAtOnce)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    FaultyEndpoint endpoint(company);
    endpoint.fault = Fault::Trickle;
    // The answer to the add trickles in a byte a second, so only the transport's own limits
    // (minutes) would end the wait otherwise, with another reason. Cancel is pressed once the
    // add has reached the endpoint, however long the machine took to send it.
    QBSyncRuns runs(std::make_shared<HttpTransport>(endpoint.url()));
    QTimer cancelOnceSent;
    QObject::connect(&cancelOnceSent, &QTimer::timeout, [&] {
        if (endpoint.adds > 0) {
            cancelOnceSent.stop();
            runs.cancel();
        }
    });
    cancelOnceSent.start(5);
    QList<SyncRow> rows = rowsFor({inv});
    const RunEnd end = runs.sendNewInvoices(rows);
    cancelOnceSent.stop();
    EXPECT_EQ(endpoint.adds, 1);
    EXPECT_EQ(end.reason, RunEnd::Cancelled);
    EXPECT_TRUE(end.message.contains("The next Send will first look the invoice up")) << end.message.toStdString();
    EXPECT_TRUE(rows[0].result.startsWith(ferrow::qb::kCancelled)) << rows[0].result.toStdString();

    // The next run is not cancelled, and finds what the cancelled one sent.
    EXPECT_EQ(runs.sendNewInvoices(rows).reason, RunEnd::Completed);
    EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)});
}
