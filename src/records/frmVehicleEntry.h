#pragma once
// The vehicle editor: one Vehicle row (a unit a client runs under a contract).
#include "records/RecordEditorForm.h"

class frmVehicleEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmVehicleEntry(QWidget* parent = nullptr);
    void LoadVehicle(qint64 id) { LoadRecord(id); }

protected:
    void fillFixedLists() override;

private:
    QLineEdit* txtUnitNumber;
    QLineEdit* txtYear;
    QLineEdit* txtMake;
    QLineEdit* txtModel;
    QLineEdit* txtVIN;
    QLineEdit* txtGVWR;
    records::DatePicker* dtPAI;
    QLineEdit* txtTag;
    records::DatePicker* dtTag;
    QLineEdit* txtTireSize;
    QComboBox* cmbType;
    QLineEdit* txtLocation;
    QCheckBox* chkOutofService;
    records::DatePicker* dtNotInService;
    QPlainTextEdit* txtNotes;
};
