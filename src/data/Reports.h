#pragma once
// The queries behind the reports other windows print (the contract reports' are in
// ContractReports.h). Each returns the columns its report layout binds by name; every value
// is bound.
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QSqlRecord;

namespace data::reports {

// The employee list's first entry of the time report dialog.
inline const QString kAllEmployees = QStringLiteral("*** All Employees ***");

// One invoice with its lines in line order, addressed to its contract's bill-to block.
// An invoice without lines gives one row with empty line columns.
db::Sql invoiceReport(qint64 invoiceID);

// The lines the billing navigator last listed for this user (data::billing::writeReportRows),
// in the order they were listed.
db::Sql billingReport(qint64 userID);

// Time entries and client contacts of one employee (or every employee: employeeID 0 or the
// name kAllEmployees) from the first day up to and including the last, whole days: a contact
// at midnight of the first day counts, one on the day after the last does not.
db::Sql employeeTimeReport(const QDate& firstDay, const QDate& lastDay, qint64 employeeID, const QString& employeeName,
                           const db::Dialect& dialect);

// One client contact with its task lines under its contract and client.
db::Sql contactDetailReport(qint64 contactID, const db::Dialect& dialect);

// One line per column of a query result: its name, type and length, tab-separated, typed
// from the table's definition where the column is one of it.
QStringList fieldDefinitions(const QSqlRecord& columns, const QString& table);

} // namespace data::reports
