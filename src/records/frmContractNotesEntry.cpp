/*
 * Builds the contract note editor from two fields, a date that starts on today and a required note
 * memo. Saving uses the form's default store.
 */
#include "records/frmContractNotesEntry.h"

#include <QPlainTextEdit>

frmContractNotesEntry::frmContractNotesEntry(QWidget* parent)
    : Editor({data::RecordKind::Note, "frmContractNotesEntry", "Contract Notes Entry/Edit", "ContractNote",
                        "Note ID:", "You must enter a description before saving."},
                       parent)
{
    dtDate = addDate("dtDate", "Date:", "NoteDate", Today);
    txtNote = addMemo("txtNote", "Note:", "Note", Required);
    txtNote->setMinimumSize(420, 240);
    Form_Load();
}
