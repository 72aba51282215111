#pragma once
// The contract note editor: one dated free-text ContractNote row.
#include "records/RecordEditorForm.h"

class frmContractNotesEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmContractNotesEntry(QWidget* parent = nullptr);
    void LoadNote(qint64 id) { LoadRecord(id); }

private:
    records::DatePicker* dtDate;
    QPlainTextEdit* txtNote;
};
