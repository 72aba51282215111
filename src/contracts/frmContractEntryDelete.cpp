// Deleting the record selected on a tab, after its permission and a confirmation.
#include "contracts/frmContractEntryPrivate.h"

#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "data/RecordDeletes.h"
#include "grid/FlexGrid.h"


void frmContractEntry::btnDelete_Click(int index)
{
    if (stored_.id <= 0)
        return;
    const contract_entry::RecordTab* tab = contract_entry::tabOfIndex(index);
    if (!tab || !tab->deleteQuestion)
        return;
    guarded([&] {
        if (!modMain::HasPermission(tab->deletePermission)) {
            ferrow::msgBox("You do not have permission to delete this record.", ferrow::vbOKOnly,
                           contract_entry::kInvalidPermissionTitle, ferrow::vbExclamation);
            return;
        }
        ferrow::FlexGrid* g = grid(tab->tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        const QString shown = selectedText(tab->tab, tab->deleteShown);
        const QString question = QString::fromLatin1(tab->deleteQuestion) + shown + "?";
        if (ferrow::msgBox(question, ferrow::vbYesNo, "Delete Confirmation") != ferrow::vbYes)
            return;
        const qint64 id = g->rowId(row);
        const bool deleted = data::deleteRecord(tab->list, id);
        // The grid reloads as every window showing such records does, on hearing of the
        // deletion; a record another user deleted first is no deletion of ours, and the grid
        // shows the list as it now is.
        if (!deleted)
            reloadKind(tab->kind());
        const QString what = QString::fromLatin1(tab->deleteNoun) + " " + shown.simplified();
        core::showStatus(deleted ? what + " deleted." : what + " had already been deleted by another user.");
    });
}
