#pragma once
// The registration document editor: one RegistrationDoc row (a kind of document, the day it
// expires, notes).
#include "records/RecordEditorForm.h"

class frmRegDocEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmRegDocEntry(QWidget* parent = nullptr);
    void LoadDoc(qint64 id) { LoadRecord(id); }

protected:
    void fillFixedLists() override;

private:
    QComboBox* cmbType;
    records::DatePicker* dtDate;
    QPlainTextEdit* txtNotes;
};
