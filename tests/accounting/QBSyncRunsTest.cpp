// The three sync runs against a local company file: what reaches the accounting package, what
// is stored on the invoices, and where a run stops.
#include "QBSyncFixture.h"

#include "Demo.h"
#include "data/Billing.h"

#include <QDir>
#include <QSet>
#include <QFile>
#include <thread>

using ferrow::qb::kSuccessful;
using ferrow::qb::QBSyncRuns;
using ferrow::qb::SyncRow;
using namespace qbsync_test;

TEST(QBSyncValues, QuantitiesAndCentsRoundHalfToEven)
{
    struct Case {
        double qty;
        const char* text;
    };
    // The case list mixes whole numbers, a single decimal, ties in both directions, a tie that
    // rounds to zero, a negative and a large value, so each of those rules is met at least once.
    for (const Case& c : {Case{2, "2"}, Case{1.5, "1.5"}, Case{2.456, "2.46"}, Case{2.455, "2.46"}, Case{2.445, "2.44"},
                          Case{0.005, "0"}, Case{-1.25, "-1.25"}, Case{1234567.5, "1234567.5"}})
        EXPECT_EQ(ferrow::qb::quantityText(c.qty).toStdString(), std::string(c.text)) << c.qty;

    // Each case pairs a price with the sign applied to it and the cents priceCents should return.
    struct Price {
        double each;
        int sign;
        qint32 cents;
    };
    // The sign multiplies the price, so −0.125 with sign −1 is a positive 12.5 cents and −110.25
    // with −1 gives 11025, as a credit memo line needs. Ties go to even here too: 0.125 gives 12,
    // 0.375 gives 38, 1.005 gives 100 and 1.015 gives 102.
    for (const Price& p : {Price{12.5, 1, 1250}, Price{12.5, -1, -1250}, Price{0.125, 1, 12}, Price{0.375, 1, 38},
                           Price{1.005, 1, 100}, Price{1.015, 1, 102}, Price{-0.125, -1, 12}, Price{-110.25, -1, 11025}})
        EXPECT_EQ(ferrow::qb::priceCents(db::Money::fromDouble(p.each), p.sign), p.cents) << p.each << " x " << p.sign;

    // At 30,000,000 each the price is 3,000,000,000 cents, more than a qint32 can hold
    // (2,147,483,647), so priceCents must throw QbError rather than return a wrapped number.
    EXPECT_THROW(ferrow::qb::priceCents(db::Money::fromDouble(30000000.0), 1), ferrow::qb::QbError);
}

// This adds nothing to the fixture; the tests below use its company file, its request tap and its
// helpers for clients, invoices and rows.
class QBSyncRunsTest : public QBSyncFixture {};

// One run sends an invoice, a credit memo, a zero invoice and an unticked row, then checks the
// customer, the lines and the stored IDs; a second press must send nothing.
TEST_F(QBSyncRunsTest, SendsInvoicesAndCreditMemosWithTheirLines)
{
    // The name holds an apostrophe, an ampersand and angle brackets, so it must survive XML
    // escaping both as the customer name and inside the bill address.
    const qint64 oneil = addClient("O'Neil & Sons <Freight>",
                                   {{"Address1", QString("4100 Depot Road")}, {"City", QString("Dayton")},
                                    {"State", QString("OH")}, {"Zip", QString("45402")},
                                    {"Phone1", QString("(937) 555-0142")}, {"PrimaryContact", QString("Maria O'Neil")}});
    const qint64 harbor = addClient("Harbor Line Carriers");
    // Line two's quantity of 2.455 and line three's price of 0.125 are ties, so they come back as
    // 2.46 and 0.12 under the rounding checked above.
    const qint64 inv = addInvoice(oneil, 1012.5,
                                  {{"Contract", "(March 2024) Monthly Compliance Service", 1, 850},
                                   {"Driver File Review", "Files & <notes>", 2.455, 65.0},
                                   {"Drug And Alcohol Test", "Random test", 1, 0.125}});
    // A negative total makes this row a credit memo rather than an invoice.
    const qint64 credit = addInvoice(oneil, -110.25, {{"Contract", "Refund of March", 1, -110.25}});
    // A total of exactly zero still counts as an invoice, not a credit memo.
    const qint64 zero = addInvoice(harbor, 0, {{"Contract", "Courtesy month", 1, 0}});
    const qint64 unticked = addInvoice(harbor, 40, {{"Contract", "April", 1, 40}});

    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({inv, credit, zero, unticked});
    // An unticked row is skipped entirely: it gets no Result, and no QBID is stored for it.
    rows[3].ticked = false;
    runs.sendNewInvoices(rows);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].result, kSuccessful) << i;
        EXPECT_FALSE(rows[i].qbRef.isEmpty()) << i;
    }
    EXPECT_EQ(rows[3].result, "");
    EXPECT_EQ(qbidOf(inv), rows[0].qbRef);
    EXPECT_EQ(qbidOf(credit), rows[1].qbRef);
    EXPECT_EQ(qbidOf(unticked), "");

    // The customer was added once, from the client's record; the second row only found it.
    EXPECT_EQ(customers(), (QStringList{"Harbor Line Carriers", "O'Neil & Sons <Freight>"}));
    // Three rows name two distinct clients, so there are exactly two customer adds. The credit
    // memo's row finds O'Neil already added by the first row.
    EXPECT_EQ(tap->count("CustomerAddRq"), 2);
    const ferrow::qb::Element added = customer("O'Neil & Sons <Freight>");
    // The bill address opens with the customer's name in Addr1, and the client's street follows in
    // Addr2.
    EXPECT_EQ(added.child("BillAddress")->childText("Addr1"), "O'Neil & Sons <Freight>");
    EXPECT_EQ(added.child("BillAddress")->childText("Addr2"), "4100 Depot Road");
    EXPECT_EQ(added.child("BillAddress")->childText("PostalCode"), "45402");
    EXPECT_EQ(added.childText("Contact"), "Maria O'Neil");

    const auto invoice = heldById("Invoice", rows[0].qbRef);
    ASSERT_TRUE(invoice);
    // RefNumber carries the workspace invoice ID as text, which lets a later run look the invoice
    // up by it.
    EXPECT_EQ(invoice->refNumber, QString::number(inv));
    EXPECT_EQ(invoice->customer, "O'Neil & Sons <Freight>");
    // The dates come from the invoice: 2024-03-28, and a due date 30 days later on 2024-04-27.
    EXPECT_EQ(invoice->txnDate, "2024-03-28");
    EXPECT_EQ(invoice->dueDate, "2024-04-27");
    // Each held line reads as item|description|quantity|rate, with the rate in two decimals after
    // rounding.
    EXPECT_EQ(invoice->lines, (QStringList{"Contract|(March 2024) Monthly Compliance Service|1|850.00",
                                           "Driver File Review|Files & <notes>|2.46|65.00",
                                           "Drug And Alcohol Test|Random test|1|0.12"}));
    // A negative total goes as a credit memo with the prices turned positive.
    const auto memo = heldById("CreditMemo", rows[1].qbRef);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->lines, (QStringList{"Contract|Refund of March|1|110.25"}));
    // The zero-total row is looked up among invoices, not credit memos.
    EXPECT_TRUE(heldById("Invoice", rows[2].qbRef)) << "a total of 0 makes an invoice";

    // A second press sends nothing again.
    const int before = tap->requests.size();
    // Every ticked row now has a stored ID, so this run sends no request at all. Only the invoice
    // and the zero invoice are Invoices; the credit memo is held separately.
    runs.sendNewInvoices(rows);
    EXPECT_EQ(tap->requests.size(), before);
    EXPECT_EQ(held("Invoice").size(), 2);
}

