#pragma once
// The small look-ups every part of the program asks: a client's or an employee's name, a
// task's price and accounting item, and the accounting ID an invoice got.
#include "db/Database.h"

#include <QString>
#include <optional>

namespace data {

// The client's name; empty when there is none (or for ID 0).
QString customerName(qint64 customerId, db::Database& database = db::current());

// "Last, First" of the employee; empty when there is none (or for ID 0).
QString employeeName(qint64 employeeId, db::Database& database = db::current());

// The client's own price of the task when the client has a price row for it (even an empty
// or zero one), else the task's billable amount; 0 when neither is known.
double taskPrice(qint64 taskTypeId, qint64 customerId, db::Database& database = db::current());

// The task's accounting item name, "NA" when it has none.
QString taskQBItemName(qint64 taskTypeId, db::Database& database = db::current());

// What storing an invoice's accounting ID found.
struct QbidStore {
    bool stored = false;
    // What the invoice holds now when nothing was stored; none when there is no such invoice.
    std::optional<QString> current;
};

// Stores the ID the accounting package gave the invoice and clears its "needs updating" mark,
// but only while the invoice still holds `expected` (empty: no ID yet, NULL or empty text).
// Of two workstations that sent the same invoice, the second learns what the first stored.
QbidStore updateInvoiceQBID(qint64 invoiceId, const QString& qbId, const QString& expected = QString(),
                            db::Database& database = db::current());

} // namespace data
