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
// The database keeps the runs true itself: triggers on InvoiceItems (createGuard) cut a
// contract's run back to end before any month whose line is deleted or changed, whoever does
// it (this program, an older release still running, a statement typed by hand). Program code
// only ever lengthens runs: what adds lines or changes a contract's date extends them. Every
// writer of runs holds the invoicing lock (lockInvoicing), so a walk never reads lines another
// transaction is still changing.
#include "db/Database.h"
#include "db/Progress.h"

#include <QList>
#include <QString>

namespace db::invoicedRuns {

// The month number K of a date expression, as SQL.
QString monthNumberSql(const Dialect& dialect, const QString& dateExpr);
// The period key of a month number expression ("2010-3": the year, "-", the month without a
// leading zero), as SQL; the key invoice lines carry in BillPeriod.
QString periodKeySql(const Dialect& dialect, const QString& monthExpr);

// Holds the invoicing lock until the transaction ends: invoice creation, invoice deletion and
// the runs' writers take turns, so what one checked stays true until it has written. On
// PostgreSQL it also waits for, and holds off, every other writer of InvoiceItems.
void lockInvoicing(Database& database);

// Creates (or replaces) the triggers that cut a run back when a contract month line is
// deleted, changed or, on PostgreSQL, truncated away. Part of the schema: run by every
// creation and upgrade.
void createGuard(Database& database);

// Extends the runs of these contracts by the months invoiced after them, and starts a run
// again at the contract's first month where the run no longer reaches it. Call inside a
// transaction holding the invoicing lock.
void extend(Database& database, const QList<qint64>& contractIDs);
// Extends the run of every contract (a firm loaded by hand, the benchmark's firm).
void extendAll(Database& database);
// Throws every run away and walks every dated contract's months from its first, a slice of
// contracts at a time, telling progress the contracts done of those to do. On PostgreSQL the
// tables the walk reads are analysed first, so its plan does not rest on a guess (a restored
// or bulk-loaded database has no statistics yet). Call inside a transaction holding the
// invoicing lock.
void fillAll(Database& database, const Progress& progress = {});

} // namespace db::invoicedRuns
