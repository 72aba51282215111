#pragma once
// What the accounting sync reads and writes of the invoices: the three lists (invoices not sent
// yet, invoices marked for update, queued deletions), an invoice with its lines and its client
// as they are sent, taking invoices off the list to send, and the deletion queue.
#include "data/Address.h"
#include "db/Database.h"
#include "db/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace data {

// One invoice as the sync lists show it.
struct SyncListInvoice {
    QString customerName;   // empty when the invoice's client row is missing
    qint64 id = 0;
    QVariant invoiceDate;   // as read (NULL stays NULL)
    QVariant dueDate;
    QString poNumber;
    QVariant subtotal, tax, total;
    QString needsUpdated;
    QString qbid;
    QString qbTaxItemName;
};

// Invoices whose QBID is NULL or empty, by client name (missing clients first), then ID.
QList<SyncListInvoice> invoicesToSend(db::Database& database = db::current());
// Sent invoices (QBID set) whose NeedsUpdated mark is neither NULL nor empty, in the same order.
QList<SyncListInvoice> invoicesToUpdate(db::Database& database = db::current());

// A row of QBInvoicesToBeDeleted.
struct QueuedDeletion {
    qint64 invoiceId = 0;
    QString qbid;
};
QList<QueuedDeletion> queuedDeletions(db::Database& database = db::current());
// Removes the queue row matched on both columns; false when there was none.
bool removeQueuedDeletion(qint64 invoiceId, const QString& qbid, db::Database& database = db::current());
// Queues a transaction whose deletion in the accounting package is still to be done.
void queueDeletion(qint64 invoiceId, const QString& qbid, db::Database& database = db::current());

// An invoice as it is sent: read afresh from the database for every run.
struct SyncInvoice {
    qint64 id = 0;
    QString customerName;
    QDate invoiceDate;
    QDate dueDate;
    db::Money total;
    QString qbid;           // empty while the invoice has not been sent
};
std::optional<SyncInvoice> syncInvoice(qint64 invoiceId, db::Database& database = db::current());

struct SyncInvoiceLine {
    QString itemType;
    QString description;
    double qty = 0;
    db::Money priceEach;
};
// The invoice's lines in Row order.
QList<SyncInvoiceLine> syncInvoiceLines(qint64 invoiceId, db::Database& database = db::current());

// The item names the lines of these invoices give (their ItemType), each once without regard to
// case, empty names left out, in order of name.
QStringList lineItemNames(const QList<qint64>& invoiceIds, db::Database& database = db::current());
// Every item name an invoice line can give: a contract month, a drug and alcohol test, and each
// contact task type's name.
QStringList billingItemNames(db::Database& database = db::current());

// A client's fields as a new customer of the accounting package gets them (NULL as empty text).
struct AccountingCustomer : Address {
    QString phone1, phone2, fax, contact, email;
};
// The first client of that name (compared as names are compared everywhere), if any.
std::optional<AccountingCustomer> accountingCustomer(const QString& name, db::Database& database = db::current());

// "Removed - " + user name + " - " + the date and time as the program shows it.
QString removedMarker(const QString& userName, const QDateTime& at);
// Takes the invoices off the list to send, in one transaction: each gets the marker and loses
// its update mark, but only while its QBID is still empty (an invoice another copy has sent
// meanwhile keeps its transaction ID). Returns how many were marked.
int removeFromSyncList(const QList<qint64>& invoiceIds, const QString& marker,
                       db::Database& database = db::current());

} // namespace data
