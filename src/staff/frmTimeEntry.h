#pragma once
// The time entry editor: one EmployeeTime row, the hours one employee records against a time
// type on one day. Opened from the menu, or by the time navigator on one entry. What it saves
// and deletes reaches the time navigator through the data layer's announcements (core/Changes.h).
//
// The entry is held as typed values: storedEntry() as loaded or last saved (the ID label only
// shows its ID), shownEntry() as the controls hold it now.
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "data/EmployeeTime.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ferrow {
class FormattedTextBox;
}

class frmTimeEntry : public QWidget, public core::TimeEntryEditor, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmTimeEntry(QWidget* parent = nullptr);

    // Shows the stored entry; 0 does nothing, an ID without a row leaves the editor blank.
    // Unsaved changes of the entry shown are asked about first; Cancel keeps it.
    void LoadTime(qint64 id) override;

    const data::TimeEntry& storedEntry() const { return stored_; }
    // The hours as typed, 0 when they are no number.
    data::TimeEntry shownEntry() const;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }

protected:
    void closeEvent(QCloseEvent* e) override;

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
    bool save();
    // What the controls show is the entry as stored, or the blank form (the hours' text too:
    // text that is no number reads as 0).
    void markUnchanged();
    // The audit labels as the entry's stored values say.
    void showAudit();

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

    data::TimeEntry stored_;   // the entry shown as loaded or saved (its version, for the next save)
    data::TimeEntry unchanged_;
    QString unchangedHours_;
    int addedEmployee_ = -1;   // index of an employee added for the entry shown (no longer active)
};