// A failure that is not specific to the row's own data stops the run, and the rows after it are
// left untouched.
TEST_F(QBSyncRunsTest, AnErrorStopsTheSendAtItsRow)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << addInvoice(harbor, 10 + i, {{"Contract", "Month", 1, 10.0 + i}});
    // The third invoice's client no longer exists, so its customer name is empty.
    d().exec("UPDATE Invoice SET CustomerID = 9999 WHERE ID = ?", {ids[2]});

    // All five rows are ticked, and the third will fail.
    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({ids[0], ids[1], ids[2], ids[3], ids[4]});
    const ferrow::qb::RunEnd end = runs.sendNewInvoices(rows);

    // Of 5 rows to handle, the run reached 3 (the two successes and the failing third), which is
    // why handled is 3 and succeeded is 2.
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::Failed);
    EXPECT_EQ(end.toHandle, 5);
    EXPECT_EQ(end.handled, 3);
    EXPECT_EQ(end.succeeded, 2);
    EXPECT_EQ(ferrow::qb::runSummary(data::SyncRunKind::Send, end),
              "2 invoices sent to QuickBooks, 1 failed. The run stopped at the invoice that failed (its Result says "
              "why); 2 invoices after it were left as they were.");
    EXPECT_EQ(rows[0].result, kSuccessful);
    EXPECT_EQ(rows[1].result, kSuccessful);
    // The missing client leaves an empty customer name, and the package's answer about it becomes
    // the row's Result.
    EXPECT_TRUE(rows[2].result.startsWith("Error 3140: There is an invalid reference to QuickBooks Customer \"\""))
        << rows[2].result.toStdString();
    // The last two rows were never reached, so they have no Result and no stored QBID.
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(rows[i].result, "") << i;
        EXPECT_EQ(qbidOf(ids[i]), "") << i;
    }
    EXPECT_EQ(held("Invoice").size(), 2);
}

// This checks how a run counts its rows and words its summary, including runs in which nothing was
// ticked.
TEST_F(QBSyncRunsTest, ARunCountsWhatSucceededAndWhatFailed)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 first = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    // An invoice with no lines fails on its own row but does not stop the run.
    const qint64 empty = addInvoice(harbor, 20, {});
    const qint64 sentElsewhere = addInvoice(harbor, 30, {{"Contract", "March", 1, 30}});
    const qint64 last = addInvoice(harbor, 40, {{"Contract", "March", 1, 40}});
    // Another copy sent one meanwhile: that is no failure of this run.
    d().exec("UPDATE Invoice SET QBID = '9Z-1' WHERE ID = ?", {sentElsewhere});
    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({first, empty, sentElsewhere, last});
    // Unticked, so the row counts neither toward toHandle nor as a failure.
    rows[3].ticked = false;

    // An invoice without lines fails on its own row; the run goes on past it.
    const ferrow::qb::RunEnd end = runs.sendNewInvoices(rows);
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::Completed);
    EXPECT_EQ(rows[1].result, "Error with invoice.");
    EXPECT_EQ(rows[2].result, "Already sent");
    // Three rows are ticked. The lineless row is the one failure, so the two successes are the
    // first row and the row found "Already sent". An invoice sent by another copy counts as a
    // success, not a failure.
    EXPECT_EQ(end.toHandle, 3);
    EXPECT_EQ(end.handled, 3);
    EXPECT_EQ(end.succeeded, 2);
    EXPECT_EQ(end.failed(), 1);
    EXPECT_EQ(ferrow::qb::runSummary(data::SyncRunKind::Send, end),
              "2 invoices sent to QuickBooks, 1 failed. The Result of the failed invoice says why.");
    // The status line is the summary's first sentence, without the pointer to the failed Result.
    EXPECT_EQ(ferrow::qb::runStatusLine(data::SyncRunKind::Send, end), "2 invoices sent to QuickBooks, 1 failed.");

    // Again: the row that succeeded is not counted again, the failing one fails again.
    const ferrow::qb::RunEnd again = runs.sendNewInvoices(rows);
    // The row sent in the first run is no longer counted, so two remain to handle: one succeeds
    // and the lineless one fails again.
    EXPECT_EQ(again.toHandle, 2);
    EXPECT_EQ(again.succeeded, 1);
    EXPECT_EQ(again.failed(), 1);
    // The first invoice still has exactly one transaction, and the unticked last row was never
    // sent.
    EXPECT_EQ(heldFor(first), QStringList{qbidOf(first)});
    EXPECT_EQ(qbidOf(last), "");

    // Nothing ticked: nothing to count, and the summary names what this kind of run would
    // have done.
    using Run = ferrow::qb::RunEnd (QBSyncRuns::*)(QList<SyncRow>&);
    // The table pairs each run kind with its method and the summary that names what that kind
    // would have done.
    const struct {
        data::SyncRunKind kind;
        Run run;
        const char* summary;
    } idle[] = {
        {data::SyncRunKind::Send, &QBSyncRuns::sendNewInvoices, "No ticked invoice was left to handle, so nothing was sent."},
        {data::SyncRunKind::Update, &QBSyncRuns::updateExistingInvoices,
         "No ticked invoice was left to handle, so nothing was updated."},
        {data::SyncRunKind::Delete, &QBSyncRuns::removeOldInvoices,
         "No ticked invoice was left to handle, so nothing was removed."},
    };
    // Each kind gets a single unticked row, so toHandle is 0 and only the summary's wording
    // differs.
    for (const auto& c : idle) {
        QList<SyncRow> none = rowsFor({last});
        none[0].ticked = false;
        // This calls the chosen run through a member pointer on the same runs object.
        const ferrow::qb::RunEnd end = (runs.*c.run)(none);
        EXPECT_EQ(end.toHandle, 0);
        EXPECT_EQ(ferrow::qb::runSummary(c.kind, end), c.summary);
    }
}

