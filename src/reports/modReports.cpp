// Until the report engine is part of the build, every report says it is not available.
#include "reports/modReports.h"

#include "core/Interfaces.h"

namespace modReports {

void PrintInvoiceReport(qint64, bool) { core::reportNotAvailable("PrintInvoiceReport"); }
void PrintBillingReport(const QDate&, bool) { core::reportNotAvailable("PrintBillingReport"); }
void PrintEmployeeTimeReport(const QDate&, const QDate&, qint64, const QString&, bool, bool) { core::reportNotAvailable("PrintEmployeeTimeReport"); }
void PrintEmployeeTimeNavigatorReport(const db::Sql&, const QString&, const QString&, const QString&, const QString&, const QString&, bool) { core::reportNotAvailable("PrintEmployeeTimeNavigatorReport"); }
void PrintContactDetailReport(qint64, bool) { core::reportNotAvailable("PrintContactDetailReport"); }
void PrintCalendarReport(const db::Sql&, const QString&) { core::reportNotAvailable("PrintCalendarReport"); }
void PrintContractDetailsReport(qint64, bool) { core::reportNotAvailable("PrintContractDetailsReport"); }
void PrintContractVehicleReport(qint64, bool) { core::reportNotAvailable("PrintContractVehicleReport"); }
void PrintContractDriverReport(qint64, bool) { core::reportNotAvailable("PrintContractDriverReport"); }
void PrintContractAccidentReport(qint64, bool) { core::reportNotAvailable("PrintContractAccidentReport"); }
void PrintContractInspectionsReport(qint64, bool) { core::reportNotAvailable("PrintContractInspectionsReport"); }
void PrintContractDrugTestsReport(qint64, bool) { core::reportNotAvailable("PrintContractDrugTestsReport"); }
void PrintContractRegistrationDocsReport(qint64, bool) { core::reportNotAvailable("PrintContractRegistrationDocsReport"); }
void PrintContractSafetyScoresReport(qint64, bool) { core::reportNotAvailable("PrintContractSafetyScoresReport"); }
void PrintContractContactsReport(qint64, bool) { core::reportNotAvailable("PrintContractContactsReport"); }
void PrintContractNotesReport(qint64, bool) { core::reportNotAvailable("PrintContractNotesReport"); }
void PrintContractIssuesReport(qint64, bool) { core::reportNotAvailable("PrintContractIssuesReport"); }

} // namespace modReports
