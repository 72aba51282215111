#pragma once
// The accident editor: one Accident row, with the contract's drivers and vehicles to choose from.
// The first save of a recordable accident without a report raises an issue about it.
#include "records/RecordEditorForm.h"

class frmAccidentEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmAccidentEntry(QWidget* parent = nullptr);
    void LoadAccident(qint64 id) { LoadRecord(id); }

protected:
    void fillContractLists(qint64 contractID) override;
    db::SaveOutcome store(data::ContractRecord& record) override;

private:
    QComboBox* cmbDriver;
    QComboBox* cmbVehicle;
};
