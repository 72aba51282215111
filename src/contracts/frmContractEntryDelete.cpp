// Deleting the record selected on a tab, after its permission and a confirmation.
#include "contracts/frmContractEntryPrivate.h"

#include "core/modMain.h"
#include "platform/FlexGrid.h"

#include <QLabel>

namespace {

struct DeleteKind {
    int tab;
    const char* permission;
    const char* question;  // followed by the cell shown and "?"
    int shownColumn;
    const char* table;
};

// By the index of the Delete buttons (not the tab number).
const DeleteKind kDeleteKinds[] = {
    {frmContractEntry::TabVehicles, "Delete Vehicle", "Are you sure you want to permanently delete vehicle: ", 1,
     "Vehicle"},
    {frmContractEntry::TabDrivers, "Delete Driver", "Are you sure you want to permanently delete driver: ", 1,
     "Driver"},
    {frmContractEntry::TabAccidents, "Delete Accident", "Are you sure you want to permanently delete accident: ", 0,
     "Accident"},
    {frmContractEntry::TabInspections, "Delete Roadside Inspection",
     "Are you sure you want to permanently delete Roadside Inspection: ", 0, "RoadsideInspection"},
    {frmContractEntry::TabDrugTests, "Delete Drug & Alcohol Test",
     "Are you sure you want to permanently delete Drug & Alcohol Test: ", 0, "DrugAlcoholTest"},
    {frmContractEntry::TabRegDocs, "Delete Registration Document",
     "Are you sure you want to permanently delete Registration Document: ", 0, "RegistrationDoc"},
    {frmContractEntry::TabScores, "Delete Safety Score", "Are you sure you want to permanently delete Safety Score: ",
     0, "SafetyScore"},
    {frmContractEntry::TabContacts, "Delete Client Contact",
     "Are you sure you want to permanently delete Client Contact: ", 0, "CustomerContact"},
    {frmContractEntry::TabNotes, "Delete Contract Note", "Are you sure you want to permanently delete Contract Note: ",
     0, "ContractNote"},
    {frmContractEntry::TabReports, "Delete Contract Onsite Report",
     "Are you sure you want to permanently delete Contract Report: ", 0, "OnsiteContract"},
    {frmContractEntry::TabBilling, "Delete Invoice", "Are you sure you want to permanently delete Invoice: ", 0,
     "Invoice"},
};

// The accounting sync's mark on an invoice it took off its list; not a transaction to delete.
const char* const kRemovedMark = "Removed - ";

void deleteRecord(db::Database& database, int tab, const QString& table, qint64 id)
{
    db::Transaction transaction(database);
    if (tab == frmContractEntry::TabBilling) {
        // Queue the accounting package's deletion only for a transaction it really holds.
        database.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) SELECT ID, QBID FROM Invoice "
                      "WHERE ID = ? AND QBID IS NOT NULL AND QBID <> '' AND QBID NOT LIKE ?",
                      {id, QString::fromLatin1(kRemovedMark) + "%"});
        // What the invoice billed can be billed again.
        database.exec("UPDATE DrugAlcoholTest SET InvoiceID = NULL WHERE InvoiceID = ?", {id});
        database.exec("UPDATE CustomerContactTask SET InvoiceID = NULL WHERE InvoiceID = ?", {id});
        database.exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {id});
    } else if (tab == frmContractEntry::TabContacts) {
        // A contact's task lines mean nothing without it.
        database.exec("DELETE FROM CustomerContactTask WHERE ContactID = ?", {id});
    }
    database.exec("DELETE FROM " + table + " WHERE ID = ?", {id});
    transaction.commit();
}

} // namespace

void frmContractEntry::btnDelete_Click(int index)
{
    if (lblID->text().isEmpty())
        return;
    if (index < 0 || index >= int(std::size(kDeleteKinds)))
        return;
    const DeleteKind& kind = kDeleteKinds[index];
    guarded([&] {
        if (!modMain::HasPermission(QString::fromLatin1(kind.permission))) {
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
        deleteRecord(db::current(), kind.tab, QString::fromLatin1(kind.table),
                     contract_entry::idOf(g->textMatrix(row, 0)));
        loadGrid(kind.tab);
    });
}
