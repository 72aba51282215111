/*
 * Reads the invoice data the accounting sync needs and writes the sync's marks. The lists of
 * invoices to send and to update come from one query in readList, each with its own WHERE text.
 * Single invoices and their lines are read fresh by ID. Item names pass through distinctNames, so
 * names that differ only in case count once. Writes go to QBInvoicesToBeDeleted or to Invoice's
 * QBID, and each write that changes a row announces the changed IDs.
 */
#include "data/QBSync.h"

#include "data/Changes.h"
#include "db/BoundLists.h"

#include "data/Billing.h"
#include "db/Values.h"

namespace data {

namespace {

// The where text is placed into the SQL as it stands, so it must be a fixed condition such as the
// two below, never a value. The LEFT JOIN keeps invoices whose client row is missing, and those
// get an empty name.
QList<SyncListInvoice> readList(db::Database& database, const QString& where)
{
    const db::Dialect& d = database.dialect();
    QSqlQuery q = database.query(
        "SELECT Customer.Name AS CustomerName, Invoice.ID, Invoice.InvoiceDate, Invoice.DueDate, Invoice.PONumber, "
        "Invoice.Subtotal, Invoice.Tax, Invoice.Total, Invoice.NeedsUpdated, Invoice.QBID, Invoice.QBTaxItemName "
        "FROM Invoice LEFT JOIN Customer ON Invoice.CustomerID = Customer.ID WHERE " + where +
        " ORDER BY " + d.asc(d.ci("Customer.Name")) + ", Invoice.ID");
    QList<SyncListInvoice> rows;
    while (q.next()) {
        SyncListInvoice r;
        r.customerName = db::toText(q.value(0));
        r.id = db::toId(q.value(1));
        // Dates and amounts are kept as QVariants, so a NULL stays NULL for the list.
        r.invoiceDate = q.value(2);
        r.dueDate = q.value(3);
        r.poNumber = db::toText(q.value(4));
        r.subtotal = q.value(5);
        r.tax = q.value(6);
        r.total = q.value(7);
        r.needsUpdated = db::toText(q.value(8));
        r.qbid = db::toText(q.value(9));
        r.qbTaxItemName = db::toText(q.value(10));
        rows.append(r);
    }
    return rows;
}

} // namespace

QList<SyncListInvoice> invoicesToSend(db::Database& database)
{
    // An invoice counts as unsent whether its QBID is NULL or empty.
    return readList(database, "(Invoice.QBID IS NULL OR Invoice.QBID = '')");
}

QList<SyncListInvoice> invoicesToUpdate(db::Database& database)
{
    // An update needs both a non-empty NeedsUpdated mark and a QBID, so a marked invoice that was
    // never sent appears only in the send list.
    return readList(database, "Invoice.NeedsUpdated IS NOT NULL AND Invoice.NeedsUpdated <> '' "
                              "AND Invoice.QBID IS NOT NULL AND Invoice.QBID <> ''");
}

QList<QueuedDeletion> queuedDeletions(db::Database& database)
{
    QSqlQuery q = database.query("SELECT InvoiceID, QBID FROM QBInvoicesToBeDeleted ORDER BY InvoiceID");
    QList<QueuedDeletion> rows;
    while (q.next())
        rows.append({db::toId(q.value(0)), db::toText(q.value(1))});
    return rows;
}

bool removeQueuedDeletion(qint64 invoiceId, const QString& qbid, db::Database& database)
{
    const bool removed =
        database.exec("DELETE FROM QBInvoicesToBeDeleted WHERE InvoiceID = ? AND QBID = ?", {invoiceId, qbid}) > 0;
    if (removed)
        announceDeleted(database, RecordKind::QBDeletion, 0, {invoiceId});
    return removed;
}

void queueDeletion(qint64 invoiceId, const QString& qbid, db::Database& database)
{
    database.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) VALUES (?, ?)", {invoiceId, qbid});
    // The queue row is announced under the invoice's ID, the same key removeQueuedDeletion
    // announces.
    announceSaved(database, RecordKind::QBDeletion, 0, {invoiceId});
}

std::optional<SyncInvoice> syncInvoice(qint64 invoiceId, db::Database& database)
{
    QSqlQuery q = database.query("SELECT Invoice.ID, Customer.Name, Invoice.InvoiceDate, Invoice.DueDate, "
                                 "Invoice.Total, Invoice.QBID FROM Invoice LEFT JOIN Customer ON "
                                 "Invoice.CustomerID = Customer.ID WHERE Invoice.ID = ?",
                                 {invoiceId});
    if (!q.next())
        return std::nullopt;
    SyncInvoice inv;
    inv.id = db::toId(q.value(0));
    inv.customerName = db::toText(q.value(1));
    inv.invoiceDate = db::toDate(q.value(2));
    inv.dueDate = db::toDate(q.value(3));
    // Total is read as a double and then made into Money.
    inv.total = db::Money::fromDouble(db::toDouble(q.value(4)));
    inv.qbid = db::toText(q.value(5));
    return inv;
}

