// What the accounting sync reads and writes of invoices, on both databases.
#include "data/QBSync.h"
#include "db/Record.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Adds a customer with InActive set to 0. Any extra columns in more are added after Name and
// InActive.
qint64 addClient(db::Database& d, const QString& name, const db::Fields& more = {})
{
    db::Fields f = {{"Name", name}, {"InActive", 0}};
    f += more;
    return db::insertRecord(d, "Customer", f);
}

// Inserts an invoice with fixed dates and Total equal to Subtotal. qbid and needsUpdated default
// to NULL, so tests can set NULL and empty text apart.
qint64 addInvoice(db::Database& d, qint64 client, double total, const QVariant& qbid = QVariant(),
                  const QVariant& needsUpdated = QVariant())
{
    return db::insertRecord(d, "Invoice",
                            {{"CustomerID", client}, {"InvoiceDate", QDate(2024, 3, 28)}, {"DueDate", QDate(2024, 4, 27)},
                             {"Subtotal", total}, {"Tax", 0.0}, {"Total", total}, {"Paid", 0.0}, {"QBID", qbid},
                             {"NeedsUpdated", needsUpdated}});
}

// Keeps only the ids, so list order can be compared in one check.
QList<qint64> idsOf(const QList<data::SyncListInvoice>& rows)
{
    QList<qint64> ids;
    for (const auto& r : rows)
        ids << r.id;
    return ids;
}

} // namespace

// invoicesToSend takes invoices whose QBID is NULL or empty, whatever their mark. invoicesToUpdate
// takes those with a QBID and a non-empty NeedsUpdated mark, whatever its text.
TEST(QBSyncData, ListsTakeTheirInvoicesInClientOrder)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 zephyr = addClient(d, "Zephyr Haulage");
    const qint64 acme = addClient(d, "acme Freight");
    const qint64 unsentZ = addInvoice(d, zephyr, 100);
    const qint64 unsentA = addInvoice(d, acme, 50, QString(""));
    const qint64 orphan = addInvoice(d, 9999, 10);                        // its client row is gone
    const qint64 markedButUnsent = addInvoice(d, acme, 20, QString(""), QString("Y"));
    const qint64 sent = addInvoice(d, acme, 30, QString("1A-1"));
    const qint64 sentMarkedZ = addInvoice(d, zephyr, 40, QString("1B-1"), QString("Yes"));
    const qint64 sentMarkedA = addInvoice(d, acme, 45, QString("1C-1"), QString("1"));
    addInvoice(d, acme, 60, QString("1D-1"), QString(""));                // mark empty: not for update

    // Sorted by client name ignoring case: the orphan's missing name comes first, then acme's two
    // in the order they were added, then Zephyr. A case-sensitive sort would put Zephyr before
    // acme.
    EXPECT_EQ(idsOf(data::invoicesToSend(d)), (QList<qint64>{orphan, unsentA, markedButUnsent, unsentZ}));
    EXPECT_EQ(idsOf(data::invoicesToUpdate(d)), (QList<qint64>{sentMarkedA, sentMarkedZ}));
    // sent has a QBID and no mark, so it appears in neither list.
    Q_UNUSED(sent);

    const data::SyncListInvoice first = data::invoicesToSend(d).first();
    // A client row that is gone reads as an empty name, not a failure.
    EXPECT_EQ(first.customerName, "");
    EXPECT_EQ(first.qbid, "");
    EXPECT_EQ(db::toDouble(first.total), 10.0);
}

