// Queued runs carried out through the simulated Web Connector: a whole send, a Web Connector
// that disappears at each point of a run (once with the service restarted meanwhile) and a run
// that resumes without adding anything twice, QuickBooks out of reach, an hresult.
#include "QbwcFixture.h"

using namespace qbwc_test;

namespace {

// Passes requests to the company file, except that the one numbered `failAt` (from 1) is not
// qbXML to it: the Web Connector then reports an hresult instead of an answer.
class Failing : public ferrow::qb::Transport {
public:
    Failing(std::shared_ptr<ferrow::qb::Transport> inner, int failAt) : inner_(std::move(inner)), failAt_(failAt) {}
    QString process(const QString& requestXml) override
    {
        if (++count_ == failAt_)
            throw ferrow::qb::QbError(ferrow::qb::InternalError, "The message is not a qbXML request.");
        return inner_->process(requestXml);
    }

private:
    std::shared_ptr<ferrow::qb::Transport> inner_;
    int failAt_, count_ = 0;
};

} // namespace

class RunQueueTest : public QbwcFixture {};

TEST_F(RunQueueTest, AQueuedSendReachesTheCompanyFileOnce)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 162.5, 2);
    const qint64 b = addInvoice("Acme & <Sons> Freight", -40);
    const qint64 c = addInvoice("Harbor Line Carriers", 75);
    const qint64 run = queueSend({a, b, c});
    auto source = queueSource();
    Harness h(*source);

    const ConnectorRun first = update(connector(h.url()));
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.authenticated, "");
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(results(run), (QStringList{"Successful", "Successful", "Successful"}));
    EXPECT_EQ(held(), (QStringList{QStringLiteral("Invoice %1 Harbor Line Carriers").arg(a),
                                   QStringLiteral("Invoice %1 Harbor Line Carriers").arg(c),
                                   QStringLiteral("CreditMemo %1 Acme & <Sons> Freight").arg(b)}));
    for (const data::SyncRunRow& r : data::syncRunRows(run, d()))
        EXPECT_FALSE(r.qbRef.isEmpty());
    const std::optional<data::SyncRun> done = data::syncRun(run, d());
    EXPECT_EQ(done->status, data::SyncRunStatus::Finished);
    EXPECT_TRUE(done->finishedDate.isValid());

    const ConnectorRun second = update(connector(h.url()));
    EXPECT_EQ(second.authenticated, "none");
    EXPECT_EQ(second.requests, 0);
    EXPECT_EQ(h.service().sessionCount(), 0);
}

TEST_F(RunQueueTest, ARunCutShortResumesWithoutAddingTwice)
{
    struct Case {
        int vanishAt;   // the Web Connector disappears after this request was carried out
        bool restart;   // and the service is restarted before the next update
    };
    // Each invoice of a new customer takes four requests (customer query and add, look-up, add).
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {4, true}, {6, false}, {8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("after request %1%2").arg(c.vanishAt).arg(c.restart ? ", restarted" : "").toStdString());
        useCompanyFile(dir.filePath(QStringLiteral("company-%1-%2.db").arg(c.vanishAt).arg(c.restart)));
        d().exec("DELETE FROM QBSyncRunRow");
        d().exec("DELETE FROM QBSyncRun");
        const qint64 a = addInvoice("Harbor Line Carriers", 100);
        const qint64 b = addInvoice("Zephyr Haulage", 200);
        const qint64 run = queueSend({a, b});
        auto source = queueSource();
        auto h = std::make_unique<Harness>(*source);

        ConnectorOptions gone = connector(h->url());
        gone.vanishAfterRequests = c.vanishAt;
        const ConnectorRun cut = update(gone);
        EXPECT_EQ(cut.requests, c.vanishAt);
        EXPECT_FALSE(cut.closed);
        EXPECT_EQ(data::syncRun(run, d())->status, data::SyncRunStatus::Running);
        if (c.restart) {
            h.reset();
            // The run waits, cut short, and cannot be cancelled any more.
            const std::optional<data::SyncRun> waiting = data::syncRun(run, d());
            EXPECT_EQ(waiting->status, data::SyncRunStatus::Queued);
            EXPECT_TRUE(waiting->message.contains("stopped")) << waiting->message.toStdString();
            EXPECT_FALSE(data::cancelSyncRun(run, QDateTime::currentDateTime(), d()));
            source = queueSource();
            h = std::make_unique<Harness>(*source);
        }

        const ConnectorRun resumed = update(connector(h->url()));
        EXPECT_EQ(resumed.error, "");
        EXPECT_TRUE(resumed.closed);
        EXPECT_EQ(held(), (QStringList{QStringLiteral("Invoice %1 Harbor Line Carriers").arg(a),
                                       QStringLiteral("Invoice %1 Zephyr Haulage").arg(b)}));
        // The add that went through unanswered is found by its number when the run resumes.
        EXPECT_EQ(results(run), (QStringList{c.vanishAt == 4 ? "Already in QuickBooks" : "Successful",
                                             c.vanishAt == 8 ? "Already in QuickBooks" : "Successful"}));
        EXPECT_EQ(data::syncRun(run, d())->status, data::SyncRunStatus::Finished);
    }
}

