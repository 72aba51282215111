/*
 * Runs batches of ticked invoice rows against the accounting package (send, update, delete) and
 * turns each row's end into a Result and each run's end into a summary. walk drives every run: it
 * resets the cancel flag, stops before any row when the package is not set up or lacks items the
 * lines name, then hands each unskipped row to a body through handled, which turns thrown errors
 * into the row's Result. Each body reads the invoice again from the database, finds an earlier add
 * by its RefNumber before adding, and stores the new transaction ID through store. An ID that
 * could not be stored is kept in unstored_ so a later attempt on the same object stores it instead
 * of adding again. Replaced or unwanted transactions are deleted through discard, or queued in the
 * database for deletion when the package refuses.
 */
#include "accounting/QBSyncRuns.h"

#include "accounting/QbXml.h"
#include "data/SharedLookups.h"
#include "db/Values.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>
#include <algorithm>
#include <limits>

namespace ferrow::qb {

namespace {

// Given to an invoice with no lines; the row still ends Done so the run goes on, but
// isSuccessfulResult does not count it as a success.
const QString kErrorWithInvoice = QStringLiteral("Error with invoice.");
const QString kAlreadySent = QStringLiteral("Already sent");
const QString kNoInvoice = QStringLiteral("Invoice no longer exists.");
// This and kUpdatedElsewhere are matched by prefix in isSuccessfulResult, because store may append
// what became of the transaction this run added.
const QString kSentElsewhere = QStringLiteral("Sent by another workstation meanwhile");
const QString kUpdatedElsewhere = QStringLiteral("Updated by another workstation meanwhile");
// Appended to the Result of a row whose outcome was lost, and to the run's message, so the user
// knows the next run checks the package first.
const QString kSendNext =
    QStringLiteral("The next Send will first look the invoice up in QuickBooks, so it is not added twice.");
const QString kChangedInQuickBooks =
    QStringLiteral("The invoice was changed in QuickBooks after this run read it, so it was left as it is there; "
                   "Update again to write it anew.");
const QString kUpdateNext =
    QStringLiteral("The next Update will first look the invoice up in QuickBooks, so it is not changed twice.");

// A request that may have been carried out although no usable answer came back.
struct OutcomeLost {
    // Copied from the QbError, so the row's Result can show the same text as any other error.
    int number;
    QString description;
};

// Runs a request that changes the package; a failure after which the package may have carried
// it out all the same is raised as OutcomeLost.
template <class F> void mayBeLost(F&& request)
{
    // Only errors that say the outcome is unknown become OutcomeLost; every other QbError is
    // raised again unchanged, so handled treats it as a plain failure.
    try {
        request();
    } catch (const QbError& e) {
        if (e.outcomeUnknown())
            throw OutcomeLost{e.number(), e.description()};
        throw;
    }
}

// v / d rounded to the nearest whole number, a half going to the even neighbour.
qint64 divideHalfEven(qint64 v, qint64 d)
{
    // Worked: v=250, d=100 gives q=2, r=50, twice=100 equals d and q is even, so 2; v=350 gives 3,
    // odd, so 4; v=-150 gives q=-1, r=-50, odd, so -2. The callers pass only d=100.
    qint64 q = v / d;
    const qint64 r = v % d;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > d || (twice == d && q % 2 != 0))
        q += v < 0 ? -1 : 1;
    return q;
}

bool skipped(const SyncRow& row)
{
    // Rows marked Successful by an earlier run are skipped; rows whose Result is "Already sent" or
    // another success text are handled again.
    return !row.ticked || row.result == kSuccessful;
}

// "QuickBooks has no items named "A", "B" or "C", ..." for the names the package lacks.
QString missingItemsMessage(const QStringList& missing)
{
    // Worked: {"A","B","C"} gives "A", "B" or "C" with the quotes, and a single name is used alone
    // with "item" and "it".
    QStringList quoted;
    for (const QString& name : missing)
        quoted << "\"" + name + "\"";
    const QString names = quoted.size() == 1 ? quoted.first()
                                             : quoted.mid(0, quoted.size() - 1).join(", ") + " or " + quoted.last();
    return QStringLiteral("QuickBooks has no %1 named %2, which the lines of the ticked invoices name, so nothing was "
                          "sent. Add %3 to the company file's item list, then run again.")
        .arg(missing.size() == 1 ? "item" : "items", names, missing.size() == 1 ? "it" : "them");
}

QString dbErrorResult(const QString& message)
{
    return QStringLiteral("Error: ") + message;
}

void fillLines(Transaction& t, const QList<data::SyncInvoiceLine>& lines, int sign)
{
    // setLineCount takes a qint16, so more than 32767 lines are refused before any line is set or
    // anything is added.
    if (lines.size() > std::numeric_limits<qint16>::max())
        throw QbError(ferrow::qb::InternalError,
                      QStringLiteral("An invoice of %1 lines cannot be sent.").arg(lines.size()));
    t.setLineCount(qint16(lines.size()));
    for (qint32 k = 0; k < lines.size(); ++k) {
        const data::SyncInvoiceLine& l = lines.at(k);
        t.setLineItemName(k, l.itemType);
        t.setLineDescription(k, l.description);
        // The quantity goes through config as "Items[k].Quantity=text", with the text from
        // quantityText.
        t.config(QStringLiteral("Items[%1].Quantity=%2").arg(k).arg(quantityText(l.qty)));
        // sign is -1 for credit memos, so their prices are negated before they are sent.
        t.setLinePrice(k, priceCents(l.priceEach, sign));
    }
}

} // namespace

