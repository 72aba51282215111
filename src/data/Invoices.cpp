#include "data/Invoices.h"

#include "data/Changes.h"
#include "db/InvoicedRuns.h"
#include "db/Values.h"

#include <QMap>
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
    // What the open windows show of it: the invoice under its contract, and the tests it billed.
    struct {
        qint64 contractID = 0;
        QMap<qint64, QList<qint64>> tests;
    } announced;
    if (announcing()) {
        announced.contractID = db::toId(database.scalar("SELECT ContractID FROM Invoice WHERE ID = ?", {invoiceID}));
        QSqlQuery q = database.query("SELECT ID, ContractID FROM DrugAlcoholTest WHERE InvoiceID = ?", {invoiceID});
        while (q.next())
            announced.tests[db::toId(q.value(1))] << db::toId(q.value(0));
    }
    if (database.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) SELECT ID, QBID FROM Invoice "
                      "WHERE ID = ? AND QBID IS NOT NULL AND QBID <> '' AND QBID NOT LIKE ?",
                      {invoiceID, QString::fromLatin1(kRemovedMark) + "%"}) > 0)
        announceSaved(transaction, RecordKind::QBDeletion, 0, {invoiceID});
    // What the invoice billed can be billed again.
    database.exec("UPDATE DrugAlcoholTest SET InvoiceID = NULL WHERE InvoiceID = ?", {invoiceID});
    database.exec("UPDATE CustomerContactTask SET InvoiceID = NULL WHERE InvoiceID = ?", {invoiceID});
    database.exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {invoiceID});
    const bool deleted = database.exec("DELETE FROM Invoice WHERE ID = ?", {invoiceID}) > 0;
    db::invoicedRuns::extend(database, monthContracts);
    if (deleted)
        announceDeleted(transaction, RecordKind::Invoice, announced.contractID, {invoiceID});
    for (auto it = announced.tests.cbegin(); it != announced.tests.cend(); ++it)
        announceSaved(transaction, RecordKind::DrugTest, it.key(), it.value());
    transaction.commit();
    return deleted;
}

} // namespace data
