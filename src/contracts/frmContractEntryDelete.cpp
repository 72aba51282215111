// Deleting the record selected on a tab, after its permission and a confirmation.
#include "contracts/frmContractEntryPrivate.h"

#include "core/modMain.h"
#include "data/RecordDeletes.h"
#include "grid/FlexGrid.h"

namespace {

struct DeleteKind {
    int tab;
    perm::Name permission;
    const char* question;  // followed by the cell shown and "?"
    int shownColumn;
};

// By the index of the Delete buttons (not the tab number).
const DeleteKind kDeleteKinds[] = {
    {frmContractEntry::TabVehicles, perm::DeleteVehicle, "Are you sure you want to permanently delete vehicle: ", 1},
    {frmContractEntry::TabDrivers, perm::DeleteDriver, "Are you sure you want to permanently delete driver: ", 1},
    {frmContractEntry::TabAccidents, perm::DeleteAccident, "Are you sure you want to permanently delete accident: ",
     0},
    {frmContractEntry::TabInspections, perm::DeleteRoadsideInspection,
     "Are you sure you want to permanently delete Roadside Inspection: ", 0},
    {frmContractEntry::TabDrugTests, perm::DeleteDrugAndAlcoholTest,
     "Are you sure you want to permanently delete Drug & Alcohol Test: ", 0},
    {frmContractEntry::TabRegDocs, perm::DeleteRegistrationDocument,
     "Are you sure you want to permanently delete Registration Document: ", 0},
    {frmContractEntry::TabScores, perm::DeleteSafetyScore,
     "Are you sure you want to permanently delete Safety Score: ", 0},
    {frmContractEntry::TabContacts, perm::DeleteClientContact,
     "Are you sure you want to permanently delete Client Contact: ", 0},
    {frmContractEntry::TabNotes, perm::DeleteContractNote,
     "Are you sure you want to permanently delete Contract Note: ", 0},
    {frmContractEntry::TabReports, perm::DeleteContractOnsiteReport,
     "Are you sure you want to permanently delete Contract Report: ", 0},
    {frmContractEntry::TabBilling, perm::DeleteInvoice, "Are you sure you want to permanently delete Invoice: ", 0},
};

} // namespace

void frmContractEntry::btnDelete_Click(int index)
{
    if (contractID_ <= 0)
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
        const QString question = QString::fromLatin1(kind.question) + g->textMatrix(row, kind.shownColumn) + "?";
        if (ferrow::msgBox(question, ferrow::vbYesNo, "Delete Confirmation") != ferrow::vbYes)
            return;
        data::deleteRecord(contract_entry::tabKind(kind.tab)->list, contract_entry::idOf(g->textMatrix(row, 0)));
        loadGrid(kind.tab);
    });
}
