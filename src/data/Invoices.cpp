#include "data/Invoices.h"

#include "db/InvoicedRuns.h"

#include <QSqlQuery>

namespace data {

namespace {

// The accounting sync's mark on an invoice it took off its list; not a transaction to delete.
const char* const kRemovedMark = "Removed - ";

} // namespace

bool deleteInvoice(qint64 invoiceID, db::Database& database)
{
    db::Transaction transaction(database);
    db::invoicedRuns::lockInvoicing(database);
    // The contracts whose invoiced months this invoice holds. The database cuts their runs back
    // as the lines go; they are extended again over the months still invoiced after the cut.
    QList<qint64> monthContracts;
    {
        QSqlQuery q = database.query("SELECT DISTINCT ContractID FROM InvoiceItems WHERE InvoiceID = ?"
                                     " AND ItemType = 'Contract' AND ContractID IS NOT NULL",
                                     {invoiceID});
        while (q.next())
            monthContracts << q.value(0).toLongLong();
    }
    database.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) SELECT ID, QBID FROM Invoice "
                  "WHERE ID = ? AND QBID IS NOT NULL AND QBID <> '' AND QBID NOT LIKE ?",
                  {invoiceID, QString::fromLatin1(kRemovedMark) + "%"});
    // What the invoice billed can be billed again.
    database.exec("UPDATE DrugAlcoholTest SET InvoiceID = NULL WHERE InvoiceID = ?", {invoiceID});
    database.exec("UPDATE CustomerContactTask SET InvoiceID = NULL WHERE InvoiceID = ?", {invoiceID});
    database.exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {invoiceID});
    const bool deleted = database.exec("DELETE FROM Invoice WHERE ID = ?", {invoiceID}) > 0;
    db::invoicedRuns::extend(database, monthContracts);
    transaction.commit();
    return deleted;
}

} // namespace data