QList<SyncInvoiceLine> syncInvoiceLines(qint64 invoiceId, db::Database& database)
{
    QSqlQuery q = database.query("SELECT ItemType, Description, Qty, PriceEach FROM InvoiceItems WHERE InvoiceID = ? "
                                 "ORDER BY Row, ID",
                                 {invoiceId});
    QList<SyncInvoiceLine> lines;
    while (q.next())
        lines.append({db::toText(q.value(0)), db::toText(q.value(1)), db::toDouble(q.value(2)),
                      db::Money::fromDouble(db::toDouble(q.value(3)))});
    return lines;
}

namespace {

// Names as the accounting package tells them apart: once each without regard to case.
QStringList distinctNames(QStringList names)
{
    // Sorting ignores case, and a name is kept only when it differs, ignoring case, from the last
    // one kept. For example, "fuel", "Fuel", "" and "Audit" give "Audit" and one of the two
    // spellings of fuel.
    names.sort(Qt::CaseInsensitive);
    QStringList once;
    for (const QString& n : names)
        if (!n.isEmpty() && (once.isEmpty() || once.last().compare(n, Qt::CaseInsensitive) != 0))
            once << n;
    return once;
}

} // namespace

QStringList lineItemNames(const QList<qint64>& invoiceIds, db::Database& database)
{
    QStringList names;
    // The IDs go in slices of 500 placeholders, one query per slice. A name found in several
    // slices is merged by distinctNames.
    db::forEachIdSlice(invoiceIds, 500, [&](const QString& marks, const QVariantList& values) {
        QSqlQuery q = database.query("SELECT DISTINCT ItemType FROM InvoiceItems WHERE InvoiceID IN (" + marks + ")",
                                     values);
        while (q.next())
            names << db::toText(q.value(0));
    });
    return distinctNames(names);
}

QStringList billingItemNames(db::Database& database)
{
    // The two billing constants are always among the names, even when ContactTaskType is empty.
    QStringList names{QString::fromLatin1(billing::kContractType), QString::fromLatin1(billing::kDrugTestType)};
    QSqlQuery q = database.query("SELECT Name FROM ContactTaskType");
    while (q.next())
        names << db::toText(q.value(0));
    return distinctNames(names);
}

std::optional<AccountingCustomer> accountingCustomer(const QString& name, db::Database& database)
{
    // The name is matched against the dialect's case-ignoring form of Name, and when several
    // clients match, the one with the lowest ID is taken.
    QSqlQuery q = database.query("SELECT Address1, Address2, City, State, Zip, Phone1, Phone2, Fax, PrimaryContact, "
                                 "Email FROM Customer WHERE " + database.dialect().ci("Name") + " = ? ORDER BY ID "
                                 "LIMIT 1",
                                 {name});
    if (!q.next())
        return std::nullopt;
    // Columns are read by name, and readAddress reads the address fields from the same record.
    auto text = [&q](const char* column) { return db::toText(q.value(QLatin1String(column))); };
    return AccountingCustomer{readAddress(q.record()), text("Phone1"), text("Phone2"), text("Fax"),
                              text("PrimaryContact"), text("Email")};
}

QString removedMarker(const QString& userName, const QDateTime& at)
{
    // For a user named admin this gives "Removed - admin - " followed by the date and time as
    // db::formatDateTime writes them.
    return "Removed - " + userName + " - " + db::formatDateTime(at);
}

int removeFromSyncList(const QList<qint64>& invoiceIds, const QString& marker, db::Database& database)
{
    db::Transaction transaction(database);
    int marked = 0;
    QList<qint64> changed;
    for (qint64 id : invoiceIds) {
        // Each invoice is updated on its own, and the QBID test skips one sent in the meantime.
        // Raising RowVersion makes a copy read before this no longer match its version. For
        // example, 5 IDs with 1 already sent returns 4.
        if (database.exec("UPDATE Invoice SET QBID = ?, NeedsUpdated = NULL, RowVersion = RowVersion + 1 "
                          "WHERE ID = ? AND (QBID IS NULL OR QBID = '')",
                          {marker, id}) > 0) {
            ++marked;
            changed << id;
        }
    }
    // Only the invoices actually marked are announced, and the announcement goes through the
    // transaction before the commit.
    announceInvoicesSaved(transaction, changed);
    transaction.commit();
    return marked;
}

} // namespace data
