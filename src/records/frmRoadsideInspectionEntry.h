#pragma once
// The roadside inspection editor: one RoadsideInspection row, its driver and up to three of the
// contract's vehicles. The first save of an inspection the firm has no copy of raises an issue.
#include "records/RecordEditorForm.h"

class frmRoadsideInspectionEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmRoadsideInspectionEntry(QWidget* parent = nullptr);
    void LoadInspection(qint64 id) { LoadRecord(id); }

protected:
    void fillContractLists(qint64 contractID) override;
    db::SaveOutcome store(data::ContractRecord& record) override;

private:
    QComboBox* cmbDriver;
    QComboBox* cmbVehicle1;
    QComboBox* cmbVehicle2;
    QComboBox* cmbVehicle3;
};