QString quantityText(double qty)
{
    // Rounds the quantity half-even to two decimals: the division by 100 turns Money's units into
    // hundredths, which decimalText prints with two places.
    const qint64 hundredths = divideHalfEven(db::Money::fromDouble(qty).units(), 100);
    return ferrow::qb::decimalText(hundredths, 2);
}

qint32 priceCents(db::Money priceEach, int sign)
{
    // Rounds the price half-even to cents and applies the sign; a result outside qint32 raises
    // InvalidAmount instead of being cut down.
    const qint64 cents = divideHalfEven(priceEach.units(), 100) * (sign < 0 ? -1 : 1);
    if (cents > std::numeric_limits<qint32>::max() || cents < std::numeric_limits<qint32>::min())
        throw QbError(ferrow::qb::InvalidAmount,
                      QStringLiteral("The price %1 is too large to be sent.").arg(priceEach.toPlainString()));
    return qint32(cents);
}

QString billingAddressText(const QString& name, const data::AccountingCustomer& client)
{
    QString text;
    QXmlStreamWriter w(&text);
    // Addr1 carries the customer's name, so the two address lines go into Addr2 and Addr3.
    const QPair<const char*, QString> parts[] = {{"Addr1", name},         {"Addr2", client.address1},
                                                 {"Addr3", client.address2}, {"City", client.city},
                                                 {"State", client.state},    {"PostalCode", client.zip}};
    for (const auto& p : parts)
        ferrow::qb::textElement(w, p.first, p.second);
    return text;
}

QString errorResult(int number, const QString& description)
{
    // The row's Result for a package error: "Error", the number, a colon and the description.
    return QStringLiteral("Error %1: %2").arg(number).arg(description);
}

namespace {

QString invoicesText(int n)
{
    return n == 1 ? QStringLiteral("1 invoice") : QStringLiteral("%1 invoices").arg(n);
}

// What a run of that kind does to an invoice, as its summary says it: the counts ("sent to
// QuickBooks", "updated in QuickBooks", "deleted from QuickBooks") and a run with no row to
// handle ("nothing was sent", "updated", "removed").
struct RunWords {
    const char* done;
    const char* nothing;
};

// Send falls through to the words after the switch, which any other value would also get.
RunWords runWords(data::SyncRunKind kind)
{
    switch (kind) {
    case data::SyncRunKind::Update:
        return {"updated in QuickBooks", "updated"};
    case data::SyncRunKind::Delete:
        return {"deleted from QuickBooks", "removed"};
    case data::SyncRunKind::Send:
        break;
    }
    return {"sent to QuickBooks", "sent"};
}

QString countsText(data::SyncRunKind kind, const RunEnd& end)
{
    // Worked: a Send run with 3 succeeded and 1 failed gives "3 invoices sent to QuickBooks, 1
    // failed."
    return QStringLiteral("%1 %2, %3 failed.")
        .arg(invoicesText(end.succeeded), QString::fromLatin1(runWords(kind).done))
        .arg(end.failed());
}

} // namespace

