#pragma once
// The safety score editor: one SafetyScore row (eight scores of a contract's client as of a
// date, with notes).
#include "records/RecordEditorForm.h"

#include <array>

class frmSafetyScoreEntry : public records::Editor<> {
    Q_OBJECT
public:
    explicit frmSafetyScoreEntry(QWidget* parent = nullptr);
    void LoadScore(qint64 id) { LoadRecord(id); }

protected:
    db::SaveOutcome store(data::ContractRecord& record) override;
    // Every score filled, then every score a number.
    bool checkBeforeSave() override;
    // The blank state after "New" and after a load that found no row: every score "0".
    void afterLoad(bool found) override;
    void afterNew() override { zeroScores(); }

private:
    void zeroScores();

    records::DatePicker* dtDate;
    std::array<QLineEdit*, 8> txtScore{};
    QPlainTextEdit* txtNotes;
};
