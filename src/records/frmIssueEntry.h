#pragma once
// The issue editor: one Issues row about one record of a contract (a vehicle, a driver, an
// accident, ...). The only record editor that deletes its own record.
#include "records/RecordEditorForm.h"

class frmIssueEntry : public records::Editor<core::IssueEditor> {
    Q_OBJECT
public:
    explicit frmIssueEntry(QWidget* parent = nullptr);

    // A new issue of that contract, about the item of that category, ID and description.
    void SetContractID(qint64 contractID, const QString& category, qint64 itemID,
                       const QString& itemDescription) override;
    // A new issue of that contract about no item in particular.
    void SetContractID(qint64 contractID) override;
    void LoadIssue(qint64 id) { LoadRecord(id); }

protected:
    void fillFixedLists() override;

private slots:
    void btnDelete_Click();

private:
    QLabel* lblCategory;
    QLabel* lblItemID;
    QLabel* lblItemDescription;
    QComboBox* cmbStatus;
    QComboBox* cmbPriority;
    QPushButton* btnDelete;
};