TEST(QBSyncData, RemovingFromTheListMarksOnlyUnsentInvoices)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 client = addClient(d, "Harbor Line Carriers");
    const qint64 unsent = addInvoice(d, client, 100, QVariant(), QString("Y"));
    const qint64 empty = addInvoice(d, client, 100, QString(""));
    const qint64 sentMeanwhile = addInvoice(d, client, 100, QString("1A-77"), QString("Y"));

    // The marker is Removed, the user name, then the date as month/day/year and a 12-hour time
    // with seconds. The apostrophe in the name passes through unchanged.
    const QString marker = data::removedMarker("o'brien", QDateTime(QDate(2024, 3, 28), QTime(15, 4, 5)));
    EXPECT_EQ(marker, "Removed - o'brien - 3/28/2024 3:04:05 PM");
    // Only the two invoices with a NULL or empty QBID are marked; the one sent meanwhile is
    // skipped, so the count is 2.
    EXPECT_EQ(data::removeFromSyncList({unsent, empty, sentMeanwhile}, marker, d), 2);

    auto qbid = [&](qint64 id) { return db::toText(d.scalar("SELECT QBID FROM Invoice WHERE ID = ?", {id})); };
    auto mark = [&](qint64 id) { return d.scalar("SELECT NeedsUpdated FROM Invoice WHERE ID = ?", {id}); };
    EXPECT_EQ(qbid(unsent), marker);
    // Marking also clears NeedsUpdated on the rows it changes, while the skipped row keeps its
    // mark.
    EXPECT_TRUE(mark(unsent).isNull());
    EXPECT_EQ(qbid(empty), marker);
    EXPECT_EQ(qbid(sentMeanwhile), "1A-77");
    EXPECT_EQ(db::toText(mark(sentMeanwhile)), "Y");
    // A marked QBID is no longer empty, so nothing is left to send.
    EXPECT_TRUE(data::invoicesToSend(d).isEmpty());
}

TEST(QBSyncData, AnInvoiceAsItIsSent)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 client = addClient(d, "Harbor Line Carriers");
    // The negative total checks sign handling: -12.5 reads back as -125000 units, ten thousand
    // units to the unit.
    const qint64 inv = addInvoice(d, client, -12.5, QString("9F-1"));
    struct Line {
        int row;
        const char* type;
        double qty;
        double price;
    };
    // The lines are inserted out of Row order, and syncInvoiceLines returns them ordered by Row.
    for (const Line& l : {Line{3, "Driver File Review", 2.455, 0.125}, Line{1, "Contract", 1, 850},
                          Line{2, "Drug And Alcohol Test", 1, -55.005}})
        db::insertRecord(d, "InvoiceItems", {{"InvoiceID", inv}, {"Row", l.row}, {"ItemType", QString(l.type)},
                                             {"Description", QString("line %1").arg(l.row)}, {"Qty", l.qty},
                                             {"PriceEach", l.price}, {"PriceExt", l.qty * l.price}});

    const std::optional<data::SyncInvoice> read = data::syncInvoice(inv, d);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->customerName, "Harbor Line Carriers");
    EXPECT_EQ(read->invoiceDate, QDate(2024, 3, 28));
    EXPECT_EQ(read->dueDate, QDate(2024, 4, 27));
    EXPECT_EQ(read->total.units(), -125000);
    EXPECT_EQ(read->qbid, "9F-1");
    // An id with no invoice gives an empty optional.
    EXPECT_FALSE(data::syncInvoice(inv + 1, d));

    const QList<data::SyncInvoiceLine> lines = data::syncInvoiceLines(inv, d);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].itemType, "Contract");
    // -55.005 becomes -550050 units and 0.125 becomes 1250, so four decimal places are kept rather
    // than rounded to cents.
    EXPECT_EQ(lines[1].priceEach.units(), -550050);
    EXPECT_EQ(lines[2].description, "line 3");
    EXPECT_EQ(lines[2].priceEach.units(), 1250);
}

TEST(QBSyncData, TheClientOfANewCustomer)
{
    TestDb t;
    db::Database& d = t.db();
    addClient(d, "Harbor Line Carriers",
              {{"Address1", QString("12 Pier St")}, {"City", QString("Erie")}, {"State", QString("PA")},
               {"Zip", QString("16501")}, {"Phone1", QString("(814) 555-0101")}, {"Phone2", QVariant()},
               {"PrimaryContact", QString("Dana Holt")}, {"Email", QString("ap@harbor.example")}});

    // The name match ignores case but needs the whole name; an empty or partial name finds
    // nothing.
    const std::optional<data::AccountingCustomer> c = data::accountingCustomer("HARBOR LINE CARRIERS", d);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->address1, "12 Pier St");
    EXPECT_EQ(c->address2, "");
    // A column never set reads as an empty but non-null string, as does the Phone2 stored as NULL.
    EXPECT_FALSE(c->address2.isNull());
    EXPECT_EQ(c->phone2, "");
    EXPECT_EQ(c->contact, "Dana Holt");
    EXPECT_EQ(c->zip, "16501");
    EXPECT_FALSE(data::accountingCustomer("", d));
    EXPECT_FALSE(data::accountingCustomer("Harbor Line", d));
}

