#pragma once
// The driver editor: one Driver row (name, address, identity, licence, expiry dates, employment).
#include "records/RecordEditorForm.h"

class frmDriverEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmDriverEntry(QWidget* parent = nullptr);
    void LoadDriver(qint64 id) { LoadRecord(id); }

protected:
    void fillFixedLists() override;

private:
    QComboBox* cmbState;
    QComboBox* cmbDLState;
};