// The progress callback can stop a run between rows; what was already sent keeps its ID, and the
// next run finishes the rest.
TEST_F(QBSyncRunsTest, AStopBetweenRowsKeepsWhatWasSentAndLeavesTheRest)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    // This adds five invoices for the same client through the fixture's helper.
    const QList<qint64> ids = addInvoices(harbor, 5);
    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({ids[0], ids[1], ids[2], ids[3], ids[4]});
    // With row 1 unticked, 4 rows are left to handle, which is the total the progress callback
    // sees.
    rows[1].ticked = false;

    // Told to stop once two rows are done: the third is never started.
    QList<std::pair<qint64, qint64>> asked;
    int requestsAtStop = -1;
    // The callback receives (done, total) before each row, and returning false stops the run
    // there. It returns false once done reaches 2, so the third ticked row, row 3, is never
    // started.
    runs.setProgress([&](qint64 done, qint64 total) {
        asked.append({done, total});
        if (done == 2)
            requestsAtStop = int(tap->requests.size());
        return done < 2;
    });
    const ferrow::qb::RunEnd end = runs.sendNewInvoices(rows);
    // The callback was called three times: before the first, second and third ticked rows. The
    // third call was the stop.
    EXPECT_EQ(asked, (QList<std::pair<qint64, qint64>>{{0, 4}, {1, 4}, {2, 4}}));
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::Cancelled);
    EXPECT_EQ(end.handled, 2);
    EXPECT_EQ(end.succeeded, 2);
    // The message counts only ticked rows: 2 of 4 done and 2 not reached. It does not mention the
    // unticked row.
    EXPECT_EQ(end.message, "The run was cancelled after 2 of 4 invoices; the 2 it did not reach were left as they were.");
    EXPECT_EQ(int(tap->requests.size()), requestsAtStop) << "nothing was asked of the package after the stop";
    // The rows handled keep their stored IDs; the rest are as they were.
    for (int i : {0, 2}) {
        EXPECT_EQ(rows[i].result, kSuccessful) << i;
        EXPECT_EQ(rows[i].qbRef, qbidOf(ids[i])) << i;
        EXPECT_EQ(heldFor(ids[i]), QStringList{qbidOf(ids[i])}) << i;
    }
    // Row 1 was unticked, and rows 3 and 4 were not reached, so none of them has a Result, a QBID
    // or a held transaction.
    for (int i : {1, 3, 4}) {
        EXPECT_EQ(rows[i].result, "") << i;
        EXPECT_EQ(rows[i].qbRef, "") << i;
        EXPECT_EQ(qbidOf(ids[i]), "") << i;
        EXPECT_TRUE(heldFor(ids[i]).isEmpty()) << i;
    }

    // The next run takes up the rest, and sends nothing twice.
    runs.setProgress({});
    // Only rows 3 and 4 lack an ID, so 2 are handled. That brings the package to 4 invoices, with
    // nothing sent twice.
    const ferrow::qb::RunEnd rest = runs.sendNewInvoices(rows);
    EXPECT_EQ(rest.reason, ferrow::qb::RunEnd::Completed);
    EXPECT_EQ(rest.toHandle, 2);
    EXPECT_EQ(rest.succeeded, 2);
    EXPECT_EQ(held("Invoice").size(), 4);
}