TEST(QBSyncData, TheDeletionQueue)
{
    TestDb t;
    db::Database& d = t.db();
    data::queueDeletion(12, "1C-3", d);
    data::queueDeletion(7, "1A-1", d);
    data::queueDeletion(12, "1B-2", d);

    // The list is not in insertion order: invoice 7, queued second, comes first.
    const QList<data::QueuedDeletion> queued = data::queuedDeletions(d);
    ASSERT_EQ(queued.size(), 3);
    EXPECT_EQ(queued[0].invoiceId, 7);
    EXPECT_EQ(queued[0].qbid, "1A-1");

    // A row goes only when both of its columns match.
    EXPECT_FALSE(data::removeQueuedDeletion(7, "1C-3", d));
    EXPECT_TRUE(data::removeQueuedDeletion(12, "1C-3", d));
    // Removing the same pair again returns false, so the result tells whether a row was actually
    // removed.
    EXPECT_FALSE(data::removeQueuedDeletion(12, "1C-3", d));
    EXPECT_EQ(data::queuedDeletions(d).size(), 2);
}

TEST(QBSyncData, TheItemsALongListOfInvoicesNames)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 client = addClient(d, "Harbor Line Carriers");
    // More invoices than one statement binds at once; the names differ only in case, or are
    // empty, across them.
    QList<qint64> ids;
    {
        db::Transaction tx(d);
        // Inserts 1200 invoices in one transaction. Item names cycle through Contract, CONTRACT
        // and empty, and invoice 1100 alone names Tolls.
        for (int i = 0; i < 1200; ++i) {
            const qint64 id = addInvoice(d, client, 10);
            const QString item = i == 1100 ? "Tolls" : i % 3 == 0 ? "Contract" : i % 3 == 1 ? "CONTRACT" : "";
            db::insertRecord(d, "InvoiceItems", {{"InvoiceID", id}, {"Row", 1}, {"ItemType", item}, {"Qty", 1.0},
                                                 {"PriceEach", 10.0}, {"PriceExt", 10.0}});
            ids << id;
        }
        tx.commit();
    }
    // An invoice outside the list, whose item must not appear in the result.
    const qint64 other = addInvoice(d, client, 10);
    db::insertRecord(d, "InvoiceItems", {{"InvoiceID", other}, {"Row", 1}, {"ItemType", QString("Fuel Surcharge")},
                                         {"Qty", 1.0}, {"PriceEach", 10.0}, {"PriceExt", 10.0}});

    // Two names are expected: the case variants fold into one Contract, empty names are dropped,
    // and Tolls comes after it. Which spelling of Contract survives is not fixed, so the check
    // lowercases it.
    const QStringList names = data::lineItemNames(ids, d);
    ASSERT_EQ(names.size(), 2) << names.join(", ").toStdString();
    EXPECT_EQ(names[0].toLower(), "contract");
    EXPECT_EQ(names[1], "Tolls");
    // An empty id list gives an empty result.
    EXPECT_TRUE(data::lineItemNames({}, d).isEmpty());

    // Every item an invoice line can name: the two fixed kinds and each task type.
    const QStringList all = data::billingItemNames(d);
    EXPECT_TRUE(all.contains("Contract"));
    EXPECT_TRUE(all.contains("Drug And Alcohol Test"));
    // Reads the name stored under task type ID 4 instead of writing it out, so the check follows
    // whatever that row holds.
    EXPECT_TRUE(all.contains(db::toText(d.scalar("SELECT Name FROM ContactTaskType WHERE ID = 4"))));
}
