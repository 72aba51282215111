/*
 * Sends local invoices to the accounting package row by row, through invoice, credit memo and
 * customer components that share one transport, and writes each row's outcome into its result
 * text. Sending adds a transaction for an invoice that has no ID yet. Updating changes an invoice
 * in place, or replaces a transaction whose kind must change: it adds the new one, stores its ID,
 * then deletes the old one. Deleting removes a transaction by whichever kind it turns out to be.
 * An ID the package gave but the database could not store is kept in unstored_, so the next
 * attempt stores it rather than sending again. Deletions that fail are queued.
 */
#include "billing/QBSyncRuns.h"

#include "core/modMain.h"
#include "db/Values.h"
#include "accounting/QbXml.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>
#include <limits>

namespace billing {

using ferrow::qb::QbError;
using ferrow::qb::Transaction;

namespace {

const QString kErrorWithInvoice = QStringLiteral("Error with invoice.");
const QString kAlreadySent = QStringLiteral("Already sent");
const QString kNoInvoice = QStringLiteral("Invoice no longer exists.");

// A function-local static that stays empty until setAccountingTransport installs one;
// accountingTransport then returns it instead of opening one from the settings.
std::shared_ptr<ferrow::qb::Transport>& installedTransport()
{
    static std::shared_ptr<ferrow::qb::Transport> transport;
    return transport;
}

// v / d rounded to the nearest whole number, a half going to the even neighbour.
qint64 divideHalfEven(qint64 v, qint64 d)
{
    // Division truncates toward zero, so the remainder's sign decides which way to round. Examples
    // with d=100: v=250 gives q=2, twice=100 and an even q, so 2; v=350 gives 4; v=-250 stays -2;
    // v=-251 gives twice=102, so -3.
    qint64 q = v / d;
    const qint64 r = v % d;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > d || (twice == d && q % 2 != 0))
        q += v < 0 ? -1 : 1;
    return q;
}

bool skipped(const SyncRow& row)
{
    // Unticked rows and rows that already succeeded are passed over, so pressing again does not
    // resend them.
    return !row.ticked || row.result == kSuccessful;
}

QString dbErrorResult(const QString& message)
{
    return QStringLiteral("Error: ") + message;
}

// Runs one row; a failure is written into its result. False when the row failed.
template <class F> bool handled(SyncRow& row, F&& body)
{
    // Every exception becomes the row's result text. False tells the send and update loops to stop
    // at this row.
    try {
        return body();
    } catch (const QbError& e) {
        row.result = errorResult(e.number(), e.description());
    } catch (const db::DbError& e) {
        row.result = dbErrorResult(e.message());
    } catch (const std::exception& e) {
        row.result = dbErrorResult(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void fillLines(Transaction& t, const QList<data::SyncInvoiceLine>& lines, int sign)
{
    // The count is cast to qint16 below, so a longer list raises before anything is sent.
    if (lines.size() > std::numeric_limits<qint16>::max())
        throw QbError(ferrow::qb::InternalError,
                      QStringLiteral("An invoice of %1 lines cannot be sent.").arg(lines.size()));
    t.setLineCount(qint16(lines.size()));
    for (qint32 k = 0; k < lines.size(); ++k) {
        const data::SyncInvoiceLine& l = lines.at(k);
        t.setLineItemName(k, l.itemType);
        t.setLineDescription(k, l.description);
        // Quantity goes through the component's generic setting, as in "Items[0].Quantity=1.5".
        t.config(QStringLiteral("Items[%1].Quantity=%2").arg(k).arg(quantityText(l.qty)));
        t.setLinePrice(k, priceCents(l.priceEach, sign));
    }
}

} // namespace

QString quantityText(double qty)
{
    // Money's units are rounded half-to-even on division by 100 and written with at most two
    // places, in the shortest form.
    const qint64 hundredths = divideHalfEven(db::Money::fromDouble(qty).units(), 100);
    return ferrow::qb::decimalText(hundredths, 2);
}

qint32 priceCents(db::Money priceEach, int sign)
{
    // The sign is applied after rounding, so a negated price rounds to the exact negative. The
    // result must fit qint32, or InvalidAmount is raised before the transaction is added.
    const qint64 cents = divideHalfEven(priceEach.units(), 100) * (sign < 0 ? -1 : 1);
    if (cents > std::numeric_limits<qint32>::max() || cents < std::numeric_limits<qint32>::min())
        throw QbError(ferrow::qb::InvalidAmount,
                      QStringLiteral("The price %1 is too large to be sent.").arg(priceEach.toPlainString()));
    return qint32(cents);
}

QString billingAddressText(const QString& name, const data::AccountingCustomer& client)
{
    QString text;
    // textElement drops characters XML cannot carry; the customer's name comes first, as Addr1,
    // ahead of the address lines.
    QXmlStreamWriter w(&text);
    const QPair<const char*, QString> parts[] = {{"Addr1", name},         {"Addr2", client.address1},
                                                 {"Addr3", client.address2}, {"City", client.city},
                                                 {"State", client.state},    {"PostalCode", client.zip}};
    for (const auto& p : parts)
        ferrow::qb::textElement(w, p.first, p.second);
    return text;
}

QString errorResult(int number, const QString& description)
{
    return QStringLiteral("Error %1: %2").arg(number).arg(description);
}

QBSyncRuns::QBSyncRuns(std::shared_ptr<ferrow::qb::Transport> transport)
    : Invoice1(transport), CreditMemo1(transport), Customer1(transport)
{
}

void QBSyncRuns::EnsureQBCustomer(const QString& name)
{
    try {
        // A lookup that succeeds means the customer exists, and nothing is changed.
        Customer1.getByName(name);
        return;
    } catch (const QbError& e) {
        // Only "there is no such customer" leads to adding one; a package that cannot be
        // reached must not be answered with a new customer.
        if (!ferrow::qb::isNotFound(e.number()))
            throw;
    }
    const std::optional<data::AccountingCustomer> client = data::accountingCustomer(name);
    // A name with no local customer record is not added; the transaction that follows still names
    // it.
    if (!client)
        return;
    // Clears what the lookup loaded before the new customer's fields are set.
    Customer1.reset();
    Customer1.setCustomerName(name);
    Customer1.setBillingAddress(billingAddressText(name, *client));
    Customer1.setPhone(client->phone1);
    Customer1.setFax(client->fax);
    Customer1.setContactName(client->contact);
    Customer1.setAltPhone(client->phone2);
    Customer1.setEmail(client->email);
    Customer1.add();
}

Transaction& QBSyncRuns::component(Kind kind)
{
    if (kind == Kind::CreditMemo)
        return CreditMemo1;
    return Invoice1;
}

QBSyncRuns::Kind QBSyncRuns::locate(const QString& txnId, Kind first, int* notFoundCode, QString* notFoundText)
{
    // The other kind is tried second: a first of Invoice gives {Invoice, CreditMemo}.
    const Kind order[2] = {first, first == Kind::CreditMemo ? Kind::Invoice : Kind::CreditMemo};
    bool noted = false;
    for (Kind kind : order) {
        Transaction& t = component(kind);
        // Reset before each get, so the component holds only what this lookup loads; the caller
        // then works on that loaded transaction.
        t.reset();
        try {
            t.get(txnId);
            return kind;
        } catch (const QbError& e) {
            if (!ferrow::qb::isNotFound(e.number()))
                throw;
            // Only the first not-found answer, the one for the expected kind, is reported.
            if (!noted) {
                noted = true;
                if (notFoundCode)
                    *notFoundCode = e.number();
                if (notFoundText)
                    *notFoundText = e.description();
            }
        }
    }
    // Reached only when both kinds answered not found; any other error has already propagated.
    return Kind::None;
}

bool QBSyncRuns::storeId(SyncRow& row, qint64 invoiceId, const Unstored& added)
{
    try {
        modMain::UpdateInvoiceQBID(invoiceId, added.newId);
    } catch (const db::DbError& e) {
        // Kept with the old ID and kind, so a later storeUnstored can still finish a replacement.
        unstored_.insert(invoiceId, added);
        row.result = dbErrorResult(QStringLiteral("sent to QuickBooks as %1, but that ID could not be stored on the "
                                                  "invoice (%2). Sending again stores it without sending twice.")
                                       .arg(added.newId, e.message()));
        return false;
    }
    // A successful store clears any entry left by an earlier attempt.
    unstored_.remove(invoiceId);
    return true;
}

std::optional<bool> QBSyncRuns::storeUnstored(SyncRow& row, bool& queued)
{
    // nullopt means nothing is pending and the caller goes on to send; true or false is the row's
    // final outcome.
    const auto it = unstored_.constFind(row.invoiceId);
    if (it == unstored_.constEnd())
        return std::nullopt;
    const Unstored added = *it;
    row.qbRef = added.newId;
    if (!storeId(row, row.invoiceId, added))
        return false;
    // A pending replacement deletes the old transaction only now, after the new ID is stored,
    // keeping the add, store, delete order.
    if (!added.oldId.isEmpty())
        finishReplacement(row.invoiceId, added.oldId, added.oldKind, queued);
    row.result = kSuccessful;
    return true;
}

void QBSyncRuns::startTransaction(Transaction& t, const data::SyncInvoice& inv, bool withDueDate)
{
    // Nothing from an earlier row or lookup carries over; the reference number is the local
    // invoice ID as text.
    t.reset();
    t.setRefNumber(QString::number(inv.id));
    t.setCustomerName(inv.customerName);
    t.setTransactionDate(db::formatDate(inv.invoiceDate));
    if (withDueDate)
        t.setDueDate(db::formatDate(inv.dueDate));
    t.setToBePrinted(true);
}

// --- sending --------------------------------------------------------------------------------

void QBSyncRuns::sendNewInvoices(QList<SyncRow>& rows)
{
    // Stops at the first row that fails; the rows after it keep the results they had.
    for (SyncRow& row : rows) {
        if (skipped(row))
            continue;
        if (!handled(row, [&] { return sendRow(row); }))
            break;
    }
}

bool QBSyncRuns::sendRow(SyncRow& row)
{
    const qint64 id = row.invoiceId;
    // Read again now: another copy (or an earlier press) may have sent it since the list was made.
    const std::optional<data::SyncInvoice> inv = data::syncInvoice(id);
    if (!inv) {
        row.result = kNoInvoice;
        return true;
    }
    // An ID already in the database means the invoice was sent; any pending unstored entry for it
    // is dropped.
    if (!inv->qbid.isEmpty()) {
        unstored_.remove(id);
        row.qbRef = inv->qbid;
        row.result = kAlreadySent;
        return true;
    }
    bool queued = false;
    if (const std::optional<bool> stored = storeUnstored(row, queued))
        return *stored;

    EnsureQBCustomer(inv->customerName);
    // A negative total makes a credit memo, and priceCents multiplies each price by -1.
    const bool credit = inv->total < db::Money();
    Transaction& t = credit ? static_cast<Transaction&>(CreditMemo1) : Invoice1;
    startTransaction(t, *inv, true);
    const QList<data::SyncInvoiceLine> lines = data::syncInvoiceLines(id);
    // The customer may already have been added by this point; no transaction is sent.
    if (lines.isEmpty()) {
        row.result = kErrorWithInvoice;
        return true;
    }
    fillLines(t, lines, credit ? -1 : 1);
    t.add();
    row.qbRef = t.transactionId();
    // No old ID is recorded, so a retry only stores this ID and deletes nothing.
    if (!storeId(row, id, {row.qbRef, QString(), Kind::None}))
        return false;
    row.result = kSuccessful;
    return true;
}

// --- updating -------------------------------------------------------------------------------

bool QBSyncRuns::updateExistingInvoices(QList<SyncRow>& rows)
{
    bool queued = false;
    for (SyncRow& row : rows) {
        if (skipped(row))
            continue;
        // queued is shared by all rows; it is returned true when any old transaction was put on
        // the deletion list.
        if (!handled(row, [&] { return updateRow(row, queued); }))
            break;
    }
    return queued;
}

bool QBSyncRuns::updateRow(SyncRow& row, bool& queued)
{
    const qint64 id = row.invoiceId;
    const std::optional<data::SyncInvoice> inv = data::syncInvoice(id);
    if (!inv) {
        row.result = kNoInvoice;
        return true;
    }
    if (const std::optional<bool> stored = storeUnstored(row, queued))
        return *stored;

    EnsureQBCustomer(inv->customerName);
    const Kind wanted = inv->total < db::Money() ? Kind::CreditMemo : Kind::Invoice;
    const QString oldId = inv->qbid;
    int code = 0;
    QString text;
    // The expected kind is looked up first; when neither kind exists, the first not-found status
    // is raised.
    const Kind found = locate(oldId, wanted, &code, &text);
    if (found == Kind::None)
        throw QbError(code, text);
    const QList<data::SyncInvoiceLine> lines = data::syncInvoiceLines(id);
    if (lines.isEmpty()) {
        // Nothing has changed in the accounting package yet.
        row.result = kErrorWithInvoice;
        return true;
    }

    // Only an invoice that stays an invoice is changed in place; even a credit memo that stays a
    // credit memo is replaced.
    if (found == Kind::Invoice && wanted == Kind::Invoice) {
        // Changed in place: the number and the customer stay as the package holds them.
        Invoice1.setTransactionDate(db::formatDate(inv->invoiceDate));
        Invoice1.setDueDate(db::formatDate(inv->dueDate));
        Invoice1.setToBePrinted(true);
        fillLines(Invoice1, lines, 1);
        Invoice1.update();
        row.qbRef = Invoice1.transactionId();
        if (!storeId(row, id, {row.qbRef, QString(), Kind::None}))
            return false;
        row.result = kSuccessful;
        return true;
    }

    // A credit memo, or a transaction whose total changed sign, is replaced: the new one is
    // added and its ID stored before the old one is deleted, so a failure on the way never
    // leaves the invoice without a transaction in the accounting package.
    Transaction& t = component(wanted);
    // A credit memo is started without a due date.
    startTransaction(t, *inv, wanted == Kind::Invoice);
    fillLines(t, lines, wanted == Kind::CreditMemo ? -1 : 1);
    t.add();
    row.qbRef = t.transactionId();
    if (!storeId(row, id, {row.qbRef, oldId, found}))
        return false;
    // Runs only after the new ID is stored, so the invoice always has a transaction recorded.
    finishReplacement(id, oldId, found, queued);
    row.result = kSuccessful;
    return true;
}

void QBSyncRuns::finishReplacement(qint64 invoiceId, const QString& oldId, Kind oldKind, bool& queued)
{
    Transaction& old = component(oldKind);
    try {
        old.reset();
        old.get(oldId);
        old.deleteTransaction();
    } catch (const QbError& e) {
        // An old transaction that is already gone counts as deleted.
        if (ferrow::qb::isNotFound(e.number()))
            return;
        // The invoice already has its new transaction; the old one waits on the list of
        // transactions to delete.
        data::queueDeletion(invoiceId, oldId);
        queued = true;
    }
}

// --- deleting -------------------------------------------------------------------------------

void QBSyncRuns::removeOldInvoices(QList<SyncRow>& rows)
{
    for (SyncRow& row : rows) {
        if (skipped(row))
            continue;
        // Always true, so every ticked row is attempted even after one fails.
        handled(row, [&] {
            deleteRow(row);
            return true;
        });
    }
}

void QBSyncRuns::deleteRow(SyncRow& row)
{
    // Deleted through the kind it really is; one the package no longer holds is already gone.
    const Kind kind = locate(row.qbRef, Kind::Invoice);
    if (kind != Kind::None)
        component(kind).deleteTransaction();
    // Removed from the deletion list whether it was deleted now or was already gone.
    data::removeQueuedDeletion(row.invoiceId, row.qbRef);
    row.result = kSuccessful;
}

// --- transport ------------------------------------------------------------------------------

std::shared_ptr<ferrow::qb::Transport> accountingTransport()
{
    // An installed transport takes precedence; otherwise every call opens a new one from the
    // settings.
    if (installedTransport())
        return installedTransport();
    return ferrow::qb::openTransport(ferrow::qb::readAccountingSettings(modMain::ExecutableFolder, defaultCompanyFile()));
}

void setAccountingTransport(std::shared_ptr<ferrow::qb::Transport> transport)
{
    installedTransport() = std::move(transport);
}

QString defaultCompanyFile()
{
    QString folder = modMain::ExecutableFolder;
    // With SQLite, the company file sits beside the database file when its path names a file: a
    // database at /data/x.db gives /data/accounting.db. Otherwise it sits beside the executable.
    if (db::hasCurrent() && db::current().kind() == db::DriverKind::SQLite) {
        const QFileInfo database(db::current().target().database);
        if (!database.fileName().isEmpty())
            folder = database.absolutePath();
    }
    return QDir(folder).filePath(QStringLiteral("accounting.db"));
}

} // namespace billing