// Before every add, the run checks the workspace again, so rows changed by another copy since the
// list was made are not added a second time.
TEST_F(QBSyncRunsTest, AnInvoiceIsNeverSentTwice)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 sentElsewhere = addInvoice(harbor, 10, {{"Contract", "Month", 1, 10}});
    const qint64 noLines = addInvoice(harbor, 10, {});
    // This invoice is deleted from the workspace after its row is made.
    const qint64 deleted = addInvoice(harbor, 15, {{"Contract", "Month", 1, 15}});
    const qint64 inv = addInvoice(harbor, 20, {{"Contract", "Month", 1, 20}});
    // Another copy sent the first invoice after this list was made, and deleted another.
    d().exec("UPDATE Invoice SET QBID = ? WHERE ID = ?", {QString("77-1"), sentElsewhere});
    // Its row should report "Invoice no longer exists." rather than be sent.
    d().exec("DELETE FROM Invoice WHERE ID = ?", {deleted});

    // The new transaction's ID cannot be stored: the invoice table is out of reach just then.
    tap->refuse = [&](const QString& rq) -> std::optional<std::pair<int, QString>> {
        // The hook sees each request before it is processed, and returning nullopt lets the
        // request through. Here it renames the Invoice table as the add passes, so the add
        // succeeds but storing the new ID fails.
        if (rq.contains("<InvoiceAddRq "))
            t.ownerDb().exec("ALTER TABLE Invoice RENAME TO InvoiceAway");
        return std::nullopt;
    };
    // The row list was made before the QBID update and the delete, so it is stale for rows 0 and
    // 2.
    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({sentElsewhere, noLines, deleted, inv});
    runs.sendNewInvoices(rows);
    // The row takes up the ID stored by the other copy instead of adding a transaction.
    EXPECT_EQ(rows[0].result, "Already sent");
    EXPECT_EQ(rows[0].qbRef, "77-1");
    EXPECT_EQ(rows[1].result, "Error with invoice.");
    EXPECT_EQ(rows[2].result, "Invoice no longer exists.");
    const QString added = rows[3].qbRef;
    ASSERT_FALSE(added.isEmpty());
    // The Result names the ID the package gave, so the transaction can be traced even though it
    // was not stored.
    EXPECT_TRUE(rows[3].result.startsWith("Error: sent to QuickBooks as " + added + ", but that ID could not be stored"))
        << rows[3].result.toStdString();

    // Once the table is back, the next press stores that ID and adds nothing.
    tap->refuse = nullptr;
    // With the table back, the row's kept qbRef is stored. The single InvoiceAddRq shows that the
    // second press added nothing.
    t.ownerDb().exec("ALTER TABLE InvoiceAway RENAME TO Invoice");
    runs.sendNewInvoices(rows);
    EXPECT_EQ(rows[3].result, kSuccessful);
    EXPECT_EQ(rows[3].qbRef, added);
    EXPECT_EQ(qbidOf(inv), added);
    EXPECT_EQ(held("Invoice").size(), 1);
    EXPECT_EQ(tap->count("InvoiceAddRq"), 1);
}

// If the customer lookup fails, the run cannot tell whether the customer exists, so it must add
// neither a customer nor an invoice.
TEST_F(QBSyncRunsTest, OnlyAMissingCustomerIsAdded)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 20, {{"Contract", "Month", 1, 20}});
    // This makes every customer query fail with status 1010, and the row's Result repeats it as
    // "Error 1010: …".
    tap->refuse = [](const QString& rq) -> std::optional<std::pair<int, QString>> {
        if (rq.contains("<CustomerQueryRq "))
            return std::pair<int, QString>{1010, "System not available"};
        return std::nullopt;
    };
    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({inv});
    runs.sendNewInvoices(rows);
    EXPECT_EQ(rows[0].result, "Error 1010: System not available");
    EXPECT_EQ(tap->count("CustomerAddRq"), 0);
    EXPECT_EQ(tap->count("InvoiceAddRq"), 0);
    EXPECT_TRUE(customers().isEmpty());
}

// An update modifies an invoice that stays an invoice under the same ID. Any change involving a
// credit memo is done by adding a new transaction and removing the old one.
TEST_F(QBSyncRunsTest, UpdatesInPlaceOrReplacesByKind)
{
    struct Case {
        const char* what;
        double firstTotal;
        double newTotal;
        double newPrice;
        const char* keptAs;   // "Invoice" or "CreditMemo"
        bool sameId;
    };
    // The four cases are invoice to invoice, credit to credit, invoice to credit and credit to
    // invoice. Only the first keeps its ID.
    const Case cases[] = {
        {"invoice stays an invoice", 100, 150, 150, "Invoice", true},
        {"credit memo is replaced", -100, -80, -80, "CreditMemo", false},
        {"invoice turned credit", 100, -30, -30, "CreditMemo", false},
        {"credit turned invoice", -100, 45, 45, "Invoice", false},
    };
    const qint64 harbor = addClient("Harbor Line Carriers");
    QBSyncRuns runs(tap);
    for (const Case& c : cases) {
        // Each case sends a fresh one-line invoice first, so the update has a transaction to
        // change.
        const qint64 inv = addInvoice(harbor, c.firstTotal, {{"Contract", "March", 1, c.firstTotal}});
        QList<SyncRow> sent = rowsFor({inv});
        runs.sendNewInvoices(sent);
        ASSERT_EQ(sent[0].result, kSuccessful) << c.what;
        const QString firstId = sent[0].qbRef;
        const QString firstKind = c.firstTotal < 0 ? "CreditMemo" : "Invoice";

        // The new lines are two units at half the new total plus a free fee, dated 2024-04-02. The
        // invoice is marked as needing an update.
        changeAndMark(inv, c.newTotal, {{"Contract", "April", 2, c.newPrice / 2}, {"Fee", "Late fee", 1, 0}},
                      QDate(2024, 4, 2));
        QList<SyncRow> rows = rowsFor({inv});
        // Every old transaction could be deleted here, so nothing is queued for a later delete
        // run.
        EXPECT_FALSE(runs.updateExistingInvoices(rows).deletionsQueued) << c.what;
        EXPECT_EQ(rows[0].result, kSuccessful) << c.what;
        EXPECT_EQ(rows[0].qbRef == firstId, c.sameId) << c.what;
        EXPECT_EQ(qbidOf(inv), rows[0].qbRef) << c.what;
        // After a successful update, NeedsUpdated is cleared.
        EXPECT_TRUE(needsUpdatedOf(inv).isNull()) << c.what;

        const auto now = heldById(c.keptAs, rows[0].qbRef);
        ASSERT_TRUE(now) << c.what;
        EXPECT_EQ(now->txnDate, "2024-04-02") << c.what;
        EXPECT_EQ(now->refNumber, QString::number(inv)) << c.what;
        // The expected rate is half the price in cents: 150 × 50 = 7500, which gives "75.00", and
        // −30 gives 1500, which is "15.00".
        const QString rate = ferrow::qb::amountText(qint64(std::abs(c.newPrice) * 50));
        EXPECT_EQ(now->lines, (QStringList{"Contract|April|2|" + rate, "Fee|Late fee|1|0.00"})) << c.what;
        // Credit memos made by an update carry no due date; invoices do.
        EXPECT_EQ(now->dueDate, QString(c.keptAs) == "Invoice" ? "2024-04-17" : "") << c.what;
        // When the ID changed, the transaction of the first kind must no longer be held.
        if (!c.sameId)
            EXPECT_FALSE(heldById(firstKind, firstId)) << c.what << ": the old transaction is gone";
    }
    // After four cases there are four transactions, one per invoice: each replacement removed what
    // it replaced.
    EXPECT_EQ(held("Invoice").size() + held("CreditMemo").size(), 4);
}

