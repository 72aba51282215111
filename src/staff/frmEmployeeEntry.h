#pragma once
// The employee editor: one Employee row (personal, payroll and login data) with the user's
// permissions (UserPermission rows). Employees are the program's users, so this window also
// guards who may hand out which rights.
#include "core/UnsavedChanges.h"
#include "data/EmployeeNotes.h"
#include "grid/GridRows.h"
#include "data/Employees.h"
#include "data/Lookup.h"
#include "db/Permissions.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ferrow {
class DateBox;
class FlexGrid;
class FormattedTextBox;
}

class frmEmployeeEntry : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmEmployeeEntry(QWidget* parent = nullptr);
    ~frmEmployeeEntry() override;

    // Refills the picker from the database and shows the employee with this ID (0, or an ID
    // without a row: a new, empty employee).
    void LoadUser(qint64 employeeID);

    // The employee as loaded (id 0 and rowVersion -1 while none is, or until the whole
    // employee is on screen), and as the controls show him now (a pay rate that is no number
    // counts as none). The save writes shownEmployee() over the stored row: the employee loaded,
    // never merely the one the picker names.
    const data::Employee& storedEmployee() const { return stored_; }
    data::Employee shownEmployee() const;

    // The employee, his login and permissions, and the work note and task being edited.
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void cmbName_Click();
    void cmbType_Click();
    void btnNew_Click();
    void btnSave_Click();
    void btnExit_Click();
    void txtUsername_LostFocus();
    void btnAdd_Click();
    void btnRemove_Click();
    void btnAddAll_Click();
    void btnRemoveAll_Click();
    void btnDocs_Click();
    void btnTimeReport_Click();
    void btnDailyLogReport_Click();
    void btnEvaluationReport_Click();
    void btnPayrollNotesReport_Click();
    void btnTasksReport_Click();
    // The employee's work notes and tasks (frmEmployeeEntryNotes.cpp).
    void btnSaveWorkNote_Click();
    void btnDeleteWorkNote_Click();
    void vsfgWorkNote_RowColChange();
    void btnSaveTask_Click();
    void btnDeleteTask_Click();
    void vsfgTask_RowColChange();

