// Queued runs of the accounting sync carried out by the service through the simulated Web
// Connector over HTTPS, with the accounting engine's runs: the demo's unsent invoices sent, then
// updated and deleted; a Web Connector that disappears at each point of a run (once with the
// service restarted meanwhile) and a run that resumes without adding anything twice; QuickBooks
// out of reach, an hresult, an invoice changed in QuickBooks during an update, items the company
// file lacks.
#include "QbwcFixture.h"

#include "accounting/Accounting.h"
#include "accounting/QBSyncRuns.h"
#include "data/QBSync.h"
#include "Demo.h"

#include <QSet>

using namespace qbwc_test;

class RunQueueTest : public QbwcFixture {
protected:
    // Every result of the run with its QB Ref Number, which is the ID the invoice now holds and
    // the only transaction the company file holds for it.
    void expectStoredOnce(qint64 run)
    {
        for (const data::SyncRunRow& r : data::syncRunRows(run, d())) {
            SCOPED_TRACE(r.invoiceId);
            EXPECT_FALSE(r.qbRef.isEmpty());
            EXPECT_EQ(qbidOf(r.invoiceId), r.qbRef);
            EXPECT_EQ(heldIds(r.invoiceId), QStringList{r.qbRef});
        }
    }
};

TEST_F(RunQueueTest, AQueuedSendReachesTheCompanyFileOnce)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 162.5, 2);
    const qint64 b = addInvoice("Acme & <Sons> Freight", -40);
    const qint64 c = addInvoice("Harbor Line Carriers", 75);
    const qint64 run = queueSend({a, b, c});
    auto source = queueSource();
    // The requests declare the qbXML version accounting.txt names.
    source->setQbxmlVersion("16.0");
    Harness h(*source);

    std::shared_ptr<QStringList> requests;
    const ConnectorRun first = update(connector(h.url()), [&](const QString& path) {
        auto quickBooks = std::make_shared<Relay>(running(path));
        requests = quickBooks->requests;
        return quickBooks;
    });
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(first.authenticated, "");
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(results(run), (QStringList{"Successful", "Successful", "Successful"}));
    EXPECT_EQ(held(), (QStringList{QStringLiteral("Invoice %1 Harbor Line Carriers").arg(a),
                                   QStringLiteral("Invoice %1 Harbor Line Carriers").arg(c),
                                   QStringLiteral("CreditMemo %1 Acme & <Sons> Freight").arg(b)}));
    expectStoredOnce(run);
    ASSERT_FALSE(requests->isEmpty());
    for (const QString& rq : *requests)
        EXPECT_TRUE(rq.contains("<?qbxml version=\"16.0\"?>")) << rq.toStdString();
    const std::optional<data::SyncRun> done = data::syncRun(run, d());
    EXPECT_EQ(done->status, data::SyncRunStatus::Finished);
    EXPECT_TRUE(done->finishedDate.isValid());
    EXPECT_EQ(done->message, "");

    const ConnectorRun second = update(connector(h.url()));
    EXPECT_EQ(second.authenticated, "none");
    EXPECT_EQ(second.requests, 0);
    EXPECT_EQ(h.service().sessionCount(), 0);
}