// Three rows fail or half-finish in different ways, and none may leave the invoice without a
// transaction in the package.
TEST_F(QBSyncRunsTest, AnUpdateThatCannotFinishLeavesTheOldTransactionSafe)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 lineless = addInvoice(harbor, -50, {{"Contract", "March", 1, -50}});
    const qint64 stuck = addInvoice(harbor, -60, {{"Contract", "March", 1, -60}});
    const qint64 gone = addInvoice(harbor, 70, {{"Contract", "March", 1, 70}});
    QBSyncRuns runs(tap);
    QList<SyncRow> sent = rowsFor({lineless, stuck, gone});
    runs.sendNewInvoices(sent);
    const QString linelessId = sent[0].qbRef, stuckId = sent[1].qbRef;

    // No lines any more: nothing changes in the accounting package.
    changeAndMark(lineless, -50, {}, QDate(2024, 4, 2));
    // The old credit memo cannot be deleted: the new one stands and the old one is queued.
    changeAndMark(stuck, -65, {{"Contract", "April", 1, -65}}, QDate(2024, 4, 2));
    // This refuses only the delete of the stuck row's old credit memo, with status 3170.
    tap->refuse = [&](const QString& rq) -> std::optional<std::pair<int, QString>> {
        if (rq.contains("<TxnDelRq ") && rq.contains(stuckId))
            return std::pair<int, QString>{3170, "The transaction is in use."};
        return std::nullopt;
    };
    // Deleted in the package by hand: the update stops with the package's answer.
    changeAndMark(gone, 75, {{"Contract", "April", 1, 75}}, QDate(2024, 4, 2));
    // This deletes the invoice in the package directly, outside the runs, so the update finds no
    // transaction to modify.
    ask("TxnDelRq", [&](QXmlStreamWriter& w) {
        w.writeTextElement("TxnDelType", "Invoice");
        w.writeTextElement("TxnID", sent[2].qbRef);
    });

    QList<SyncRow> rows = rowsFor({lineless, stuck, gone});
    // The stuck row's old memo could not be deleted, so the run reports deletions queued.
    EXPECT_TRUE(runs.updateExistingInvoices(rows).deletionsQueued);
    // Without lines the update fails on the row, and the old credit memo is left in place.
    EXPECT_EQ(rows[0].result, "Error with invoice.");
    EXPECT_TRUE(heldById("CreditMemo", linelessId));
    EXPECT_EQ(rows[1].result, kSuccessful);
    EXPECT_EQ(qbidOf(stuck), rows[1].qbRef);
    EXPECT_TRUE(heldById("CreditMemo", rows[1].qbRef));
    // The new memo is stored as the QBID, while the old one is still held and waits in the queue
    // under the same invoice.
    EXPECT_TRUE(heldById("CreditMemo", stuckId));
    const QList<data::QueuedDeletion> queued = data::queuedDeletions();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].invoiceId, stuck);
    EXPECT_EQ(queued[0].qbid, stuckId);
    // The package's answer for the missing transaction becomes the Result, and the old QBID is
    // kept.
    EXPECT_TRUE(rows[2].result.startsWith("Error 500: ")) << rows[2].result.toStdString();
    EXPECT_EQ(qbidOf(gone), sent[2].qbRef);
}

