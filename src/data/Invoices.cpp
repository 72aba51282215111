#include "data/Invoices.h"

namespace data {

namespace {

// The accounting sync's mark on an invoice it took off its list; not a transaction to delete.
const char* const kRemovedMark = "Removed - ";

} // namespace

bool deleteInvoice(qint64 invoiceID, db::Database& database)
{
    db::Transaction transaction(database);
    database.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) SELECT ID, QBID FROM Invoice "
                  "WHERE ID = ? AND QBID IS NOT NULL AND QBID <> '' AND QBID NOT LIKE ?",
                  {invoiceID, QString::fromLatin1(kRemovedMark) + "%"});
    // What the invoice billed can be billed again.
    database.exec("UPDATE DrugAlcoholTest SET InvoiceID = NULL WHERE InvoiceID = ?", {invoiceID});
    database.exec("UPDATE CustomerContactTask SET InvoiceID = NULL WHERE InvoiceID = ?", {invoiceID});
    database.exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {invoiceID});
    const bool deleted = database.exec("DELETE FROM Invoice WHERE ID = ?", {invoiceID}) > 0;
    transaction.commit();
    return deleted;
}

} // namespace data
