#pragma once
// The report procedures. Each runs one query, hands the rows to its layout and either
// previews the report in the one Viewer window or prints one copy on the default printer.
// A query handed in by a caller is a db::Sql (text and bound values), never pasted text.
#include "db/Database.h"

#include <QDate>
#include <QString>

class QPrinter;
namespace ferrow::report {
class Document;
}

namespace modReports {

// --- reports printed for other windows ---------------------------------------------------
void PrintInvoiceReport(qint64 invoiceID, bool preview);
void PrintBillingReport(const QDate& asOfDate, bool preview);
// employeeID 0: every employee.
void PrintEmployeeTimeReport(const QDate& startDate, const QDate& endDate, qint64 employeeID,
                             const QString& employeeName, bool showDetails, bool preview);
// The captions are those of the navigator's last fill.
void PrintEmployeeTimeNavigatorReport(const db::Sql& query, const QString& startDate, const QString& endDate,
                                      const QString& employee, const QString& timeType,
                                      const QString& contract, bool preview);
void PrintContactDetailReport(qint64 contactID, bool preview);
// Always previewed.
void PrintCalendarReport(const db::Sql& query, const QString& title);

// --- contract reports (the workspace's Reports tab) -------------------------------------------
void PrintContractDetailsReport(qint64 contractID, bool preview);
void PrintContractVehicleReport(qint64 contractID, bool preview);
void PrintContractDriverReport(qint64 contractID, bool preview);
void PrintContractAccidentReport(qint64 contractID, bool preview);
void PrintContractInspectionsReport(qint64 contractID, bool preview);
void PrintContractDrugTestsReport(qint64 contractID, bool preview);
void PrintContractRegistrationDocsReport(qint64 contractID, bool preview);
void PrintContractSafetyScoresReport(qint64 contractID, bool preview);
void PrintContractContactsReport(qint64 contractID, bool preview);
void PrintContractNotesReport(qint64 contractID, bool preview);
void PrintContractIssuesReport(qint64 contractID, bool preview);

// Prints report (the pages of target's range) on the printer target was set up for, showing
// progress; what ("the report") names it in what the user is told: a Cancel, a printer that
// refused it, and where it went.
void printReport(const ferrow::report::Document& report, const QPrinter& target, const QString& what);

// --- what the reports print in their headers and footers --------------------------------------
// The company's city line: city, ", ", state, two blanks, zip (empty settings included).
QString CompanyCityLine();
// The printed line: the user name, " - ", and the current date and time.
QString PrintedByLine();

} // namespace modReports
