#pragma once
// What the data layer changed, announced by the operation that changed it: every operation
// that writes records adds (kind, contract, IDs) to its transaction, and the transaction hands
// them to the one sink once it has committed, so no writer, present or future, can forget to
// say it and nothing is said of a change that was rolled back:
//
//     db::Transaction transaction(database);
//     ... the writes ...
//     data::announceSaved(transaction, data::RecordKind::Vehicle, contractID, {id});
//     transaction.commit();   // the sink hears of the vehicle here, after the commit
//
// The desktop program installs the sink at start-up (core/Changes.h); without one (the Web
// Connector service, ferrow-admin, the benchmarks) an announcement costs a check and nothing
// else. Work tables (the billing list, the billing report's rows), the login log, the saved
// calendar filters and the invoiced-month cache are not records any window shows and are not
// announced.
#include "data/RecordKind.h"
#include "db/Database.h"

#include <QList>
#include <functional>

namespace data {

struct Change {
    bool deleted = false;      // false: the records were written (added or changed)
    RecordKind kind = RecordKind::Vehicle;
    qint64 contractID = 0;     // the service contract they are kept under; 0: none
    QList<qint64> ids;         // the records
};

// Hears every change once it has committed, on the thread whose connection committed it. It
// must not throw. Set once at start-up, before other threads write.
using ChangeSink = std::function<void(const Change&)>;
void setChangeSink(ChangeSink sink);
// Whether a sink hears announcements: an operation that needs a query to say what it changed
// (the contract of an invoice it updated by ID) asks first.
bool announcing();

// Says that records of `kind` under the contract `contractID` (0: none) were written, or
// deleted, by this transaction: the sink hears it once the outermost transaction commits, and
// never when it rolls back. An operation of one statement that opens no transaction of its own
// announces on the connection: said at once when the statement committed on its own, or with
// the caller's transaction when it runs inside one.
void announceSaved(db::Transaction& transaction, RecordKind kind, qint64 contractID, QList<qint64> ids);
void announceDeleted(db::Transaction& transaction, RecordKind kind, qint64 contractID, QList<qint64> ids);
void announceSaved(db::Database& database, RecordKind kind, qint64 contractID, QList<qint64> ids);
void announceDeleted(db::Database& database, RecordKind kind, qint64 contractID, QList<qint64> ids);

// Says that these invoices were written, each under its contract: the contracts are read (in
// the caller's transaction) only when a sink hears announcements.
void announceInvoicesSaved(db::Database& database, const QList<qint64>& invoiceIDs);
inline void announceInvoicesSaved(db::Transaction& transaction, const QList<qint64>& invoiceIDs)
{
    announceInvoicesSaved(transaction.database(), invoiceIDs);
}

} // namespace data