bool isSuccessfulResult(const QString& result)
{
    // The already-sent and already-in-QuickBooks results count as successes, since the invoice
    // does end up with its transaction.
    return result == kSuccessful || result == kAlreadyInQuickBooks || result == kAlreadySent ||
           result.startsWith(kSentElsewhere) || result.startsWith(kUpdatedElsewhere);
}

QString runSummary(data::SyncRunKind kind, const RunEnd& end)
{
    // Runs stopped before any row give no summary; runStatusLine says nothing was sent.
    if (end.reason == RunEnd::NotSetUp || end.reason == RunEnd::ItemsMissing)
        return QString();
    if (end.toHandle == 0)
        return QStringLiteral("No ticked invoice was left to handle, so nothing was %1.")
            .arg(QString::fromLatin1(runWords(kind).nothing));
    QString text = countsText(kind, end);
    if (end.reason == RunEnd::Failed) {
        // Worked: toHandle 5 and handled 2 leave 3, giving "; 3 invoices after it were left as
        // they were."
        const int left = end.toHandle - end.handled;
        text += QStringLiteral(" The run stopped at the invoice that failed (its Result says why)");
        text += left > 0 ? QStringLiteral("; %1 after it %2 left as %3 %4.")
                               .arg(invoicesText(left), left == 1 ? "was" : "were", left == 1 ? "it" : "they",
                                    left == 1 ? "was" : "were")
                         : QStringLiteral(".");
    } else if (end.failed() > 0 && end.reason == RunEnd::Completed) {
        // Reached by a run that went on past failures (deletion) or one whose rows ended Done
        // without a success, such as a vanished invoice.
        text += end.failed() == 1 ? QStringLiteral(" The Result of the failed invoice says why.")
                                  : QStringLiteral(" The Result of each failed invoice says why.");
    }
    // The message carries the cancel, lost-outcome or deletion details set by stopped and
    // stoppedBetween.
    if (!end.message.isEmpty())
        text += QStringLiteral(" ") + end.message;
    return text;
}

QString runStatusLine(data::SyncRunKind kind, const RunEnd& end)
{
    if (end.reason == RunEnd::NotSetUp || end.reason == RunEnd::ItemsMissing)
        return QStringLiteral("Nothing was sent to QuickBooks.");
    QString text = countsText(kind, end);
    // Worked: a run cancelled after 2 of 5 rows adds " Cancelled after 2 of 5."
    if (end.reason == RunEnd::Cancelled)
        text += QStringLiteral(" Cancelled after %1 of %2.").arg(end.handled).arg(end.toHandle);
    return text;
}

// Uses the given database or the current one. Without a given transport the settings are read; a
// not-set-up message is kept in notSetUp_ so every walk stops before sending. All three components
// share one transport.
QBSyncRuns::QBSyncRuns(const SyncContext& context)
    : db_(context.database ? *context.database : db::current()), transport_(context.transport)
{
    if (!transport_) {
        const AccountingSettings settings = configuredSettings(context.settingsFolder, db_);
        if (settings.notSetUp)
            notSetUp_ = settings.error;
        transport_ = openTransport(settings);
    }
    Invoice1.setTransport(transport_);
    CreditMemo1.setTransport(transport_);
    Customer1.setTransport(transport_);
}

// The settings folder stays empty because a transport is given, so no settings are read.
QBSyncRuns::QBSyncRuns(std::shared_ptr<Transport> transport, db::Database& database)
    : QBSyncRuns(SyncContext{&database, QString(), std::move(transport)})
{
}

void QBSyncRuns::cancel()
{
    // The flag is set before the transport is cancelled, so handled already sees it when the
    // aborted request raises its error.
    cancelled_ = true;
    if (transport_)
        transport_->cancel();
}

void QBSyncRuns::begin()
{
    // queued_ reports only deletions queued during this run; the transport's own cancel is lifted
    // so requests go through again.
    cancelled_ = false;
    queued_ = false;
    if (transport_)
        transport_->resume();
}

