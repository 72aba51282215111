#pragma once
// The drug and alcohol test editor: one DrugAlcoholTest row (a test of one of the contract's
// drivers, its kind, the result and whether the client is billed for it).
#include "records/RecordEditorForm.h"
#include "records/UnlistedChoice.h"

class frmDrugTestEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmDrugTestEntry(QWidget* parent = nullptr);
    void LoadTest(qint64 id) { LoadRecord(id); }

protected:
    void fillFixedLists() override;
    void fillContractLists(qint64 contractID) override;
    void afterLoad(bool found) override;
    void afterNew() override;
    db::SaveOutcome store(data::ContractRecord& record) override;

private:
    records::DatePicker* dtDate;
    QComboBox* cmbDriver;
    QComboBox* cmbTestType;
    QCheckBox* chkPositive;
    QCheckBox* chkBillable;
    QPlainTextEdit* txtNotes;
    records::UnlistedChoice drivers_;
};
