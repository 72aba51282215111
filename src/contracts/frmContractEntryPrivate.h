#pragma once
// Pieces the workspace's source files share; not for other windows.
#include "contracts/RecordTab.h"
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
// The same for a database failure: a lock another user held past the wait is said as busy.
void reportFailure(const db::DbError& e);

// Reads an amount typed as the bill amount box shows amounts: "1250.5", "$1,250.50",
// "(1,250.50)" or "-12". Empty text is 0. Returns false when the text is not a number.
bool parseAmount(const QString& text, double& value);


} // namespace contract_entry

template <class F> void frmContractEntry::guarded(F&& fn)
{
    try {
        std::forward<F>(fn)();
    } catch (const db::DbError& e) {
        contract_entry::reportFailure(e);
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
