// Deleting the record selected on a tab, after its permission and a confirmation.
#include "contracts/frmContractEntryPrivate.h"

#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "data/RecordDeletes.h"
#include "grid/FlexGrid.h"

namespace {

struct DeleteKind {
    int tab;
    perm::Name permission;
    const char* question;  // followed by the record's text in this column and "?"
    const char* shownColumn;
    const char* noun;      // what the status line says was deleted, before the record's text
};

// By the index of the Delete buttons (not the tab number).
const DeleteKind kDeleteKinds[] = {
    {frmContractEntry::TabVehicles, perm::DeleteVehicle, "Are you sure you want to permanently delete vehicle: ",
     "Unit", "Vehicle"},
    {frmContractEntry::TabDrivers, perm::DeleteDriver, "Are you sure you want to permanently delete driver: ", "Name",
     "Driver"},
    {frmContractEntry::TabAccidents, perm::DeleteAccident, "Are you sure you want to permanently delete accident: ",
     "ID", "Accident"},
    {frmContractEntry::TabInspections, perm::DeleteRoadsideInspection,
     "Are you sure you want to permanently delete Roadside Inspection: ", "ID", "Roadside Inspection"},
    {frmContractEntry::TabDrugTests, perm::DeleteDrugAndAlcoholTest,
     "Are you sure you want to permanently delete Drug & Alcohol Test: ", "ID", "Drug & Alcohol Test"},
    {frmContractEntry::TabRegDocs, perm::DeleteRegistrationDocument,
     "Are you sure you want to permanently delete Registration Document: ", "ID", "Registration Document"},
    {frmContractEntry::TabScores, perm::DeleteSafetyScore,
     "Are you sure you want to permanently delete Safety Score: ", "ID", "Safety Score"},
    {frmContractEntry::TabContacts, perm::DeleteClientContact,
     "Are you sure you want to permanently delete Client Contact: ", "ID", "Client Contact"},
    {frmContractEntry::TabNotes, perm::DeleteContractNote,
     "Are you sure you want to permanently delete Contract Note: ", "ID", "Contract Note"},
    {frmContractEntry::TabReports, perm::DeleteContractOnsiteReport,
     "Are you sure you want to permanently delete Contract Report: ", "ID", "Contract Report"},
    {frmContractEntry::TabBilling, perm::DeleteInvoice, "Are you sure you want to permanently delete Invoice: ",
     "Invoice", "Invoice"},
};

} // namespace

void frmContractEntry::btnDelete_Click(int index)
{
    if (stored_.id <= 0)
        return;
    if (index < 0 || index >= int(std::size(kDeleteKinds)))
        return;
    const DeleteKind& kind = kDeleteKinds[index];
    guarded([&] {
        if (!modMain::HasPermission(kind.permission)) {
            ferrow::msgBox("You do not have permission to delete this record.", ferrow::vbOKOnly,
                           contract_entry::kInvalidPermissionTitle, ferrow::vbExclamation);
            return;
        }
        ferrow::FlexGrid* g = grid(kind.tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        const QString shown = selectedText(kind.tab, kind.shownColumn);
        const QString question = QString::fromLatin1(kind.question) + shown + "?";
        if (ferrow::msgBox(question, ferrow::vbYesNo, "Delete Confirmation") != ferrow::vbYes)
            return;
        const contract_entry::TabKind* tab = contract_entry::tabKind(kind.tab);
        const qint64 id = g->rowId(row);
        const bool deleted = data::deleteRecord(tab->list, id);
        // The grid reloads as every window showing such records does, on hearing of the
        // deletion; a record another user deleted first is no deletion of ours, and the grid
        // shows the list as it now is.
        if (!deleted)
            reloadKind(tab->kind);
        const QString what = QString::fromLatin1(kind.noun) + " " + shown.simplified();
        core::showStatus(deleted ? what + " deleted." : what + " had already been deleted by another user.");
    });
}
