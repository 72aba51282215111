#pragma once
// Pieces the workspace's source files share; not for other windows.
#include "contracts/frmContractEntry.h"
#include "core/Interfaces.h"
#include "data/ContractRecords.h"
#include "db/Database.h"
#include "controls/MessageBox.h"

#include <QString>
#include <exception>
#include <utility>

namespace contract_entry {

// The refusal every guarded command of the workspace shows.
inline const char* kNoViewPermission = "You do not have permission to view this record.";
inline const char* kInvalidPermissionTitle = "Invalid Permission";

// Shows a database failure that interrupted a command, through the program's one handler of
// unexpected errors. The command's transaction has been rolled back by then, so the window
// stays as it was and usable.
void reportFailure(const QString& what);

// Reads an amount typed as the bill amount box shows amounts: "1250.5", "$1,250.50",
// "(1,250.50)" or "-12". Empty text is 0. Returns false when the text is not a number.
bool parseAmount(const QString& text, double& value);

// Each record tab: the list it shows and the kind of record its editor keeps.
struct TabKind {
    int tab;
    data::RecordList list;
    data::RecordKind kind;
};
inline constexpr TabKind kTabKinds[] = {
    {frmContractEntry::TabVehicles, data::RecordList::Vehicles, data::RecordKind::Vehicle},
    {frmContractEntry::TabDrivers, data::RecordList::Drivers, data::RecordKind::Driver},
    {frmContractEntry::TabAccidents, data::RecordList::Accidents, data::RecordKind::Accident},
    {frmContractEntry::TabInspections, data::RecordList::Inspections, data::RecordKind::Inspection},
    {frmContractEntry::TabDrugTests, data::RecordList::DrugTests, data::RecordKind::DrugTest},
    {frmContractEntry::TabRegDocs, data::RecordList::RegDocs, data::RecordKind::RegDoc},
    {frmContractEntry::TabScores, data::RecordList::SafetyScores, data::RecordKind::SafetyScore},
    {frmContractEntry::TabContacts, data::RecordList::Contacts, data::RecordKind::Contact},
    {frmContractEntry::TabNotes, data::RecordList::Notes, data::RecordKind::Note},
    {frmContractEntry::TabBilling, data::RecordList::Invoices, data::RecordKind::Invoice},
    {frmContractEntry::TabIssues, data::RecordList::Issues, data::RecordKind::Issue},
    {frmContractEntry::TabReports, data::RecordList::OnsiteReports, data::RecordKind::OnsiteReport},
};
// The entry of a record tab; null for tab 0.
const TabKind* tabKind(int tab);
const TabKind* tabOfKind(data::RecordKind kind);

} // namespace contract_entry

template <class F> void frmContractEntry::guarded(F&& fn)
{
    try {
        std::forward<F>(fn)();
    } catch (const db::DbError& e) {
        contract_entry::reportFailure(e.message());
    } catch (const std::exception& e) {
        contract_entry::reportFailure(QString::fromLocal8Bit(e.what()));
    }
}

template <class I> I* frmContractEntry::openEditor(data::RecordKind kind)
{
    QWidget* window = nullptr;
    I* editor = core::openRecordEditor<I>(kind, &window);
    if (!editor)
        return nullptr;
    // No control of the workspace takes input until the editor is gone.
    trackEditor(window, editor->recordKind());
    setEnabled(false);
    return editor;
}