// Before adding anything, a run asks once about every item its ticked rows name, and stops if any
// is missing.
TEST_F(QBSyncRunsTest, ARunAddsNothingWhileTheCompanyFileLacksAnItemItsLinesName)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 plain = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    // "contract" in lower case is not reported missing, so item names here match regardless of
    // case.
    const qint64 surcharged = addInvoice(harbor, 25, {{"contract", "March", 1, 10}, {"Fuel Surcharge", "March", 1, 15}});
    const qint64 credit = addInvoice(harbor, -5, {{"Tolls", "Refund", 1, -5}});
    // This row is unticked, so its item is never asked about.
    const qint64 unticked = addInvoice(harbor, 7, {{"Mystery", "Not sent", 1, 7}});
    QBSyncRuns runs(tap);
    QList<SyncRow> rows = rowsFor({plain, surcharged, credit, unticked});
    rows[3].ticked = false;

    // One question for every item of the ticked rows, and nothing added: no customer either.
    ferrow::qb::RunEnd end = runs.sendNewInvoices(rows);
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::ItemsMissing);
    EXPECT_EQ(end.missingItems, (QStringList{"Fuel Surcharge", "Tolls"}));
    EXPECT_EQ(end.message.toStdString(),
              "QuickBooks has no items named \"Fuel Surcharge\" or \"Tolls\", which the lines of the ticked invoices "
              "name, so nothing was sent. Add them to the company file's item list, then run again.");
    // The only request is the item query, so no customer lookup or add was made.
    ASSERT_EQ(tap->requests.size(), 1);
    EXPECT_EQ(tap->count("ItemQueryRq"), 1);
    EXPECT_FALSE(tap->requests[0].contains("Mystery"));
    for (const SyncRow& r : rows)
        EXPECT_EQ(r.result, "") << r.invoiceId;
    EXPECT_TRUE(customers().isEmpty());
    EXPECT_TRUE(held("Invoice").isEmpty());

    // With the items in the company file the same rows go; a row sent already is not asked about.
    company->addItems({"Fuel Surcharge", "Tolls"});
    // The credit row is unticked now, so this run needs no Tolls line.
    rows[2].ticked = false;
    EXPECT_EQ(runs.sendNewInvoices(rows).reason, ferrow::qb::RunEnd::Completed);
    EXPECT_EQ(rows[0].result, kSuccessful);
    EXPECT_EQ(rows[1].result, kSuccessful);
    rows[2].ticked = true;
    tap->requests.clear();
    EXPECT_EQ(runs.sendNewInvoices(rows).reason, ferrow::qb::RunEnd::Completed);
    EXPECT_EQ(rows[2].result, kSuccessful);
    // Only the unsent credit row is asked about. Its Tolls item is asked; the Fuel Surcharge of
    // the row sent earlier is not.
    EXPECT_TRUE(tap->requests[0].contains("<FullName>Tolls</FullName>"));
    EXPECT_FALSE(tap->requests[0].contains("Fuel Surcharge"));

    // An update is asked about the same way, and changes nothing while an item is missing.
    changeAndMark(plain, 30, {{"Contract", "March", 1, 10}, {"Late Fee", "March", 1, 20}}, QDate(2024, 4, 2));
    QList<SyncRow> updates = rowsFor({plain});
    // The update run runs the same item check. With Late Fee missing, the held invoice keeps its
    // old line and NeedsUpdated stays "Y".
    end = runs.updateExistingInvoices(updates);
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::ItemsMissing);
    EXPECT_EQ(end.message.toStdString(),
              "QuickBooks has no item named \"Late Fee\", which the lines of the ticked invoices name, so nothing was "
              "sent. Add it to the company file's item list, then run again.");
    EXPECT_EQ(heldById("Invoice", rows[0].qbRef)->lines, QStringList{"Contract|March|1|10.00"});
    EXPECT_EQ(needsUpdatedOf(plain), "Y");
}

// Without accounting.txt in the program folder, every run kind stops before touching rows, the
// database's marks or the deletion queue.
TEST_F(QBSyncRunsTest, WithoutAccountingTxtNothingIsSentAnywhere)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    // The sixth argument stores a QBID, so this row is a candidate for an update run.
    const qint64 marked = addInvoice(harbor, 20, {{"Contract", "March", 1, 20}}, QDate(2024, 3, 28), QString("5A-1"));
    d().exec("UPDATE Invoice SET NeedsUpdated = 'Y' WHERE ID = ?", {marked});
    // The queue entry gives the delete run something to find.
    data::queueDeletion(77, "6B-1");
    QTemporaryDir programFolder;
    testing_support::markBuildFolder(programFolder.path());

    // The context holds the database, the program folder and no transport, so the transport has to
    // come from the folder's settings.
    QBSyncRuns runs(ferrow::qb::SyncContext{&d(), programFolder.path(), nullptr});
    EXPECT_FALSE(runs.isSetUp());
    using Run = ferrow::qb::RunEnd (QBSyncRuns::*)(QList<SyncRow>&);
    struct Case {
        const char* what;
        Run run;
        QList<SyncRow> rows;
    };
    Case cases[] = {
        {"send", &QBSyncRuns::sendNewInvoices, rowsFor({inv})},
        {"update", &QBSyncRuns::updateExistingInvoices, rowsFor({marked})},
        {"delete", &QBSyncRuns::removeOldInvoices, {{true, 77, "6B-1", QString()}}},
    };
    // Each kind ends NotSetUp, names the path it looked for, and leaves its row's Result empty.
    for (Case& c : cases) {
        const ferrow::qb::RunEnd end = (runs.*c.run)(c.rows);
        EXPECT_EQ(end.reason, ferrow::qb::RunEnd::NotSetUp) << c.what;
        EXPECT_TRUE(end.message.startsWith("The accounting package is not set up: Ferrow looked for accounting.txt in \"" +
                                           programFolder.path() + "/accounting.txt\", "))
            << end.message.toStdString();
        EXPECT_EQ(c.rows[0].result, "") << c.what;
    }
    EXPECT_EQ(qbidOf(inv), "");
    EXPECT_EQ(needsUpdatedOf(marked), "Y");
    EXPECT_EQ(data::queuedDeletions().size(), 1) << "a deletion is not taken for done";
    // No .db file appears in the folder: the run did not make up a company file of its own.
    EXPECT_TRUE(QDir(programFolder.path()).entryList({"*.db"}, QDir::Files).isEmpty()) << "no company file made up";

    // Once accounting.txt names the company file, the invoice goes there.
    QFile settings(QDir(programFolder.path()).filePath("accounting.txt"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The settings are key=value lines. Transport=CompanyFile together with a CompanyFile path
    // chooses the local company file.
    settings.write(("Transport=CompanyFile\nCompanyFile=" + company->path() + "\n").toUtf8());
    settings.close();
    // A new runs object is made after the file is written, and this one sends.
    QBSyncRuns configured(ferrow::qb::SyncContext{&d(), programFolder.path(), nullptr});
    QList<SyncRow> rows = rowsFor({inv});
    EXPECT_EQ(configured.sendNewInvoices(rows).reason, ferrow::qb::RunEnd::Completed);
    EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)});
}

