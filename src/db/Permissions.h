/*
 * Declares each permission as a constexpr Name around a string literal, grouped by where the
 * program applies it, with all() to list every one of them. The text of each constant is the name
 * itself, and all() seeds exactly these texts.
 */
#pragma once
// The permission names, in one place: the seed rows of the Permission table and every check
// the program makes use these constants, so a misspelt name is a compile error rather than a
// silent refusal.
#include <QString>
#include <QStringList>

namespace perm {

// Holding only a pointer keeps Name a literal type, so each constant below is constexpr and no
// QString is made until str() is called.
struct Name {
    // Points at a string literal with static storage and never owns it, so a Name is copied as
    // cheaply as a pointer.
    const char* text;
    // Builds a new QString from the UTF-8 text at every call.
    QString str() const { return QString::fromUtf8(text); }
};

// Windows of the main menu
inline constexpr Name CompanyInfo{"Company Info"};
inline constexpr Name ServiceContractView{"Service Contract View"};
inline constexpr Name ServiceContractEntryEdit{"Service Contract Entry/Edit"};
inline constexpr Name DocumentManager{"Document Manager"};
inline constexpr Name CalendarNavigator{"Calendar Navigator"};
inline constexpr Name CalendarEventEntryEdit{"Calendar Event Entry/Edit"};
inline constexpr Name EmployeeTimeNavigator{"Employee Time Navigator"};
inline constexpr Name EmployeeTimeEntryEdit{"Employee Time Entry/Edit"};
inline constexpr Name BillingNavigator{"Billing Navigator"};
// The name is used as it stands; only its text, "QB Sync", is stored.
inline constexpr Name QBSync{"QB Sync"};
inline constexpr Name AdministrativeItemEntryEdit{"Administrative Item Entry/Edit"};
inline constexpr Name ClientView{"Client View"};
inline constexpr Name ClientEntryEdit{"Client Entry/Edit"};
inline constexpr Name EmployeeEntryEdit{"Employee Entry/Edit"};
inline constexpr Name OnsiteContractReportEdit{"Onsite Contract Report Edit"};
// Carries the "Report - " prefix used by the contract reports, though it is listed with the menu
// windows.
inline constexpr Name ReportEmployeeTime{"Report - Employee Time"};

// Record editors
inline constexpr Name VehicleEntryEdit{"Vehicle Entry/Edit"};
inline constexpr Name DriverEntryEdit{"Driver Entry/Edit"};
inline constexpr Name AccidentEntryEdit{"Accident Entry/Edit"};
inline constexpr Name RoadsideInspectionEntryEdit{"Roadside Inspection Entry/Edit"};
// The '&' is part of the stored name, so this text must match the seed rows character for
// character.
inline constexpr Name DrugAndAlcoholTestEntryEdit{"Drug & Alcohol Test Entry/Edit"};
inline constexpr Name RegistrationDocumentEntryEdit{"Registration Document Entry/Edit"};
inline constexpr Name SafetyScoreEntryEdit{"Safety Score Entry/Edit"};
inline constexpr Name ClientContactEntryEdit{"Client Contact Entry/Edit"};
inline constexpr Name ContractNoteEntryEdit{"Contract Note Entry/Edit"};
inline constexpr Name ContractOnsiteReportEntryEdit{"Contract Onsite Report Entry/Edit"};
inline constexpr Name IssueEntryEdit{"Issue Entry/Edit"};

// Deletions
inline constexpr Name DeleteVehicle{"Delete Vehicle"};
inline constexpr Name DeleteDriver{"Delete Driver"};
inline constexpr Name DeleteAccident{"Delete Accident"};
inline constexpr Name DeleteRoadsideInspection{"Delete Roadside Inspection"};
inline constexpr Name DeleteDrugAndAlcoholTest{"Delete Drug & Alcohol Test"};
inline constexpr Name DeleteRegistrationDocument{"Delete Registration Document"};
inline constexpr Name DeleteSafetyScore{"Delete Safety Score"};
inline constexpr Name DeleteClientContact{"Delete Client Contact"};
inline constexpr Name DeleteContractNote{"Delete Contract Note"};
inline constexpr Name DeleteContractOnsiteReport{"Delete Contract Onsite Report"};
// Listed among the record deletions, though the group's other entries delete record types edited
// above.
inline constexpr Name DeleteInvoice{"Delete Invoice"};
inline constexpr Name DeleteCalendarEvent{"Delete Calendar Event"};
inline constexpr Name DeleteEmployeeTime{"Delete Employee Time"};
// Named without the "Delete" prefix of its group; its place here changes only its order in all().
inline constexpr Name DocumentRemoval{"Document Removal"};

// Contract reports
inline constexpr Name ReportContractDetailsReport{"Report - Contract Details Report"};
inline constexpr Name ReportContractVehiclesReport{"Report - Contract Vehicles Report"};
inline constexpr Name ReportContractDriversReport{"Report - Contract Drivers Report"};
inline constexpr Name ReportContractAccidentsReport{"Report - Contract Accidents Report"};
inline constexpr Name ReportContractInspectionsReport{"Report - Contract Inspections Report"};
inline constexpr Name ReportContractDrugAndAlcoholTestsReport{"Report - Contract Drug & Alcohol Tests Report"};
inline constexpr Name ReportContractRegistrationDocumentsReport{"Report - Contract Registration Documents Report"};
inline constexpr Name ReportContractSafetyScoresReport{"Report - Contract Safety Scores Report"};
inline constexpr Name ReportContractContactsReport{"Report - Contract Contacts Report"};
inline constexpr Name ReportContractNotesReport{"Report - Contract Notes Report"};
inline constexpr Name ReportContractBillingReport{"Report - Contract Billing Report"};
inline constexpr Name ReportContractIssuesReport{"Report - Contract Issues Report"};
// Has no "Contract" in its text, unlike the rest of the group, yet it sits with them in all()'s
// order.
inline constexpr Name ReportInvoice{"Report - Invoice"};

// Employee editor reports
inline constexpr Name EmployeeDailyLogReport{"Employee Daily Log Report"};
// Unlike the contract reports above, these texts carry no "Report - " prefix.
inline constexpr Name EmployeeEvaluationReport{"Employee Evaluation Report"};
inline constexpr Name EmployeePayrollNotesReport{"Employee Payroll Notes Report"};
inline constexpr Name EmployeeTasksReport{"Employee Tasks Report"};
inline constexpr Name EmployeeTimeReport{"Employee Time Report"};

// Switches applied when a window opens
inline constexpr Name ContractBillingInfoView{"Contract Billing Info View"};
// Like the two lines around it, this switch is applied when a window opens rather than opening a
// window itself.
inline constexpr Name EmployeePayrollInfo{"Employee Payroll Info"};
inline constexpr Name EmployeeTimeManager{"Employee Time Manager"};

// Every name above, in catalogue order (the seed rows).
QStringList all();

} // namespace perm