TEST_F(RunQueueTest, FaultsOfQuickBooksPutTheRunBackWithTheirReason)
{
    struct Case {
        const char* name;
        int failAt;          // 0: QuickBooks cannot be reached at all
        const char* says;
        bool cancellable;    // nothing went out, so the run can still be cancelled
    };
    const Case cases[] = {
        {"QuickBooks not running", 0, "could not be reached: Could not start QuickBooks. (0x80040408)", true},
        {"an hresult for the add", 4, "0x80040400", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d().exec("DELETE FROM QBSyncRunRow");
        d().exec("DELETE FROM QBSyncRun");
        const qint64 a = addInvoice("Harbor Line Carriers", 100);
        const qint64 run = queueSend({a});
        auto source = queueSource();
        Harness h(*source);

        const ConnectorRun failed = update(connector(h.url()), [&](const QString& path) {
            return c.failAt == 0 ? nullptr : std::make_shared<Failing>(running(path), c.failAt);
        });
        EXPECT_TRUE(failed.error.contains(c.failAt == 0 ? "could not be reached" : c.says)) << failed.error.toStdString();
        EXPECT_TRUE(failed.closed);
        const std::optional<data::SyncRun> waiting = data::syncRun(run, d());
        EXPECT_EQ(waiting->status, data::SyncRunStatus::Queued);
        EXPECT_TRUE(waiting->message.contains(c.says)) << waiting->message.toStdString();
        EXPECT_EQ(waiting->startedDate.isValid(), !c.cancellable);
        EXPECT_EQ(results(run), QStringList{""});
        EXPECT_TRUE(held().isEmpty());

        const ConnectorRun resumed = update(connector(h.url()));
        EXPECT_EQ(resumed.error, "");
        EXPECT_EQ(results(run), QStringList{"Successful"});
        EXPECT_EQ(held().size(), 1);
        useCompanyFile(dir.filePath(QStringLiteral("company-%1.db").arg(c.failAt)));
    }
}

TEST_F(RunQueueTest, RunsFollowOneAnotherAndACancelledOneIsLeftAlone)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 b = addInvoice("Zephyr Haulage", 200);
    const qint64 c = addInvoice("Acme Freight", 300);
    const qint64 first = queueSend({a});
    const qint64 cancelled = queueSend({b});
    const qint64 third = queueSend({c});
    EXPECT_TRUE(data::cancelSyncRun(cancelled, QDateTime::currentDateTime(), d()));
    auto source = queueSource();
    Harness h(*source);

    const ConnectorRun r = update(connector(h.url()));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(results(first), QStringList{"Successful"});
    EXPECT_EQ(results(cancelled), QStringList{""});
    EXPECT_EQ(results(third), QStringList{"Successful"});
    EXPECT_EQ(data::syncRun(cancelled, d())->status, data::SyncRunStatus::Cancelled);
    EXPECT_EQ(held().size(), 2);
}
