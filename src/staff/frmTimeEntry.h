#pragma once
// The time entry editor: one EmployeeTime row, the hours one employee records against a time
// type on one day. Opened from the menu, or by the time navigator on one entry.
#include "core/Interfaces.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ferrow {
class FormattedTextBox;
}

class frmTimeEntry : public QWidget, public core::TimeEntryEditor {
    Q_OBJECT
public:
    explicit frmTimeEntry(QWidget* parent = nullptr);

    // Shows the stored entry; 0 does nothing, an ID without a row leaves the editor blank.
    void LoadTime(qint64 id) override;

private slots:
    void btnSave_Click();
    void btnDelete_Click();
    void btnNew_Click();
    void btnExit_Click();

private:
    void buildUi();
    void Form_Load();
    void ClearTimeEntry();
    // Chooses the entry's employee, adding him to the list when he is no longer active.
    void showEmployee(qint64 employeeId);
    void dropAddedEmployee();
    qint64 shownID() const;

    QLabel* lblID = nullptr;
    QComboBox* cmbEmployee = nullptr;   // items carry the employee ID (cmbEmployeeID)
    QDateEdit* dtStartDate = nullptr;
    ferrow::FormattedTextBox* txtHours = nullptr;
    QComboBox* cmbType = nullptr;       // items carry the time type ID (cmbTypeID)
    QPlainTextEdit* txtDesc = nullptr;
    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    int loadedVersion_ = -1;   // the version of the entry shown, for the next save
    int addedEmployee_ = -1;   // index of an employee added for the entry shown (no longer active)
};