// The demo's company file holds every item its invoices can name: the demo's unsent invoices and
// everything its billing list bills today go through.
TEST_F(QBSyncRunsTest, TheDemoFirmsInvoicesGoToTheCompanyFileTheDemoStocked)
{
    // This loads the demo data into the workspace database.
    demo::loadDemo(d(), false);
    QTemporaryDir programFolder;
    testing_support::markBuildFolder(programFolder.path());
    const QString companyFile = dir.filePath("demo-company.db");
    auto writeSettings = [&](const QString& text) {
        QFile settings(QDir(programFolder.path()).filePath("accounting.txt"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text.toUtf8());
    };
    // Only a company file of ours is stocked.
    EXPECT_EQ(demo::stockCompanyFile(d(), programFolder.path()), "");
    // A URL setting or an unknown transport also leaves nothing stocked.
    for (const char* other : {"URL=http://127.0.0.1:9/qbxml", "Transport=Fax"}) {
        writeSettings(other);
        EXPECT_EQ(demo::stockCompanyFile(d(), programFolder.path()), "") << other;
    }
    writeSettings("Transport=CompanyFile\nCompanyFile=" + companyFile);
    // Stocking twice returns the same path both times, without an error.
    EXPECT_EQ(demo::stockCompanyFile(d(), programFolder.path()), companyFile);
    EXPECT_EQ(demo::stockCompanyFile(d(), programFolder.path()), companyFile) << "again, without complaint";

    // This bills today's lines and turns them into invoices, so the send covers freshly made
    // invoices as well as the demo's unsent ones.
    const QList<data::billing::Line> lines = data::billing::refill(d(), "tester", QDate::currentDate()).lines;
    ASSERT_FALSE(lines.isEmpty());
    data::billing::createInvoices(d(), lines, QDate::currentDate(), "tester", QDateTime::currentDateTime(),
                                  QDate::currentDate());
    QList<SyncRow> rows;
    // Every invoice the send list offers becomes a ticked row with no stored ID.
    for (const data::SyncListInvoice& i : data::invoicesToSend(d()))
        rows.append({true, i.id, QString(), QString()});
    QBSyncRuns runs(ferrow::qb::SyncContext{&d(), programFolder.path(), nullptr});
    const ferrow::qb::RunEnd end = runs.sendNewInvoices(rows);
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::Completed) << end.message.toStdString();
    for (const SyncRow& r : rows)
        EXPECT_EQ(r.result, kSuccessful) << r.invoiceId;
    // Contract months, tests, tasks, and a credit memo among them.
    ferrow::qb::CompanyFile demoCompany(companyFile);
    QSet<QString> items;
    int creditMemos = 0;
    // Both transaction kinds are queried with their lines, to gather every item named and to count
    // the credit memos.
    for (const char* type : {"Invoice", "CreditMemo"}) {
        const ferrow::qb::Element rs = ferrow::qb::responseElement(
            demoCompany.process(ferrow::qb::request([&](QXmlStreamWriter& w) {
                w.writeStartElement(QString(type) + "QueryRq");
                w.writeTextElement("IncludeLineItems", "true");
                w.writeEndElement();
            })),
            QString(type) + "QueryRs");
        // Only the CreditMemo query adds to the credit memo count.
        creditMemos += QString(type) == "CreditMemo" ? int(rs.childrenNamed("CreditMemoRet").size()) : 0;
        for (const auto* txn : rs.childrenNamed(QString(type) + "Ret"))
            for (const auto* line : txn->childrenNamed(QString(type) + "LineRet"))
                items << line->child("ItemRef")->childText("FullName");
    }
    // Items of each kind the demo bills must have reached the company file.
    for (const char* item : {"Contract", "Drug And Alcohol Test", "Driver File Review", "Safety Meeting"})
        EXPECT_TRUE(items.contains(item)) << item;
    EXPECT_EQ(creditMemos, 1);
}

// The delete run removes queued invoices and credit memos alike, skips unticked rows, and keeps
// the queue entry only for a row that fails.
TEST_F(QBSyncRunsTest, DeletesQueuedTransactionsOfEitherKind)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 100, {{"Contract", "March", 1, 100}});
    const qint64 credit = addInvoice(harbor, -40, {{"Contract", "Refund", 1, -40}});
    const qint64 busy = addInvoice(harbor, 60, {{"Contract", "March", 1, 60}});
    QBSyncRuns runs(tap);
    QList<SyncRow> sent = rowsFor({inv, credit, busy});
    runs.sendNewInvoices(sent);
    // Deleted in the workspace: their transactions wait in the queue, with two that the
    // package no longer holds.
    for (int i = 0; i < 3; ++i)
        data::queueDeletion(sent[i].invoiceId, sent[i].qbRef);
    // The package holds no transaction for either of these two IDs, yet both still count among the
    // successes.
    data::queueDeletion(501, "1ZZ-1700000000");
    data::queueDeletion(502, "Removed - tester - 3/1/2024 9:00:00 AM");
    tap->refuse = [&](const QString& rq) -> std::optional<std::pair<int, QString>> {
        if (rq.contains("<TxnDelRq ") && rq.contains(sent[2].qbRef))
            return std::pair<int, QString>{3170, "The transaction is in use."};
        return std::nullopt;
    };

    QList<SyncRow> rows;
    for (const data::QueuedDeletion& q : data::queuedDeletions())
        rows.append({true, q.invoiceId, q.qbid, QString()});
    // Row 503 is unticked, so it is neither handled nor given a Result.
    rows.append({false, 503, "1YY-1", QString()});
    const ferrow::qb::RunEnd end = runs.removeOldInvoices(rows);
    EXPECT_EQ(end.reason, ferrow::qb::RunEnd::Completed);
    // Five ticked rows: the three sent, plus the two IDs the package lacks. Only the refused
    // invoice fails, leaving 4 successes.
    EXPECT_EQ(end.toHandle, 5);
    EXPECT_EQ(end.handled, 5);
    EXPECT_EQ(end.succeeded, 4);
    EXPECT_EQ(ferrow::qb::runSummary(data::SyncRunKind::Delete, end),
              "4 invoices deleted from QuickBooks, 1 failed. The Result of the failed invoice says why.");

    // The failing row keeps its queue entry; the run goes on past it.
    for (const SyncRow& r : rows) {
        if (r.qbRef == sent[2].qbRef)
            EXPECT_EQ(r.result, "Error 3170: The transaction is in use.");
        else if (r.ticked)
            EXPECT_EQ(r.result, kSuccessful) << r.qbRef.toStdString();
        else
            EXPECT_EQ(r.result, "");
    }
    // Only the refused invoice is still held, and it is the only entry left in the queue.
    EXPECT_TRUE(held("CreditMemo").isEmpty());
    ASSERT_EQ(held("Invoice").size(), 1);
    EXPECT_EQ(held("Invoice")[0].id, sent[2].qbRef);
    const QList<data::QueuedDeletion> left = data::queuedDeletions();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].qbid, sent[2].qbRef);
    // Each transaction went through the kind it is.
    EXPECT_TRUE(tap->requests.filter("<TxnDelType>CreditMemo</TxnDelType>").size() == 1);
}