TEST_F(RunQueueTest, TheDemosUnsentInvoicesAreSentThenUpdatedAndDeleted)
{
    demo::loadDemo(d(), false);
    ferrow::qb::CompanyFile(companyPath).addItems(data::billingItemNames(d()));
    // The company file lists invoices, then credit memos, each in the order they were added.
    QList<qint64> unsent;
    QStringList invoices, memos;
    QSet<QString> customers;
    qint64 memo = 0, invoice = 0;
    for (const data::SyncListInvoice& i : data::invoicesToSend(d())) {
        unsent << i.id;
        const bool credit = db::toDouble(i.total) < 0;
        (credit ? memo : invoice) = i.id;
        (credit ? memos : invoices) << QStringLiteral("%1 %2 %3").arg(credit ? "CreditMemo" : "Invoice").arg(i.id).arg(i.customerName);
        customers << i.customerName;
    }
    ASSERT_EQ(memos.size(), 1) << "the demo has a credit to send";
    ASSERT_NE(invoice, 0);
    const qint64 send = data::queueSyncRun(data::SyncRunKind::Send, [&] {
        QList<data::SyncRunRowInput> rows;
        for (qint64 id : unsent)
            rows.append({id, QString()});
        return rows;
    }(), "tester", QDateTime::currentDateTime(), d());
    auto source = queueSource();
    Harness h(*source);

    const ConnectorRun sent = update(connector(h.url()));
    EXPECT_EQ(sent.error, "");
    EXPECT_EQ(results(send), QStringList(QList<QString>(unsent.size(), "Successful")));
    expectStoredOnce(send);
    EXPECT_EQ(held(), invoices + memos);
    QSet<QString> heldCustomers;
    for (const ferrow::qb::Element& c : query("Customer"))
        heldCustomers << c.childText("FullName");
    EXPECT_EQ(heldCustomers, customers);
    EXPECT_TRUE(data::invoicesToSend(d()).isEmpty());

    // The invoice changed and marked for update, the credit deleted in the workspace: one update
    // carries out both runs, one after the other.
    d().exec("UPDATE InvoiceItems SET Description = ? WHERE InvoiceID = ? AND Row = 1",
             {QString("Monthly service, corrected"), invoice});
    d().exec("UPDATE Invoice SET NeedsUpdated = 'Y' WHERE ID = ?", {invoice});
    const QString memoId = qbidOf(memo);
    data::queueDeletion(memo, memoId, d());
    d().exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {memo});
    d().exec("DELETE FROM Invoice WHERE ID = ?", {memo});
    const qint64 change = data::queueSyncRun(data::SyncRunKind::Update, {{invoice, QString()}}, "tester",
                                             QDateTime::currentDateTime(), d());
    const qint64 removal = data::queueSyncRun(data::SyncRunKind::Delete, {{memo, memoId}}, "tester",
                                              QDateTime::currentDateTime(), d());

    const ConnectorRun changed = update(connector(h.url()));
    EXPECT_EQ(changed.error, "");
    EXPECT_EQ(results(change), QStringList{"Successful"});
    EXPECT_EQ(results(removal), QStringList{"Successful"});
    EXPECT_EQ(data::syncRunRows(removal, d()).value(0).qbRef, memoId);
    EXPECT_TRUE(d().scalar("SELECT NeedsUpdated FROM Invoice WHERE ID = ?", {invoice}).isNull());
    EXPECT_TRUE(data::queuedDeletions(d()).isEmpty());
    EXPECT_EQ(held(), invoices);
    for (const ferrow::qb::Element& ret : query("Invoice", true))
        if (ret.childText("RefNumber") == QString::number(invoice))
            EXPECT_EQ(ret.child("InvoiceLineRet")->childText("Desc"), "Monthly service, corrected");
    EXPECT_EQ(data::syncRun(change, d())->status, data::SyncRunStatus::Finished);
    EXPECT_EQ(data::syncRun(removal, d())->status, data::SyncRunStatus::Finished);
}

