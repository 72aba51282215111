/*
 * Gathers every permission constant into one QStringList in a fixed catalogue order, copying each
 * text into a new QString at every call.
 */
#include "db/Permissions.h"

namespace perm {

QStringList all()
{
    // These are the header's 62 names, in the header's order. A constant added to the header but
    // not here stays out of all(), and so out of the seed rows, with no compile error.
    static const Name names[] = {
        CompanyInfo, ServiceContractView, ServiceContractEntryEdit, DocumentManager,
        CalendarNavigator, CalendarEventEntryEdit, EmployeeTimeNavigator, EmployeeTimeEntryEdit,
        BillingNavigator, QBSync, AdministrativeItemEntryEdit, ClientView,
        ClientEntryEdit, EmployeeEntryEdit, OnsiteContractReportEdit, ReportEmployeeTime,
        VehicleEntryEdit, DriverEntryEdit, AccidentEntryEdit, RoadsideInspectionEntryEdit,
        DrugAndAlcoholTestEntryEdit, RegistrationDocumentEntryEdit, SafetyScoreEntryEdit, ClientContactEntryEdit,
        ContractNoteEntryEdit, ContractOnsiteReportEntryEdit, IssueEntryEdit, DeleteVehicle,
        DeleteDriver, DeleteAccident, DeleteRoadsideInspection, DeleteDrugAndAlcoholTest,
        DeleteRegistrationDocument, DeleteSafetyScore, DeleteClientContact, DeleteContractNote,
        DeleteContractOnsiteReport, DeleteInvoice, DeleteCalendarEvent, DeleteEmployeeTime,
        DocumentRemoval, ReportContractDetailsReport, ReportContractVehiclesReport, ReportContractDriversReport,
        ReportContractAccidentsReport, ReportContractInspectionsReport, ReportContractDrugAndAlcoholTestsReport, ReportContractRegistrationDocumentsReport,
        ReportContractSafetyScoresReport, ReportContractContactsReport, ReportContractNotesReport, ReportContractBillingReport,
        ReportContractIssuesReport, ReportInvoice, EmployeeDailyLogReport, EmployeeEvaluationReport,
        EmployeePayrollNotesReport, EmployeeTasksReport, EmployeeTimeReport, ContractBillingInfoView,
        EmployeePayrollInfo, EmployeeTimeManager,
    };
    // A fresh list is built at each call, so a caller may change its copy without touching any
    // other.
    QStringList list;
    for (const Name& n : names)
        list << n.str();
    return list;
}

} // namespace perm
