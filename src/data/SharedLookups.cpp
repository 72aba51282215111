/*
 * Answers small look-ups by ID and stores an invoice's accounting ID with a conditional update.
 * The name look-ups return empty text for non-positive IDs without querying. updateInvoiceQBID
 * announces a stored change through announceInvoicesSaved. When its update matches no row, it
 * reads back what the invoice holds instead.
 */
#include "data/SharedLookups.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

QString customerName(qint64 customerId, db::Database& database)
{
    if (customerId <= 0)
        return QString("");
    return db::toText(database.scalar("SELECT Name FROM Customer WHERE ID = ?", {customerId}));
}

QString employeeName(qint64 employeeId, db::Database& database)
{
    if (employeeId <= 0)
        return QString("");
    QSqlQuery q = database.query("SELECT FirstName, LastName FROM Employee WHERE ID = ?", {employeeId});
    if (!q.next())
        return QString("");
    return db::toText(q.value("LastName")) + ", " + db::toText(q.value("FirstName"));
}

double taskPrice(qint64 taskTypeId, qint64 customerId, db::Database& database)
{
    // A client's own price row wins even when its price is empty or 0.
    QSqlQuery own = database.query("SELECT COALESCE(Price, 0) AS Price FROM CustomerPricing "
                                   "WHERE CustomerID = ? AND TaskID = ? LIMIT 1",
                                   {customerId, taskTypeId});
    // COALESCE reads a NULL price as 0, but whether the row exists alone decides. Without a row
    // the task's BillableAmount is used, read as 0 when NULL.
    if (own.next())
        return db::toDouble(own.value("Price"));
    return db::toDouble(
        database.scalar("SELECT COALESCE(BillableAmount, 0) FROM ContactTaskType WHERE ID = ?", {taskTypeId}));
}

QString taskQBItemName(qint64 taskTypeId, db::Database& database)
{
    const QString name =
        db::toText(database.scalar("SELECT COALESCE(QBItemName, '') FROM ContactTaskType WHERE ID = ?", {taskTypeId}));
    return name.isEmpty() ? QStringLiteral("NA") : name;
}

QbidStore updateInvoiceQBID(qint64 invoiceId, const QString& qbId, const QString& expected, db::Database& database)
{
    QbidStore result;
    // An empty expected matches a NULL or empty QBID; otherwise the row must still hold exactly
    // expected. RowVersion is bumped, so a record read before this update no longer matches its
    // version.
    result.stored =
        expected.isEmpty()
            ? database.exec("UPDATE Invoice SET QBID = ?, NeedsUpdated = NULL, RowVersion = RowVersion + 1 "
                            "WHERE ID = ? AND (QBID IS NULL OR QBID = '')",
                            {qbId, invoiceId}) > 0
            : database.exec("UPDATE Invoice SET QBID = ?, NeedsUpdated = NULL, RowVersion = RowVersion + 1 "
                            "WHERE ID = ? AND QBID = ?",
                            {qbId, invoiceId, expected}) > 0;
    if (result.stored)
        announceInvoicesSaved(database, {invoiceId});
    // After a failed store, current is filled from the invoice as it stands. It stays empty when
    // no invoice has that ID.
    if (!result.stored) {
        QSqlQuery q = database.query("SELECT QBID FROM Invoice WHERE ID = ?", {invoiceId});
        if (q.next())
            result.current = db::toText(q.value(0));
    }
    return result;
}

} // namespace data