template <class F>
RunEnd QBSyncRuns::walk(QList<SyncRow>& rows, const QString& next, bool stopOnFailure, bool sendsLines, F&& body)
{
    begin();
    // total is the number of rows the run will handle: ticked and not yet Successful.
    const int total = int(std::count_if(rows.cbegin(), rows.cend(), [](const SyncRow& r) { return !skipped(r); }));
    int done = 0;
    int succeeded = 0;
    // Every RunEnd returned from walk passes through this, so the counts always match how far the
    // loop got.
    const auto counted = [&](RunEnd end) {
        end.toHandle = total;
        end.handled = done;
        end.succeeded = succeeded;
        return end;
    };
    // Not set up: nothing is sent and no row is touched.
    if (!notSetUp_.isEmpty()) {
        RunEnd end;
        end.reason = RunEnd::NotSetUp;
        end.message = notSetUp_;
        return counted(end);
    }
    const auto first = std::find_if(rows.begin(), rows.end(), [](const SyncRow& r) { return !skipped(r); });
    // The item check runs through handled, so a failure while asking the package is written to the
    // first row's Result and reported as that row's end.
    if (sendsLines && first != rows.end()) {
        QStringList missing;
        const RowEnd asked = handled(*first, next, [&] {
            missing = itemsMissingFor(rows);
            return RowEnd::Done;
        });
        if (asked != RowEnd::Done) {
            if (decided_)
                decided_(int(first - rows.begin()), *first);
            // The first row is counted as handled because its Result now says why the run stopped.
            done = 1;
            return counted(stopped(asked, *first, int(first - rows.begin()), next));
        }
        // A missing item stops the whole run before any row is sent.
        if (!missing.isEmpty()) {
            RunEnd end;
            end.reason = RunEnd::ItemsMissing;
            end.missingItems = missing;
            end.message = missingItemsMessage(missing);
            return counted(end);
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        SyncRow& row = rows[i];
        if (skipped(row))
            continue;
        // Cancel is checked between rows; a progress callback that returns false stops the run the
        // same way.
        if (cancelled_ || (progress_ && !progress_(done, total)))
            return counted(stoppedBetween(i, done, total));
        const RowEnd end = handled(row, next, [&] { return body(row); });
        ++done;
        // Rows that end Done without a successful Result, such as a vanished invoice, are handled
        // but not counted as succeeded.
        if (end == RowEnd::Done && isSuccessfulResult(row.result))
            ++succeeded;
        if (decided_)
            decided_(i, row);
        // A cancelled row always stops the run; failed or lost rows stop it only when
        // stopOnFailure is set.
        if (end == RowEnd::Cancelled || (end != RowEnd::Done && stopOnFailure))
            return counted(stopped(end, row, i, next));
    }
    // A last report with done equal to total, since the loop reports only before each row.
    if (progress_)
        progress_(done, total);
    // Done gives Completed with row -1; the empty row is not read for that case.
    return counted(stopped(RowEnd::Done, SyncRow(), -1, QString()));
}

RunEnd QBSyncRuns::stoppedBetween(int index, int done, int total) const
{
    RunEnd end;
    end.reason = RunEnd::Cancelled;
    end.row = index;
    end.deletionsQueued = queued_;
    // Worked: cancelled with done 2 of total 5 leaves 3, "the 3 it did not reach were left as they
    // were."
    const int left = total - done;
    end.message = QStringLiteral("The run was cancelled after %1 of %2 invoices; ").arg(done).arg(total) +
                  (left == 1 ? QStringLiteral("the one it did not reach was left as it was.")
                             : QStringLiteral("the %1 it did not reach were left as they were.").arg(left));
    return end;
}

QStringList QBSyncRuns::itemsMissingFor(const QList<SyncRow>& rows)
{
    QList<qint64> invoices;
    for (const SyncRow& r : rows)
        if (!skipped(r))
            invoices << r.invoiceId;
    // Asks the package about the item names on the lines of every row the run will handle.
    return missingItems(transport_, data::lineItemNames(invoices, db_));
}

template <class F> QBSyncRuns::RowEnd QBSyncRuns::handled(SyncRow& row, const QString& next, F&& body)
{
    // Reset for each row; a database error that lost the connection sets it, here or in store.
    rowLostDatabase_ = false;
    try {
        return body();
    } catch (const OutcomeLost& lost) {
        // The Result keeps the error text (or the cancel text) followed by the hint of what the
        // next run does.
        row.result = (cancelled_ ? kCancelled : errorResult(lost.number, lost.description)) + " " + next;
        return RowEnd::OutcomeUnknown;
    } catch (const QbError& e) {
        // A package error raised while cancelled is taken as the cancelled request ending, not as
        // a failure of the invoice.
        if (cancelled_) {
            row.result = kCancelled;
            return RowEnd::Cancelled;
        }
        row.result = errorResult(e.number(), e.description());
    } catch (const db::DbError& e) {
        // Database errors and any other exception make the row Failed with "Error: " and the
        // message.
        rowLostDatabase_ = rowLostDatabase_ || e.connectionLost();
        row.result = dbErrorResult(e.message());
    } catch (const std::exception& e) {
        row.result = dbErrorResult(QString::fromLocal8Bit(e.what()));
    }
    return RowEnd::Failed;
}

RunEnd QBSyncRuns::stopped(RowEnd how, const SyncRow& row, int index, const QString& next) const
{
    RunEnd end;
    end.row = index;
    end.deletionsQueued = queued_;
    const QString invoice = QString::number(row.invoiceId);
    switch (how) {
    case RowEnd::Done:
        end.reason = RunEnd::Completed;
        end.row = -1;
        break;
    case RowEnd::Failed:
        end.reason = RunEnd::Failed;
        break;
    case RowEnd::OutcomeUnknown:
        // A lost outcome during a cancel is reported as a cancel, but its message still says the
        // outcome is unknown.
        end.reason = cancelled_ ? RunEnd::Cancelled : RunEnd::OutcomeUnknown;
        end.message = (cancelled_ ? QStringLiteral("The run was cancelled at invoice %1 while QuickBooks was being "
                                                   "asked; it is not known whether QuickBooks took it. ")
                                  : QStringLiteral("It is not known whether QuickBooks took invoice %1, so the run "
                                                   "stopped there. "))
                          .arg(invoice) +
                      next;
        break;
    case RowEnd::Cancelled:
        end.reason = RunEnd::Cancelled;
        end.message = QStringLiteral("The run was cancelled at invoice %1; it and the invoices after it were left as "
                                     "they were.")
                          .arg(invoice);
        break;
    }
    return end;
}

void QBSyncRuns::EnsureQBCustomer(const QString& name)
{
    try {
        // Found: the customer exists and nothing is added.
        Customer1.getByName(name);
        return;
    } catch (const QbError& e) {
        // Only "there is no such customer" leads to adding one; a package that cannot be
        // reached must not be answered with a new customer.
        if (!ferrow::qb::isNotFound(e.number()))
            throw;
    }
    const std::optional<data::AccountingCustomer> client = data::accountingCustomer(name, db_);
    // With no local record for the name nothing is added, and the transaction's add is left to the
    // package.
    if (!client)
        return;
    Customer1.reset();
    Customer1.setCustomerName(name);
    Customer1.setBillingAddress(billingAddressText(name, *client));
    Customer1.setPhone(client->phone1);
    Customer1.setFax(client->fax);
    Customer1.setContactName(client->contact);
    Customer1.setAltPhone(client->phone2);
    Customer1.setEmail(client->email);
    try {
        Customer1.add();
    } catch (const QbError& e) {
        // Another workstation added it since the look-up: the customer exists, as wanted.
        if (e.number() != NameInUse)
            throw;
    }
}

Transaction& QBSyncRuns::component(Kind kind)
{
    if (kind == Kind::CreditMemo)
        return CreditMemo1;
    return Invoice1;
}

QBSyncRuns::Kind QBSyncRuns::locate(const QString& txnId, Kind first, int* notFoundCode, QString* notFoundText)
{
    // Tries the given kind first, then the other one. Worked: first Invoice tries Invoice, then
    // CreditMemo.
    const Kind order[2] = {first, first == Kind::CreditMemo ? Kind::Invoice : Kind::CreditMemo};
    bool noted = false;
    for (Kind kind : order) {
        Transaction& t = component(kind);
        // After a successful get the component holds the transaction read, which the update and
        // deletion that follow rely on.
        t.reset();
        try {
            t.get(txnId);
            return kind;
        } catch (const QbError& e) {
            if (!ferrow::qb::isNotFound(e.number()))
                throw;
            // Only the first not-found error is recorded; updateRow raises it when neither kind
            // holds the ID.
            if (!noted) {
                noted = true;
                if (notFoundCode)
                    *notFoundCode = e.number();
                if (notFoundText)
                    *notFoundText = e.description();
            }
        }
    }
    return Kind::None;
}

QBSyncRuns::Stored QBSyncRuns::store(SyncRow& row, const Pending& p, const QString& lostText)
{
    data::QbidStore stored;
    try {
        // Passes the ID the invoice is expected to hold still: empty for a send, the old ID for an
        // update.
        stored = data::updateInvoiceQBID(row.invoiceId, p.newId, p.expected, db_);
    } catch (const db::DbError& e) {
        rowLostDatabase_ = rowLostDatabase_ || e.connectionLost();
        // Kept so a later attempt on this row stores this ID instead of adding another
        // transaction.
        unstored_.insert(row.invoiceId, p);
        row.result = dbErrorResult(QStringLiteral("sent to QuickBooks as %1, but that ID could not be stored on the "
                                                  "invoice (%2). Sending again stores it without sending twice.")
                                       .arg(p.newId, e.message()));
        return Stored::Failed;
    }
    unstored_.remove(row.invoiceId);
    // The invoice already holding this run's ID, for example from an earlier store that reported
    // failure, counts as stored.
    if (stored.stored || stored.current == p.newId)
        return Stored::Yes;
    // Another workstation stored its own transaction first (or the invoice is gone): this
    // run's transaction would be a second one.
    row.qbRef = stored.current.value_or(QString());
    // No current ID means the invoice is gone; otherwise qbRef shows the other workstation's ID
    // and the Result says so.
    row.result = stored.current ? lostText : kNoInvoice;
    if (p.added)
        row.result += discard(row.invoiceId, p.newId, p.kind)
                          ? QStringLiteral("; the transaction this run added (%1) was deleted again.").arg(p.newId)
                          : QStringLiteral("; the transaction this run added (%1) waits on the list of transactions to "
                                           "delete.")
                                .arg(p.newId);
    return Stored::Lost;
}

std::optional<QBSyncRuns::RowEnd> QBSyncRuns::unlessStored(Stored stored)
{
    // A lost race is an outcome, not a failure: the run goes on.
    if (stored == Stored::Yes)
        return std::nullopt;
    // Lost ends the row Done so the run goes on; Failed stops a run that stops on failure.
    return stored == Stored::Lost ? RowEnd::Done : RowEnd::Failed;
}

bool QBSyncRuns::discard(qint64 invoiceId, const QString& txnId, Kind kind)
{
    Transaction& t = component(kind);
    try {
        t.reset();
        t.get(txnId);
        // The transaction is read first, so the deletion acts on the one the package holds.
        t.deleteTransaction();
        return true;
    } catch (const QbError& e) {
        // A transaction the package no longer holds is as good as deleted; any other package error
        // falls through to the queue.
        if (isNotFound(e.number()))
            return true;
    }
    // The deletion waits in the database, and the run's end reports that deletions were queued.
    data::queueDeletion(invoiceId, txnId, db_);
    queued_ = true;
    return false;
}

std::optional<QBSyncRuns::RowEnd> QBSyncRuns::storeUnstored(SyncRow& row, const QString& lostText)
{
    // Only IDs kept by store in this object's lifetime are found here.
    const auto it = unstored_.constFind(row.invoiceId);
    if (it == unstored_.constEnd())
        return std::nullopt;
    const Pending p = *it;
    row.qbRef = p.newId;
    if (const std::optional<RowEnd> notStored = unlessStored(store(row, p, lostText)))
        return *notStored;
    // A stored replacement still owes the deletion of the transaction it replaces, whose ID is in
    // expected.
    if (p.replaces != Kind::None)
        finishReplacement(row.invoiceId, p.expected, p.replaces);
    row.result = kSuccessful;
    return RowEnd::Done;
}

void QBSyncRuns::startTransaction(Transaction& t, const data::SyncInvoice& inv, bool withDueDate)
{
    t.reset();
    // The invoice ID is the RefNumber, which addOnce uses to find an earlier add.
    t.setRefNumber(QString::number(inv.id));
    t.setCustomerName(inv.customerName);
    t.setTransactionDate(db::formatDate(inv.invoiceDate));
    if (withDueDate)
        t.setDueDate(db::formatDate(inv.dueDate));
    t.setToBePrinted(true);
}

void QBSyncRuns::addOnce(Transaction& t, const data::SyncInvoice& inv, const QList<data::SyncInvoiceLine>& lines,
                         const QString& except, bool withDueDate, Pending& p)
{
    t.reset();
    // except leaves out the transaction being replaced, so it is not taken for its own
    // replacement.
    if (t.findByRefNumber(QString::number(inv.id), inv.customerName, except)) {
        p.newId = t.transactionId();
        p.added = false;
        return;
    }
    startTransaction(t, inv, withDueDate);
    fillLines(t, lines, p.kind == Kind::CreditMemo ? -1 : 1);
    // An add whose answer was lost becomes OutcomeLost; the next run finds it by its RefNumber.
    mayBeLost([&] { t.add(); });
    p.newId = t.transactionId();
    p.added = true;
}

// --- sending --------------------------------------------------------------------------------

RunEnd QBSyncRuns::sendNewInvoices(QList<SyncRow>& rows)
{
    return walk(rows, kSendNext, true, true, [&](SyncRow& row) { return sendRow(row); });
}

QBSyncRuns::RowEnd QBSyncRuns::sendRow(SyncRow& row)
{
    const qint64 id = row.invoiceId;
    // Read again now: another copy (or an earlier press) may have sent it since the list was made.
    const std::optional<data::SyncInvoice> inv = data::syncInvoice(id, db_);
    // A deleted invoice ends Done with a Result, so the run goes on.
    if (!inv) {
        row.result = kNoInvoice;
        return RowEnd::Done;
    }
    // An ID already on the invoice means it was sent; a kept unstored ID is dropped.
    if (!inv->qbid.isEmpty()) {
        unstored_.remove(id);
        row.qbRef = inv->qbid;
        row.result = kAlreadySent;
        return RowEnd::Done;
    }
    if (const std::optional<RowEnd> stored = storeUnstored(row, kSentElsewhere))
        return *stored;

    EnsureQBCustomer(inv->customerName);
    // A negative total is sent as a credit memo; zero or more as an invoice.
    const Kind kind = inv->total < db::Money() ? Kind::CreditMemo : Kind::Invoice;
    Transaction& t = component(kind);
    const QList<data::SyncInvoiceLine> lines = data::syncInvoiceLines(id, db_);
    // Nothing is sent, although EnsureQBCustomer above may already have added the customer.
    if (lines.isEmpty()) {
        row.result = kErrorWithInvoice;
        return RowEnd::Done;
    }
    // Exactly once: an add whose answer was lost, or another workstation's, is found here.
    Pending p{QString(), QString(), Kind::None, kind, false};
    addOnce(t, *inv, lines, QString(), true, p);
    row.qbRef = p.newId;
    if (const std::optional<RowEnd> notStored = unlessStored(store(row, p, kSentElsewhere)))
        return *notStored;
    // Found rather than added: the earlier add or another workstation's is taken as the result.
    row.result = p.added ? kSuccessful : kAlreadyInQuickBooks;
    return RowEnd::Done;
}

// --- updating -------------------------------------------------------------------------------

RunEnd QBSyncRuns::updateExistingInvoices(QList<SyncRow>& rows)
{
    return walk(rows, kUpdateNext, true, true, [&](SyncRow& row) { return updateRow(row); });
}

QBSyncRuns::RowEnd QBSyncRuns::updateRow(SyncRow& row)
{
    const qint64 id = row.invoiceId;
    const std::optional<data::SyncInvoice> inv = data::syncInvoice(id, db_);
    if (!inv) {
        row.result = kNoInvoice;
        return RowEnd::Done;
    }
    if (const std::optional<RowEnd> stored = storeUnstored(row, kUpdatedElsewhere))
        return *stored;

    EnsureQBCustomer(inv->customerName);
    const Kind wanted = inv->total < db::Money() ? Kind::CreditMemo : Kind::Invoice;
    const QString oldId = inv->qbid;
    int code = 0;
    QString text;
    // The old transaction is looked up as the kind the total now calls for first; not found as
    // either kind raises the first not-found error and fails the row.
    const Kind found = locate(oldId, wanted, &code, &text);
    if (found == Kind::None)
        throw QbError(code, text);
    const QList<data::SyncInvoiceLine> lines = data::syncInvoiceLines(id, db_);
    if (lines.isEmpty()) {
        // Nothing has changed in the accounting package yet.
        row.result = kErrorWithInvoice;
        return RowEnd::Done;
    }

    Pending p{QString(), oldId, Kind::None, wanted, false};
    // Only an invoice staying an invoice is changed in place; Invoice1 still holds what locate
    // read.
    if (found == Kind::Invoice && wanted == Kind::Invoice) {
        // Changed in place: the number and the customer stay as the package holds them. The
        // change rewrites the dates, the flag and every line, against the EditSequence just
        // read: one whose answer was lost is simply made again by the next run.
        Invoice1.setTransactionDate(db::formatDate(inv->invoiceDate));
        Invoice1.setDueDate(db::formatDate(inv->dueDate));
        Invoice1.setToBePrinted(true);
        fillLines(Invoice1, lines, 1);
        try {
            mayBeLost([&] { Invoice1.update(); });
        } catch (const QbError& e) {
            // Someone changed it in QuickBooks between the read and the change: theirs stands.
            if (e.number() != EditSequenceOutOfDate)
                throw;
            // The row fails with the package's text plus a note that the QuickBooks copy was kept.
            throw QbError(e.number(), e.description().trimmed() + QStringLiteral(" ") + kChangedInQuickBooks);
        }
        p.newId = Invoice1.transactionId();
    } else {
        // A credit memo, or a transaction whose total changed sign, is replaced: the new one is
        // added and its ID stored before the old one is deleted, so a failure on the way never
        // leaves the invoice without a transaction in the accounting package. A replacement
        // added before whose answer was lost is found and taken instead of adding another.
        p.replaces = found;
        addOnce(component(wanted), *inv, lines, oldId, wanted == Kind::Invoice, p);
    }
    row.qbRef = p.newId;
    if (const std::optional<RowEnd> notStored = unlessStored(store(row, p, kUpdatedElsewhere)))
        return *notStored;
    if (p.replaces != Kind::None)
        finishReplacement(id, oldId, p.replaces);
    // A replacement found from an earlier run shows as already in QuickBooks.
    row.result = p.replaces != Kind::None && !p.added ? kAlreadyInQuickBooks : kSuccessful;
    return RowEnd::Done;
}

void QBSyncRuns::finishReplacement(qint64 invoiceId, const QString& oldId, Kind oldKind)
{
    // The invoice already has its new transaction; an old one the package does not delete
    // waits on the list of transactions to delete.
    discard(invoiceId, oldId, oldKind);
}

// --- deleting -------------------------------------------------------------------------------

RunEnd QBSyncRuns::removeOldInvoices(QList<SyncRow>& rows)
{
    // A deletion whose answer was lost is harmless: the next attempt finds nothing to delete,
    // which counts as done. So the run goes on past it, as past any failing row.
    return walk(rows, QString(), false, false, [&](SyncRow& row) {
        // A throw from deleteRow makes handled mark the row Failed; the run continues because
        // stopOnFailure is false.
        deleteRow(row);
        return RowEnd::Done;
    });
}

void QBSyncRuns::deleteRow(SyncRow& row)
{
    // Deleted through the kind it really is; one the package no longer holds is already gone.
    const Kind kind = locate(row.qbRef, Kind::Invoice);
    if (kind != Kind::None)
        component(kind).deleteTransaction();
    // The queued entry for this invoice and ID is dropped once the transaction is deleted or gone.
    data::removeQueuedDeletion(row.invoiceId, row.qbRef, db_);
    row.result = kSuccessful;
}

// --- transport ------------------------------------------------------------------------------

QString defaultCompanyFile(const QString& settingsFolder, db::Database& database)
{
    // With an open SQLite database the company file sits beside its file; otherwise in the
    // settings folder.
    QString folder = settingsFolder;
    if (database.isOpen() && database.kind() == db::DriverKind::SQLite) {
        const QFileInfo file(database.target().database);
        if (!file.fileName().isEmpty())
            folder = file.absolutePath();
    }
    return QDir(folder).filePath(QStringLiteral("accounting.db"));
}

AccountingSettings configuredSettings(const QString& executableFolder, db::Database& database)
{
    const db::SettingsFile found = db::findSettingsFile(accountingSettingsFileName(), executableFolder);
    // Relative paths in accounting.txt, and the default company file, go against its own folder
    // when one was found, else the executable's folder.
    const QString folder = found.path.isEmpty() ? executableFolder : QFileInfo(found.path).absolutePath();
    return readAccountingSettings(found, defaultCompanyFile(folder, database));
}

std::shared_ptr<Transport> configuredTransport(const QString& executableFolder, db::Database& database)
{
    // A transport built the same way the constructor does when it is given none.
    return openTransport(configuredSettings(executableFolder, database));
}

} // namespace ferrow::qb