TEST_F(RunQueueTest, ARunCutShortResumesWithoutAddingTwice)
{
    struct Case {
        int vanishAt;   // the Web Connector disappears after QuickBooks carried out this request
        bool restart;   // and the service is restarted before the next update
    };
    // The item query, then for each invoice of a new customer four requests: the customer's
    // query and add, the look-up of the invoice's number, the add (5 and 9).
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false},
                          {5, true},  {7, false}, {8, false}, {9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("after request %1%2").arg(c.vanishAt).arg(c.restart ? ", restarted" : "").toStdString());
        companyPath = dir.filePath(QStringLiteral("company-%1-%2.db").arg(c.vanishAt).arg(c.restart));
        d().exec("DELETE FROM QBSyncRunRow");
        d().exec("DELETE FROM QBSyncRun");
        const qint64 a = addInvoice("Harbor Line Carriers", 100);
        const qint64 b = addInvoice("Zephyr Haulage", 200);
        const qint64 run = queueSend({a, b});
        auto source = queueSource();
        // The request the Web Connector took with it is given up at once (its time limit taken
        // as passed): what is tried here is the resumption after it.
        ServiceOptions givenUp;
        givenUp.requestOutMs = 0;
        auto h = std::make_unique<Harness>(*source, HttpLimits{}, false, givenUp);

        ConnectorOptions gone = connector(h->url());
        gone.vanishAfterRequests = c.vanishAt;
        const ConnectorRun cut = update(gone);
        EXPECT_EQ(cut.requests, c.vanishAt);
        EXPECT_FALSE(cut.closed);
        EXPECT_EQ(data::syncRun(run, d())->status, data::SyncRunStatus::Running);
        // A row is answered only once QuickBooks' answer came back.
        EXPECT_EQ(results(run), (QStringList{c.vanishAt > 5 ? "Successful" : "", ""}));
        if (c.restart) {
            h.reset();
            // The run waits, cut short, and cannot be cancelled any more.
            const std::optional<data::SyncRun> waiting = data::syncRun(run, d());
            EXPECT_EQ(waiting->status, data::SyncRunStatus::Queued);
            EXPECT_TRUE(waiting->message.contains("stopped")) << waiting->message.toStdString();
            EXPECT_FALSE(data::cancelSyncRun(run, QDateTime::currentDateTime(), d()));
            source = queueSource();
            h = std::make_unique<Harness>(*source, HttpLimits{}, false, givenUp);
        }

        const ConnectorRun resumed = update(connector(h->url()));
        EXPECT_EQ(resumed.error, "");
        EXPECT_TRUE(resumed.closed);
        EXPECT_EQ(held(), (QStringList{QStringLiteral("Invoice %1 Harbor Line Carriers").arg(a),
                                       QStringLiteral("Invoice %1 Zephyr Haulage").arg(b)}));
        // The add that went through unanswered is found by its number when the run resumes.
        EXPECT_EQ(results(run), (QStringList{c.vanishAt == 5 ? "Already in QuickBooks" : "Successful",
                                             c.vanishAt == 9 ? "Already in QuickBooks" : "Successful"}));
        expectStoredOnce(run);
        EXPECT_EQ(query("Customer").size(), 2);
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
        {"an hresult for the item query", 1, "0x80040400", false},
        {"an hresult for the add", 5, "0x80040400", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        companyPath = dir.filePath(QStringLiteral("company-%1.db").arg(c.failAt));
        d().exec("DELETE FROM QBSyncRunRow");
        d().exec("DELETE FROM QBSyncRun");
        const qint64 a = addInvoice("Harbor Line Carriers", 100);
        const qint64 run = queueSend({a});
        auto source = queueSource();
        Harness h(*source);

        const ConnectorRun failed = update(connector(h.url()), [&](const QString& path) {
            return c.failAt == 0 ? nullptr : std::make_shared<Relay>(running(path), c.failAt);
        });
        EXPECT_TRUE(failed.error.contains(c.failAt == 0 ? "could not be reached" : c.says)) << failed.error.toStdString();
        EXPECT_TRUE(failed.closed);
        const std::optional<data::SyncRun> waiting = data::syncRun(run, d());
        EXPECT_EQ(waiting->status, data::SyncRunStatus::Queued);
        EXPECT_TRUE(waiting->message.contains(c.says)) << waiting->message.toStdString();
        EXPECT_EQ(waiting->startedDate.isValid(), !c.cancellable);
        EXPECT_EQ(results(run), QStringList{""});
        EXPECT_EQ(qbidOf(a), "");
        EXPECT_TRUE(held().isEmpty());

        const ConnectorRun resumed = update(connector(h.url()));
        EXPECT_EQ(resumed.error, "");
        EXPECT_EQ(results(run), QStringList{"Successful"});
        expectStoredOnce(run);
    }
}

