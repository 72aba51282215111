/*
 * Holds the table of the contract workspace's record tabs, one entry per tab after Client Info
 * (TabCount - 1 entries), in the tabs' order. Four lookups search it by tab number, by record
 * kind, by command-button index and by Docs-button index. Each lookup scans the table from the
 * start and returns the first entry that matches, or null. The workspace builds its tabs, grids
 * and command buttons from these entries, so the table alone decides which buttons a tab gets.
 */
#include "contracts/RecordTab.h"

namespace contract_entry {

using T = frmContractEntry;
using L = data::RecordList;

// Entries are positional, in RecordTab's field order. The command index is not always the tab's
// position: Billing uses 10, Issues 20 and Reports 9. Billing has no editor, so Add and Edit only
// check the right. Issues has no delete question and no issue category, so it gets no Delete and
// no New Issue button. Its delete permission is its edit permission, and its fixed column is 4000
// twips where the others use 2000. Contacts, Notes and Billing have no issue category. Reports'
// docsIndex of -1 means it has no Docs button.
const RecordTab kTabs[T::TabCount - 1] = {
    {T::TabVehicles, L::Vehicles, "vsfgVehicle", "Vehicles", "Vehicles", 0, perm::VehicleEntryEdit, true,
     perm::DeleteVehicle, "Are you sure you want to permanently delete vehicle: ", "Unit", "Vehicle",
     "Vehicle", {"Unit"}, 0, "Notes", 2000},
    {T::TabDrivers, L::Drivers, "vsfgDriver", "Drivers", "Drivers", 1, perm::DriverEntryEdit, true,
     perm::DeleteDriver, "Are you sure you want to permanently delete driver: ", "Name", "Driver",
     "Driver", {"Name"}, 1, nullptr, 0},
    {T::TabAccidents, L::Accidents, "vsfgAccident", "Accidents", "Accidents", 2, perm::AccidentEntryEdit, true,
     perm::DeleteAccident, "Are you sure you want to permanently delete accident: ", "ID", "Accident",
     "Accident", {"Date"}, 2, "Description", 2000},
    {T::TabInspections, L::Inspections, "vsfgRoadside", "Roadside Inspections", "Roadside Inspections", 3,
     perm::RoadsideInspectionEntryEdit, true, perm::DeleteRoadsideInspection,
     "Are you sure you want to permanently delete Roadside Inspection: ", "ID", "Roadside Inspection",
     "Roadside Inspection", {"Date", "Driver"}, 3, "Description", 2000},
    {T::TabDrugTests, L::DrugTests, "vsfgDrug", "Random Drug && Alcohol", "Drug && Alcohol Tests", 4,
     perm::DrugAndAlcoholTestEntryEdit, true, perm::DeleteDrugAndAlcoholTest,
     "Are you sure you want to permanently delete Drug & Alcohol Test: ", "ID", "Drug & Alcohol Test",
     "Drug & Alcohol Test", {"Date", "Driver"}, 4, "Notes", 2000},
    {T::TabRegDocs, L::RegDocs, "vsfgRegDocs", "Registration Documents", "Registration Documents", 5,
     perm::RegistrationDocumentEntryEdit, true, perm::DeleteRegistrationDocument,
     "Are you sure you want to permanently delete Registration Document: ", "ID", "Registration Document",
     "Registration Document", {"ID", "Type"}, 5, "Notes", 2000},
    {T::TabScores, L::SafetyScores, "vsfgScores", "Safety Scores", "Safety Scores", 6, perm::SafetyScoreEntryEdit,
     true, perm::DeleteSafetyScore, "Are you sure you want to permanently delete Safety Score: ", "ID",
     "Safety Score", "Safety Score", {"ID", "Date"}, 6, "Notes", 2000},
    {T::TabContacts, L::Contacts, "vsfgContacts", "Client Contacts", "Client Contacts", 7,
     perm::ClientContactEntryEdit, true, perm::DeleteClientContact,
     "Are you sure you want to permanently delete Client Contact: ", "ID", "Client Contact", nullptr, {}, 7,
     "Short Desc.", 2000},
    {T::TabNotes, L::Notes, "vsfgNotes", "Notes", "Notes", 8, perm::ContractNoteEntryEdit, true,
     perm::DeleteContractNote, "Are you sure you want to permanently delete Contract Note: ", "ID",
     "Contract Note", nullptr, {}, 8, "Note", 2000},
    {T::TabBilling, L::Invoices, "vsfgBilling", "Billing", "Invoices", 10, perm::BillingNavigator, false,
     perm::DeleteInvoice, "Are you sure you want to permanently delete Invoice: ", "Invoice", "Invoice", nullptr,
     {}, 9, nullptr, 0},
    {T::TabIssues, L::Issues, "vsfgIssue", "Issues", "Issues", 20, perm::IssueEntryEdit, true, perm::IssueEntryEdit,
     nullptr, nullptr, nullptr, nullptr, {}, 20, "Description", 4000},
    {T::TabReports, L::OnsiteReports, "vsfgOnsiteContract", "Reports", "Onsite Contract Reports", 9,
     perm::ContractOnsiteReportEntryEdit, true, perm::DeleteContractOnsiteReport,
     "Are you sure you want to permanently delete Contract Report: ", "ID", "Contract Report", nullptr, {}, -1,
     "Notes", 2000},
};

namespace {

// A linear scan in table order, so if two entries ever matched, the earlier one would win. Every
// command index and every Docs index other than -1 appears once in the table.
template <class Match> const RecordTab* find(Match match)
{
    for (const RecordTab& t : kTabs)
        if (match(t))
            return &t;
    return nullptr;
}

} // namespace

const RecordTab* recordTab(int tab)
{
    // TabClientInfo has no entry, so looking it up returns null.
    return find([tab](const RecordTab& t) { return t.tab == tab; });
}

const RecordTab* tabOfKind(data::RecordKind kind)
{
    // Compares the kind derived from each entry's list through data::recordKind, not a stored
    // field.
    return find([kind](const RecordTab& t) { return t.kind() == kind; });
}

const RecordTab* tabOfIndex(int index)
{
    return find([index](const RecordTab& t) { return t.index == index; });
}

const RecordTab* tabOfDocsIndex(int index)
{
    // A negative index returns null before any scan, so looking up -1 never finds Reports, whose
    // -1 means it has no Docs button.
    return index < 0 ? nullptr : find([index](const RecordTab& t) { return t.docsIndex == index; });
}

} // namespace contract_entry