private:
    void Form_Load();
    void LoadEmployee();
    void ClearEmployeeForm();
    void FillPicker();
    void FillAllPermissions();
    void FillPermissionsFor(qint64 employeeId);
    void EnablePermissionEditing();
    void DisablePermissionEditing();

    void buildUi();
    QWidget* buildWorkNotePage();
    QWidget* buildTaskPage();
    void LoadWorkNoteGrid();
    void LoadTaskGrid();
    void ClearWorkNote();
    void ClearTask();
    // Saves as "Save" does (with its messages); false when nothing was written.
    bool save();
    bool saveWorkNote();
    bool saveTask();
    // What the controls show is what is stored (after a load, a clear or a save).
    void markUnchanged();
    void markNoteUnchanged();
    void markTaskUnchanged();
    bool employeeChanged() const;
    data::WorkNote shownNote() const;
    data::EmployeeTask shownTask() const;
    // "employee Lee, Ann", or "the new employee".
    QString employeeName() const;
    // The employee chosen in the picker, 0 when none.
    qint64 pickedEmployeeID() const;
    // Another employee already uses this user name (case ignored); empty names never clash.
    bool usernameTaken(const QString& username) const;
    void refuseUsername();
    // The save as the privilege rules see it; the save checks them in its transaction.
    data::GrantCheck grantCheck() const;
    // Why the privilege rules refused the save.
    static void showRefusal(const data::GrantVerdict& verdict);
    // Writes the employee and his permissions as one change; returns the ID, 0 when
    // nothing was written.
    qint64 saveEmployee();
    // The checks shared by the report buttons; false (after the message) when refused.
    bool reportAllowed(perm::Name permission);
    void showEmployeeReport(const QString& title, perm::Name permission);
    QSet<qint64> listedUserPermissions() const;
    // The user's permission list as it stands, in list order.
    data::LookupList listedUserPermissionItems() const;

    static void movePermissions(QListWidget* from, QListWidget* to, bool selectedOnly);

    QComboBox* cmbName = nullptr;        // items carry the employee ID (cmbEmployeeID)
    QPushButton* btnDocs = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;
    QTabWidget* ssMain = nullptr;
    QTabWidget* ssEmp = nullptr;
    QTabWidget* ssPayroll = nullptr;
    QTabWidget* SSTab1 = nullptr;

    // Employee Info
    QLineEdit* txtFirstName = nullptr;
    QLineEdit* txtMiddleName = nullptr;
    QLineEdit* txtLastName = nullptr;
    QLineEdit* txtAddress1 = nullptr;
    QLineEdit* txtAddress2 = nullptr;
    QLineEdit* txtCity = nullptr;
    QComboBox* cmbState = nullptr;
    QLineEdit* txtZip = nullptr;
    ferrow::FormattedTextBox* txtPhone = nullptr;
    ferrow::FormattedTextBox* txtCell = nullptr;
    ferrow::FormattedTextBox* txtFax = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtSSN = nullptr;
    QLineEdit* txtDLN = nullptr;
    QComboBox* cmbGender = nullptr;
    ferrow::DateBox* dtDOB = nullptr;
    QCheckBox* chkInactive = nullptr;
    QPlainTextEdit* txtFamilyInfo = nullptr;
    QPlainTextEdit* txtMedicalInfo = nullptr;
    QPlainTextEdit* txtEmergencyInfo = nullptr;
    QPushButton* btnTimeReport = nullptr;
    QPushButton* btnDailyLogReport = nullptr;
    QPushButton* btnPayrollNotesReport = nullptr;
    QPushButton* btnTasksReport = nullptr;
    QPushButton* btnEvaluationReport = nullptr;

    // Payroll Info
    QLineEdit* txtJobTitle = nullptr;
    ferrow::DateBox* dtHireDate = nullptr;
    QCheckBox* chkTerminated = nullptr;
    ferrow::DateBox* dtTerminationDate = nullptr;
    QComboBox* cmbPayType = nullptr;
    ferrow::FormattedTextBox* txtPayRate = nullptr;
    QCheckBox* chkContractManager = nullptr;
    QCheckBox* chkContractSpecialist = nullptr;
    QPlainTextEdit* txtWorkResponsibilities = nullptr;
    QPlainTextEdit* txtSpecialSkills = nullptr;
    QLineEdit* txtVacation = nullptr;
    QLineEdit* txtPersonal = nullptr;
    QLineEdit* txtSick = nullptr;
    QLineEdit* txtVacationUsed = nullptr;
    QLineEdit* txtPersonalUsed = nullptr;
    QLineEdit* txtSickUsed = nullptr;

    // User Info
    QComboBox* cmbType = nullptr;        // items carry the EmployeeType ID (cmbTypeID)
    QLineEdit* txtUsername = nullptr;
    QLineEdit* txtPassword = nullptr;
    QListWidget* lstAllPermissions = nullptr;   // items carry the Permission ID
    QListWidget* lstUserPermissions = nullptr;  // items carry the Permission ID
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnAddAll = nullptr;
    QPushButton* btnRemoveAll = nullptr;

    // Work notes (the "Notes" page of Payroll Info) and tasks (the "Tasks" page). The editor
    // above a grid holds one of its rows (note_, task_; id 0: a new one), which the hidden ID
    // boxes show; each grid shows a list kept beside it (a row's sourceRow() is its index).
    QDateEdit* dtWorkNoteDate = nullptr;
    QComboBox* cmbWorkNoteType = nullptr;
    QPushButton* btnSaveWorkNote = nullptr;
    QPushButton* btnDeleteWorkNote = nullptr;
    QPlainTextEdit* txtWorkNote = nullptr;
    ferrow::FlexGrid* vsfgWorkNote = nullptr;
    QLineEdit* txtWorkNoteID = nullptr;
    QDateEdit* dtTaskDueDate = nullptr;
    QComboBox* cmbTaskPriority = nullptr;
    QComboBox* cmbTaskStatus = nullptr;
    QPlainTextEdit* txtTask = nullptr;
    QPlainTextEdit* txtTaskResponse = nullptr;
    QPushButton* btnSaveTask = nullptr;
    QPushButton* btnDeleteTask = nullptr;
    ferrow::FlexGrid* vsfgTask = nullptr;
    QLineEdit* txtTaskID = nullptr;
    // The notes and tasks the two grids list, one row each.
    ferrow::GridRows<data::WorkNote> notes_;
    ferrow::GridRows<data::EmployeeTask> tasks_;
    data::WorkNote note_;
    data::EmployeeTask task_;

    // The work note or task being edited, asked about on its own when another row of its grid
    // is chosen.
    struct PageChanges : core::UnsavedChanges {
        std::function<bool()> changed;
        std::function<QString()> name;
        std::function<bool()> save;
        bool hasUnsavedChanges() const override { return changed(); }
        QString unsavedChangesName() const override { return name(); }
        bool saveUnsavedChanges() override { return save(); }
    };
    PageChanges noteChanges_, taskChanges_;
    // The controls as they showed what is stored (the pay rate's text too: text that is no
    // number reads as none).
    data::Employee unchanged_;
    QString unchangedPayRate_;
    data::WorkNote unchangedNote_;
    data::EmployeeTask unchangedTask_;

    // What was loaded, for the save's checks: the employee (his row's version -- a save
    // overwrites only the row as it was then --, user name and whether he holds a password),
    // the type and the permissions as the lists showed them.
    data::Employee stored_;
    QString loadedType_;
    qint64 loadedTypeId_ = 0;
    QSet<qint64> loadedPermissions_;
    bool payrollAllowed_ = false;
    bool placed_ = false;
    // Set while the duplicate-name message is up, so its own focus change checks nothing.
    bool checkingUsername_ = false;
    bool closing_ = false;
};