// When another workstation stores an ID while this run's add is in flight, this run keeps that ID
// and deletes its own extra transaction. If the delete is refused, it queues the transaction.
TEST_F(QBSyncRunsTest, OfTwoWorkstationsSendingOneInvoiceTheSecondTakesItsTransactionBack)
{
    struct Case {
        const char* what;
        bool deletionRefused;
        const char* result;
    };
    // Each case holds the %1 text that completes the Result, once the extra transaction's ID is
    // filled in.
    const Case cases[] = {
        {"deleted again", false, "the transaction this run added (%1) was deleted again."},
        {"queued", true, "the transaction this run added (%1) waits on the list of transactions to delete."},
    };
    const qint64 harbor = addClient("Harbor Line Carriers");
    // The other workstation: its own connection to the database and to the company file.
    std::unique_ptr<db::Database> second = t.openSecond();
    // The other workstation uses its own database connection and its own CompanyFile on the same
    // company file, so its requests do not pass through the tap.
    QBSyncRuns there(std::make_shared<ferrow::qb::CompanyFile>(dir.filePath("company.db")), *second);
    QBSyncRuns here(tap);
    for (const Case& c : cases) {
        const qint64 inv = addInvoice(harbor, 10, {{"Contract", c.what, 1, 10}});
        // Both looked the invoice up and found nothing; the other one stores its ID while
        // this one's add is on its way.
        bool sentThere = false;
        tap->refuse = [&](const QString& rq) -> std::optional<std::pair<int, QString>> {
            // std::exchange lets the other workstation's send happen only on the first add this
            // case sees, just before this run's add is processed.
            if (rq.contains("<InvoiceAddRq ") && !std::exchange(sentThere, true)) {
                QList<SyncRow> rows = rowsFor({inv});
                there.sendNewInvoices(rows);
                EXPECT_EQ(rows[0].result, kSuccessful) << c.what;
            }
            // In the second case, deleting the extra transaction is refused, so it has to go on
            // the deletion queue.
            if (rq.contains("<TxnDelRq ") && c.deletionRefused)
                return std::pair<int, QString>{3170, "The transaction is in use."};
            return std::nullopt;
        };
        QList<SyncRow> rows = rowsFor({inv});
        const ferrow::qb::RunEnd end = here.sendNewInvoices(rows);
        EXPECT_EQ(end.reason, ferrow::qb::RunEnd::Completed) << c.what;
        EXPECT_EQ(rows[0].qbRef, qbidOf(inv)) << c.what;
        // Whichever case applies, the row ends with the other workstation's ID, and its Result
        // starts with this fixed sentence.
        EXPECT_TRUE(rows[0].result.startsWith("Sent by another workstation meanwhile; ")) << rows[0].result.toStdString();
        // Here the extra transaction was deleted at once, leaving one transaction for the invoice.
        if (!c.deletionRefused) {
            EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)}) << c.what;
            continue;
        }
        // The second transaction waits in the deletion queue, and goes with the delete run.
        const QList<data::QueuedDeletion> queued = data::queuedDeletions();
        ASSERT_EQ(queued.size(), 1) << c.what;
        // The queued ID fills in %1, so the Result names the transaction that is waiting.
        EXPECT_EQ(rows[0].result.toStdString(),
                  ("Sent by another workstation meanwhile; " + QString::fromUtf8(c.result).arg(queued[0].qbid)).toStdString());
        tap->refuse = nullptr;
        QList<SyncRow> deletions{{true, queued[0].invoiceId, queued[0].qbid, QString()}};
        // A delete run with the hook cleared removes the queued extra, and one transaction per
        // invoice remains.
        here.removeOldInvoices(deletions);
        EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)}) << c.what;
    }
}

// Two threads send the same 16 invoices at once, and each invoice must end with exactly one
// transaction.
TEST_F(QBSyncRunsTest, TwoRunsAtOnceLeaveOneTransactionPerInvoice)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    QList<qint64> ids;
    // Every fourth invoice (i = 3, 7, 11, 15) has a negative total, −13 for i = 3, so credit memos
    // race too.
    for (int i = 0; i < 16; ++i)
        ids << addInvoice(harbor, i % 4 == 3 ? -10 - i : 10 + i, {{"Contract", "Month", 1, i % 4 == 3 ? -10.0 - i : 10.0 + i}});
    // Two workstations, each with its own connection to the database and to the company file,
    // send the same list at the same time.
    auto workstation = [&](QList<SyncRow>* rows) {
        // Each thread opens its own connection and company file, and builds its runs object inside
        // the thread.
        std::unique_ptr<db::Database> connection = t.openSecond();
        QBSyncRuns runs(std::make_shared<ferrow::qb::CompanyFile>(dir.filePath("company.db")), *connection);
        for (qint64 id : ids)
            rows->append({true, id, QString(), QString()});
        runs.sendNewInvoices(*rows);
    };
    QList<SyncRow> first, second;
    // The two threads get separate row lists, so their Results can be shown side by side on a
    // failure.
    std::thread a(workstation, &first);
    std::thread b(workstation, &second);
    a.join();
    b.join();
    // Each invoice must have one held transaction, and it must match the QBID stored by whichever
    // run won.
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(heldFor(ids[i]), QStringList{qbidOf(ids[i])})
            << "invoice " << i << ": " << first[i].result.toStdString() << " / " << second[i].result.toStdString();
}