TEST_F(RunQueueTest, AnInvoiceChangedInQuickBooksDuringAnUpdateIsLeftAsItIsThere)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    const qint64 send = queueSend({a});
    auto source = queueSource();
    Harness h(*source);
    ASSERT_EQ(update(connector(h.url())).error, "");
    const QString id = qbidOf(a);
    ASSERT_EQ(results(send), QStringList{"Successful"});

    d().exec("UPDATE InvoiceItems SET Description = 'Month 1, corrected' WHERE InvoiceID = ?", {a});
    d().exec("UPDATE Invoice SET NeedsUpdated = 'Y' WHERE ID = ?", {a});
    const qint64 change =
        data::queueSyncRun(data::SyncRunKind::Update, {{a, QString()}}, "tester", QDateTime::currentDateTime(), d());
    // Someone at QuickBooks edits the invoice between the run's read and its change.
    const ConnectorRun stale = update(connector(h.url()), [&](const QString& path) {
        auto quickBooks = std::make_shared<Relay>(running(path));
        quickBooks->before = [inner = quickBooks->inner, id](const QString& rq) {
            if (!rq.contains("<InvoiceModRq"))
                return;
            ferrow::qb::Invoice theirs(inner);
            theirs.get(id);
            theirs.setToBePrinted(false);
            theirs.update();
        };
        return quickBooks;
    });
    EXPECT_EQ(stale.error, "");
    const QString result = results(change).value(0);
    EXPECT_TRUE(result.startsWith("Error 3200: ")) << result.toStdString();
    EXPECT_TRUE(result.contains("changed in QuickBooks after this run read it")) << result.toStdString();
    EXPECT_EQ(data::syncRun(change, d())->status, data::SyncRunStatus::Finished);
    EXPECT_EQ(d().scalar("SELECT NeedsUpdated FROM Invoice WHERE ID = ?", {a}).toString(), "Y");
    EXPECT_EQ(query("Invoice", true).value(0).child("InvoiceLineRet")->childText("Desc"), "Month 1");

    // Updated again, it is written anew: still the one transaction.
    const qint64 again =
        data::queueSyncRun(data::SyncRunKind::Update, {{a, QString()}}, "tester", QDateTime::currentDateTime(), d());
    EXPECT_EQ(update(connector(h.url())).error, "");
    EXPECT_EQ(results(again), QStringList{"Successful"});
    EXPECT_EQ(heldIds(a), QStringList{id});
    EXPECT_EQ(query("Invoice", true).value(0).child("InvoiceLineRet")->childText("Desc"), "Month 1, corrected");
}

TEST_F(RunQueueTest, ItemsTheCompanyFileLacksEndTheRunWithTheirNamesBeforeAnythingIsSent)
{
    const qint64 a = addInvoice("Harbor Line Carriers", 100);
    d().exec("UPDATE InvoiceItems SET ItemType = 'Fuel Surcharge' WHERE InvoiceID = ?", {a});
    const qint64 run = queueSend({a});
    auto source = queueSource();
    Harness h(*source);

    EXPECT_EQ(update(connector(h.url())).error, "");
    const std::optional<data::SyncRun> ended = data::syncRun(run, d());
    EXPECT_EQ(ended->status, data::SyncRunStatus::Finished);
    EXPECT_TRUE(ended->message.startsWith("QuickBooks has no item named \"Fuel Surcharge\"")) << ended->message.toStdString();
    EXPECT_EQ(results(run), QStringList{""});
    EXPECT_TRUE(query("Customer").isEmpty());
    EXPECT_TRUE(held().isEmpty());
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
    EXPECT_EQ(qbidOf(b), "");
}
