#pragma once
// Each contract's run of invoiced months (table ContractInvoicedRun): every month from FromMonth
// through ThruMonth has a contract month line in InvoiceItems (ItemType "Contract", the
// contract's ID, the month's period key). Months are numbered K = year * 12 + month - 1.
//
// The billing list starts a contract's walk over its months after its run instead of at the
// contract's first month, so a firm's years of invoiced history are not walked again at every
// refresh. A run only ever states a fact about InvoiceItems; it says nothing of the contract's
// date. Where the contract's first month lies inside the run (or just after it) the list starts
// after the run; otherwise the run is of no use and the list walks from the first month, so a
// run that is short, missing or left from an earlier contract date costs time, never a line.
//
// What deletes contract month lines must rebuild the runs of their contracts in the same
// transaction; what adds lines or changes a contract's date extends them. Every writer of runs
// holds the invoicing lock (lockInvoicing), so a walk never reads lines another transaction is
// still deleting.
#include "db/Database.h"

#include <QList>
#include <QString>

namespace db::invoicedRuns {

// The month number K of a date expression, as SQL.
QString monthNumberSql(const Dialect& dialect, const QString& dateExpr);
// The period key of a month number expression ("2010-3": the year, "-", the month without a
// leading zero), as SQL; the key invoice lines carry in BillPeriod.
QString periodKeySql(const Dialect& dialect, const QString& monthExpr);

// Holds the invoicing lock until the transaction ends: invoice creation, invoice deletion and
// the runs' writers take turns, so what one checked stays true until it has written.
void lockInvoicing(Database& database);

// Extends the runs of these contracts by the months invoiced after them, and starts a run
// again at the contract's first month where the run no longer reaches it. Call inside a
// transaction holding the invoicing lock.
void extend(Database& database, const QList<qint64>& contractIDs);
// Walks these contracts' runs again from their first months: after lines were deleted.
void rebuild(Database& database, const QList<qint64>& contractIDs);
// Extends the run of every contract (an older database's upgrade, a firm loaded by hand).
void extendAll(Database& database);

} // namespace db::invoicedRuns
