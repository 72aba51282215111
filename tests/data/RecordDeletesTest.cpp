// Deleting a contract's records: the invoice with what it billed and its accounting
// transaction, the client contact with its task lines, and the others alone.
#include "data/Invoices.h"
#include "data/RecordDeletes.h"
#include "db/Record.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using data::RecordList;
using testing_support::TestDb;

namespace {

// Each test gets a fresh TestDb. The helpers insert a row and return its new ID, read a single
// value, or count rows.
class RecordDeletes : public ::testing::Test {
protected:
    qint64 insert(const QString& table, const db::Fields& fields) { return db::insertRecord(t.db(), table, fields); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return t.db().scalar(sql, params); }
    // The table and the condition are pasted into the SQL, and the parameters bind to the
    // condition's "?" marks. The default "1 = 1" makes count(table) count every row.
    int count(const QString& table, const QString& where = "1 = 1", const QVariantList& params = {})
    {
        return scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where, params).toInt();
    }

    // Each test works on this database. ownerDb() is the connection these tests use to change the
    // schema itself.
    TestDb t;
};

TEST_F(RecordDeletes, AnInvoiceGoesWithItsLinesQueuesARealTransactionAndUnbillsItsWork)
{
    // what labels the trace, qbid is the value stored in the invoice's QBID column, and queued
    // says whether the delete should leave a row in QBInvoicesToBeDeleted.
    struct Case {
        const char* what;
        QVariant qbid;
        bool queued;
    };
    // The cases are a null value, an empty text, a transaction ID and a "Removed" marker text.
    // Only the transaction ID is expected to be queued.
    const Case cases[] = {
        {"never sent", QVariant(), false},
        {"empty", QString(""), false},
        {"a transaction", QString("TX-1"), true},
        {"taken off the sync's list", QString("Removed - bob - 1/1/2010 3:00:00 PM"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the queue is cleared between rounds. Rows in the other tables pile up, so every
        // later check filters by the IDs made in this round.
        t.db().exec("DELETE FROM QBInvoicesToBeDeleted");
        const qint64 invoice = insert("Invoice", {{"InvoiceDate", QDate(2010, 1, 1)}, {"QBID", c.qbid}});
        // A second invoice with its own line and task line. Its rows must survive, which shows the
        // delete works only by the given invoice ID.
        const qint64 kept = insert("Invoice", {{"InvoiceDate", QDate(2009, 1, 1)}});
        insert("InvoiceItems", {{"InvoiceID", invoice}, {"ItemType", "Contract"}});
        insert("InvoiceItems", {{"InvoiceID", kept}, {"ItemType", "Contract"}});
        // The test row and the task line point at the invoice. After the delete they are expected
        // to stay, with InvoiceID set to NULL, rather than being deleted.
        const qint64 test = insert("DrugAlcoholTest", {{"InvoiceID", invoice}});
        const qint64 contact = insert("CustomerContact", {});
        const qint64 task = insert("CustomerContactTask", {{"ContactID", contact}, {"InvoiceID", invoice}});
        const qint64 otherTask = insert("CustomerContactTask", {{"ContactID", contact}, {"InvoiceID", kept}});

        // The delete goes through the generic deleteRecord with the Invoices list, so this also
        // checks that the list leads to the invoice-specific delete.
        EXPECT_TRUE(data::deleteRecord(RecordList::Invoices, invoice));

        EXPECT_EQ(count("Invoice", "ID = ?", {invoice}), 0);
        EXPECT_EQ(count("InvoiceItems", "InvoiceID = ?", {invoice}), 0);
        EXPECT_EQ(count("InvoiceItems", "InvoiceID = ?", {kept}), 1);
        EXPECT_EQ(count("QBInvoicesToBeDeleted"), c.queued ? 1 : 0);
        if (c.queued)
            EXPECT_EQ(count("QBInvoicesToBeDeleted", "InvoiceID = ? AND QBID = ?", {invoice, c.qbid}), 1);
        EXPECT_TRUE(scalar("SELECT InvoiceID FROM DrugAlcoholTest WHERE ID = ?", {test}).isNull());
        EXPECT_TRUE(scalar("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {task}).isNull());
        // The same contact's other task line still points at the kept invoice, so unbilling
        // touches only lines of the deleted invoice.
        EXPECT_EQ(scalar("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {otherTask}).toLongLong(), kept);
        // Deleted twice (another copy was first): nothing more is queued.
        EXPECT_FALSE(data::deleteInvoice(invoice));
        // The second delete returns false, and the queue count stays as it was, so a repeat delete
        // does not queue the transaction twice.
        EXPECT_EQ(count("QBInvoicesToBeDeleted"), c.queued ? 1 : 0);
    }
}

// Dropping InvoiceItems makes the delete fail partway. Every check after the throw expects the
// state from before the call, so the invoice, the queue and the test's link all roll back
// together.
TEST_F(RecordDeletes, AFailingInvoiceDeleteLeavesEverythingAsItWas)
{
    const qint64 invoice = insert("Invoice", {{"InvoiceDate", QDate(2010, 1, 1)}, {"QBID", "TX-1"}});
    const qint64 test = insert("DrugAlcoholTest", {{"InvoiceID", invoice}});
    t.ownerDb().exec("DROP TABLE InvoiceItems");
    EXPECT_THROW(data::deleteInvoice(invoice), db::DbError);
    // A failed delete must not leave a transaction open on the connection that later work shares.
    EXPECT_FALSE(t.db().inTransaction());
    EXPECT_EQ(count("Invoice"), 1);
    EXPECT_EQ(count("QBInvoicesToBeDeleted"), 0);
    EXPECT_EQ(scalar("SELECT InvoiceID FROM DrugAlcoholTest WHERE ID = ?", {test}).toLongLong(), invoice);
}

// Contacts take their task lines with them; the other record kinds delete one row by ID.
TEST_F(RecordDeletes, AClientContactGoesWithItsTaskLinesAndOthersGoAlone)
{
    const qint64 gone = insert("CustomerContact", {});
    const qint64 stays = insert("CustomerContact", {});
    insert("CustomerContactTask", {{"ContactID", gone}});
    insert("CustomerContactTask", {{"ContactID", gone}});
    insert("CustomerContactTask", {{"ContactID", stays}});
    // Both of the first contact's lines must go, and the line of the second contact must stay.
    EXPECT_TRUE(data::deleteRecord(RecordList::Contacts, gone));
    EXPECT_EQ(count("CustomerContact"), 1);
    EXPECT_EQ(count("CustomerContactTask", "ContactID = ?", {gone}), 0);
    EXPECT_EQ(count("CustomerContactTask", "ContactID = ?", {stays}), 1);
    // Deleting an ID that no longer exists returns false instead of throwing.
    EXPECT_FALSE(data::deleteRecord(RecordList::Contacts, gone));

    const RecordList plain[] = {RecordList::Vehicles, RecordList::Drivers,   RecordList::Accidents,
                                RecordList::Inspections, RecordList::DrugTests, RecordList::RegDocs,
                                RecordList::SafetyScores, RecordList::Notes, RecordList::OnsiteReports};
    for (const RecordList list : plain) {
        // recordTable gives each list's table name, so one loop covers every plain kind with the
        // same insert and count.
        const QString table = data::recordTable(list);
        SCOPED_TRACE(table.toStdString());
        // Both rows share ContractID 1. The ID-filtered counts show that only the asked-for row
        // goes, not the whole contract's rows.
        const qint64 id = insert(table, {{"ContractID", 1}});
        const qint64 kept = insert(table, {{"ContractID", 1}});
        EXPECT_TRUE(data::deleteRecord(list, id));
        EXPECT_EQ(count(table, "ID = ?", {id}), 0);
        EXPECT_EQ(count(table, "ID = ?", {kept}), 1);
        EXPECT_FALSE(data::deleteRecord(list, id));
    }
}

} // namespace
