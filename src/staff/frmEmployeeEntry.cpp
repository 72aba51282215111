/*
 * Edits one employee: personal details, payroll fields with their work-note and task pages, and
 * the login with its permission lists. Choosing a name in cmbName runs LoadEmployee, which clears
 * every control, reads the record, fills the controls, and keeps the stored record, loaded type
 * and granted permissions as the baseline that markUnchanged copies. shownEmployee rebuilds a
 * record from the controls on top of that stored copy; employeeChanged compares it with the
 * baseline, and the unsaved-changes hooks add the note and task trackers to that. save checks the
 * required fields, and saveEmployee sends the record, the new password, the permission IDs and a
 * grant check to data::saveEmployee, showing any refusal; on success the form is cleared and the
 * saved employee is loaded again by ID. The permission lists can be edited only while the chosen
 * type is "User".
 */
#include "staff/frmEmployeeEntry.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "core/modMain.h"
#include "data/Employees.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"
#include "controls/DateBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// cmbType_Click compares the chosen type's text with this; only an exact match unlocks the
// permission lists.
const char* const kUser = "User";
// Title of the message box that showRefusal uses for every refusal.
const char* const kInvalidPermission = "Invalid Permission";

// Tab indexes of ssMain and ssPayroll.
enum { TabEmployeeInfo = 0, TabPayrollInfo = 1, TabTasks = 2, TabUserInfo = 3 };
enum { TabNotes = 0, TabResponsibilities = 1, TabSpecialSkills = 2, TabVacation = 3 };

// An amount as typed, also in the box's own display form ("$1,234.50", "($12.00)").
double parseAmount(const QString& text, bool* ok)
{
    // v stays 0 when the text cannot be read; callers use the result only when *ok is true.
    double v = 0;
    *ok = ferrow::readAmount(text, &v);
    return v;
}

// Permission entries carry their ID in Qt::UserRole; an item with no ID there reads as 0.
qint64 itemId(const QListWidgetItem* item) { return item->data(Qt::UserRole).toLongLong(); }

} // namespace

frmEmployeeEntry::frmEmployeeEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmEmployeeEntry");
    setWindowTitle("Employee Entry/Edit");
    // The note and task trackers get their callbacks before the form is built: changed compares
    // the page with the copy kept when it was last loaded or saved, name words the prompt, save
    // writes the page.
    noteChanges_.changed = [this] { return shownNote() != unchangedNote_; };
    noteChanges_.name = [this] { return "the work note of " + employeeName(); };
    noteChanges_.save = [this] { return saveWorkNote(); };
    taskChanges_.changed = [this] { return shownTask() != unchangedTask_; };
    taskChanges_.name = [this] { return "the task of " + employeeName(); };
    taskChanges_.save = [this] { return saveTask(); };
    // buildUi must come first, since Form_Load fills and clears the controls it creates.
    buildUi();
    Form_Load();
}

frmEmployeeEntry::~frmEmployeeEntry() = default;

// Creates every control, lays out the four main tabs and connects the handlers; the type-ahead
// loop near the end also covers cmbWorkNoteType and cmbTaskStatus, so it runs after both page
// builders have been called.
void frmEmployeeEntry::buildUi()
{
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Employee"));
    cmbName = ui::dropDown("cmbName");
    cmbName->setMinimumWidth(ui::twips(4000));
    cmbName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbName->setMinimumContentsLength(20);
    // Stretch factor 1 gives the picker the row's spare width; the four buttons keep their own
    // size.
    top->addWidget(cmbName, 1);
    btnDocs = ui::button("btnDocs", "Docs");
    btnNew = ui::button("btnNew", "New");
    btnSave = ui::button("btnSave", "Save");
    btnExit = ui::button("btnExit", "Exit");
    for (QPushButton* b : {btnDocs, btnNew, btnSave, btnExit})
        top->addWidget(b);

    ssMain = ui::named(new QTabWidget, "ssMain");

    // --- Employee Info ---------------------------------------------------------------------
    auto* info = new QWidget;
    auto* ig = new QGridLayout(info);
    txtFirstName = ui::lineEdit("txtFirstName");
    txtMiddleName = ui::lineEdit("txtMiddleName");
    txtLastName = ui::lineEdit("txtLastName");
    txtAddress1 = ui::lineEdit("txtAddress1");
    txtAddress2 = ui::lineEdit("txtAddress2");
    txtCity = ui::lineEdit("txtCity");
    cmbState = ui::dropDown("cmbState");
    txtZip = ui::lineEdit("txtZip");
    txtPhone = ui::formatted("txtPhone", "(###) ###-####");
    txtCell = ui::formatted("txtCell", "(###) ###-####");
    txtFax = ui::formatted("txtFax", "(###) ###-####");
    txtEmail = ui::lineEdit("txtEmail");
    txtSSN = ui::lineEdit("txtSSN");
    txtDLN = ui::lineEdit("txtDLN");
    cmbGender = ui::dropDown("cmbGender");
    dtDOB = ui::named(new ferrow::DateBox, "dtDOB");
    chkInactive = ui::checkBox("chkInactive", "Inactive");

    // r is the grid row: each pair of addRow calls fills one row, the left pair in columns 0-1 and
    // the right pair in columns 2-3, and only the second call advances r, so First Name and Phone
    // share row 0.
    int r = 0;
    ui::addRow(ig, r, 0, "First Name", txtFirstName);
    ui::addRow(ig, r++, 2, "Phone", txtPhone);
    ui::addRow(ig, r, 0, "Middle Name", txtMiddleName);
    ui::addRow(ig, r++, 2, "Cell", txtCell);
    ui::addRow(ig, r, 0, "Last Name", txtLastName);
    ui::addRow(ig, r++, 2, "Fax", txtFax);
    ui::addRow(ig, r, 0, "Address1", txtAddress1);
    ui::addRow(ig, r++, 2, "Email", txtEmail);
    ui::addRow(ig, r, 0, "Address2", txtAddress2);
    ui::addRow(ig, r++, 2, "SSN", txtSSN);
    ui::addRow(ig, r, 0, "City", txtCity);
    ui::addRow(ig, r++, 2, "DLN", txtDLN);
    {
        // State and Zip share the single field cell of column 1; the zip box takes the spare width
        // of that cell.
        auto* sz = new QHBoxLayout;
        sz->addWidget(cmbState);
        sz->addWidget(txtZip, 1);
        ig->addWidget(new QLabel("State/Zip"), r, 0);
        ig->addLayout(sz, r, 1);
    }
    // Gender completes the State/Zip row, then r moves on to the row that holds Inactive and DOB.
    ui::addRow(ig, r++, 2, "Gender", cmbGender);
    // The Inactive box sits in the field column without a label of its own, beside DOB on the
    // right.
    ig->addWidget(chkInactive, r, 1);
    ui::addRow(ig, r++, 2, "DOB", dtDOB);

    ssEmp = ui::named(new QTabWidget, "ssEmp");
    txtFamilyInfo = ui::memo("txtFamilyInfo");
    txtMedicalInfo = ui::memo("txtMedicalInfo");
    txtEmergencyInfo = ui::memo("txtEmergencyInfo");
    ssEmp->addTab(txtFamilyInfo, "Family Info");
    ssEmp->addTab(txtMedicalInfo, "Medical Info");
    ssEmp->addTab(txtEmergencyInfo, "Emergency Contacts");
    // The family, medical and emergency pages span all four columns, and the row stretch gives
    // them the tab's spare height.
    ig->addWidget(ssEmp, r, 0, 1, 4);
    ig->setRowStretch(r, 1);
    ++r;

    btnTimeReport = ui::button("btnTimeReport", "Time Report");
    btnDailyLogReport = ui::button("btnDailyLogReport", "Daily Log Report");
    btnPayrollNotesReport = ui::button("btnPayrollNotesReport", "Payroll Notes Report");
    btnTasksReport = ui::button("btnTasksReport", "Tasks Report");
    btnEvaluationReport = ui::button("btnEvaluationReport", "Evaluation Report");
    {
        auto* reports = new QHBoxLayout;
        for (QPushButton* b : {btnTimeReport, btnDailyLogReport, btnPayrollNotesReport, btnTasksReport,
                               btnEvaluationReport})
            reports->addWidget(b);
        reports->addStretch();
        // The trailing stretch keeps the report buttons packed at the left across the four
        // columns.
        ig->addLayout(reports, r, 0, 1, 4);
    }
    // Columns 1 and 3 hold the edit boxes, so they share the spare width while the label columns
    // keep theirs.
    ig->setColumnStretch(1, 1);
    ig->setColumnStretch(3, 1);
    ssMain->addTab(info, "Employee Info");

    // --- Payroll Info ------------------------------------------------------------------------
    auto* payroll = new QWidget;
    auto* pg = new QGridLayout(payroll);
    txtJobTitle = ui::lineEdit("txtJobTitle");
    dtHireDate = ui::named(new ferrow::DateBox, "dtHireDate");
    chkTerminated = ui::checkBox("chkTerminated", "Terminated");
    dtTerminationDate = ui::named(new ferrow::DateBox, "dtTerminationDate");
    // The termination date always holds a date; whether it counts is decided by chkTerminated in
    // shownEmployee.
    dtTerminationDate->setNullable(false);
    // The date is kept only for a terminated employee, so it is open only while ticked.
    dtTerminationDate->setEnabled(false);
    connect(chkTerminated, &QCheckBox::toggled, dtTerminationDate, &QWidget::setEnabled);
    cmbPayType = ui::dropDown("cmbPayType");
    // The box shows the rate as "$1,234.50", or in brackets when negative, which is why the rate
    // is read back through parseAmount.
    txtPayRate = ui::formatted("txtPayRate", "$#,##0.00;($#,##0.00)");
    ui::addRow(pg, 0, 0, "Job Title", txtJobTitle);
    ui::addRow(pg, 0, 2, "Pay Type", cmbPayType);
    ui::addRow(pg, 1, 0, "Hire Date", dtHireDate);
    ui::addRow(pg, 1, 2, "Pay Rate", txtPayRate);
    pg->addWidget(chkTerminated, 2, 0);
    pg->addWidget(dtTerminationDate, 2, 1);
    pg->setColumnStretch(1, 1);
    pg->setColumnStretch(3, 1);

    ssPayroll = ui::named(new QTabWidget, "ssPayroll");
    ssPayroll->addTab(buildWorkNotePage(), "Notes");
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        chkContractManager = ui::checkBox("chkContractManager", "Contract Manager");
        chkContractSpecialist = ui::checkBox("chkContractSpecialist", "Contract Specialist");
        auto* checks = new QHBoxLayout;
        checks->addWidget(chkContractManager);
        checks->addWidget(chkContractSpecialist);
        checks->addStretch();
        v->addLayout(checks);
        txtWorkResponsibilities = ui::memo("txtWorkResponsibilities");
        v->addWidget(txtWorkResponsibilities, 1);
        ssPayroll->addTab(page, "Responsibiliies");
    }
    txtSpecialSkills = ui::memo("txtSpecialSkills");
    ssPayroll->addTab(txtSpecialSkills, "Special Skills");
    {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        txtVacation = ui::lineEdit("txtVacation");
        txtPersonal = ui::lineEdit("txtPersonal");
        txtSick = ui::lineEdit("txtSick");
        txtVacationUsed = ui::lineEdit("txtVacationUsed");
        txtPersonalUsed = ui::lineEdit("txtPersonalUsed");
        txtSickUsed = ui::lineEdit("txtSickUsed");
        g->addWidget(new QLabel("Available"), 0, 1);
        g->addWidget(new QLabel("Used"), 0, 2);
        g->addWidget(new QLabel("Vacation Days Per Year:"), 1, 0);
        g->addWidget(txtVacation, 1, 1);
        g->addWidget(txtVacationUsed, 1, 2);
        g->addWidget(new QLabel("Personal Days Per Year:"), 2, 0);
        g->addWidget(txtPersonal, 2, 1);
        g->addWidget(txtPersonalUsed, 2, 2);
        g->addWidget(new QLabel("Sick Days Per Year:"), 3, 0);
        g->addWidget(txtSick, 3, 1);
        g->addWidget(txtSickUsed, 3, 2);
        // Row 4 takes the spare height, keeping the three day rows at the top of the page.
        g->setRowStretch(4, 1);
        g->setColumnStretch(3, 1);
        ssPayroll->addTab(page, "Vac./Sick/Pers.");
    }
    // The payroll sub-tabs span all four columns and take the spare height of the payroll page.
    pg->addWidget(ssPayroll, 3, 0, 1, 4);
    pg->setRowStretch(3, 1);
    ssMain->addTab(payroll, "Payroll Info");

    // --- Tasks ---------------------------------------------------------------------------------
    ssMain->addTab(buildTaskPage(), "Tasks");

    // --- User Info ---------------------------------------------------------------------------
    auto* user = new QWidget;
    auto* ug = new QGridLayout(user);
    cmbType = ui::dropDown("cmbType");
    txtUsername = ui::lineEdit("txtUsername");
    txtPassword = ui::lineEdit("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    ui::addRow(ug, 0, 0, "Type", cmbType);
    ui::addRow(ug, 1, 0, "Username", txtUsername);
    ui::addRow(ug, 2, 0, "Password", txtPassword);
    ug->setColumnStretch(2, 1);

    SSTab1 = ui::named(new QTabWidget, "SSTab1");
    {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        lstAllPermissions = ui::named(new QListWidget, "lstAllPermissions");
        lstUserPermissions = ui::named(new QListWidget, "lstUserPermissions");
        // Extended selection lets several permissions be picked and moved at once by Add and Rem.
        for (QListWidget* l : {lstAllPermissions, lstUserPermissions})
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        btnAdd = ui::button("btnAdd", "Add >");
        btnRemove = ui::button("btnRemove", "< Rem");
        btnAddAll = ui::button("btnAddAll", "Add >>");
        btnRemoveAll = ui::button("btnRemoveAll", "<< Rem");
        auto* moves = new QVBoxLayout;
        moves->addStretch();
        for (QPushButton* b : {btnAdd, btnRemove, btnAddAll, btnRemoveAll})
            moves->addWidget(b);
        moves->addStretch();
        g->addWidget(new QLabel("All Permissions"), 0, 0);
        g->addWidget(new QLabel("User Permissions"), 0, 2);
        g->addWidget(lstAllPermissions, 1, 0);
        g->addLayout(moves, 1, 1);
        g->addWidget(lstUserPermissions, 1, 2);
        SSTab1->addTab(page, "Local Software Interface");
    }
    ug->addWidget(SSTab1, 3, 0, 1, 3);
    ug->setRowStretch(3, 1);
    ssMain->addTab(user, "User Info");

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(ssMain, 1);

    // Keyboard search of the drop-down lists; a found entry runs the list's handler.
    for (QComboBox* c : {cmbName, cmbType, cmbState, cmbGender, cmbPayType, cmbWorkNoteType, cmbTaskStatus})
        modMain::InstallTypeAhead(c);
    // These boxes select their whole text when entered; the others keep the default.
    for (QLineEdit* e : {txtAddress1, txtAddress2, txtCity, txtZip, txtEmail,
                         static_cast<QLineEdit*>(txtPhone), static_cast<QLineEdit*>(txtFax)})
        modMain::SelectAllOnFocus(e);
    // The user-name box's loss of focus reaches eventFilter, which runs the clash check.
    txtUsername->installEventFilter(this);

    // Choosing the employee shown loads him again: after another user's change that is how
    // the user sees it and can save over it.
    ui::connectPicker(cmbName, this, *this, [this] { return stored_.id; }, [this] { cmbName_Click(); });
    // Fires also when LoadEmployee or ClearEmployeeForm changes the type, so the lists' editing
    // state always follows the shown type.
    connect(cmbType, &QComboBox::currentIndexChanged, this, &frmEmployeeEntry::cmbType_Click);
    connect(btnNew, &QPushButton::clicked, this, &frmEmployeeEntry::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmEmployeeEntry::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmEmployeeEntry::btnExit_Click);
    connect(btnAdd, &QPushButton::clicked, this, &frmEmployeeEntry::btnAdd_Click);
    connect(btnRemove, &QPushButton::clicked, this, &frmEmployeeEntry::btnRemove_Click);
    connect(btnAddAll, &QPushButton::clicked, this, &frmEmployeeEntry::btnAddAll_Click);
    connect(btnRemoveAll, &QPushButton::clicked, this, &frmEmployeeEntry::btnRemoveAll_Click);
    connect(btnDocs, &QPushButton::clicked, this, &frmEmployeeEntry::btnDocs_Click);
    connect(btnTimeReport, &QPushButton::clicked, this, &frmEmployeeEntry::btnTimeReport_Click);
    connect(btnDailyLogReport, &QPushButton::clicked, this, &frmEmployeeEntry::btnDailyLogReport_Click);
    connect(btnEvaluationReport, &QPushButton::clicked, this, &frmEmployeeEntry::btnEvaluationReport_Click);
    connect(btnPayrollNotesReport, &QPushButton::clicked, this, &frmEmployeeEntry::btnPayrollNotesReport_Click);
    connect(btnTasksReport, &QPushButton::clicked, this, &frmEmployeeEntry::btnTasksReport_Click);
}

bool frmEmployeeEntry::eventFilter(QObject* watched, QEvent* e)
{
    // Every other object and event passes straight to the base filter, and this one does too
    // afterwards, so the box still gets its focus-out.
    if (watched == txtUsername && e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Switching to another program or opening a context menu is not leaving the box, nor
        // is the window going away.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !closing_)
            txtUsername_LostFocus();
    }
    return QWidget::eventFilter(watched, e);
}

void frmEmployeeEntry::closeEvent(QCloseEvent* e)
{
    // mayClose may ask about unsaved changes; when it refuses, closing_ stays false and the
    // user-name check still runs while the window stays open.
    if (!core::mayClose(*this, e))
        return;
    // The boxes lose the focus as the window goes; that is no leaving of the user-name box.
    closing_ = true;
    QWidget::closeEvent(e);
}

void frmEmployeeEntry::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // placed_ limits the placing to the first show, so a later show keeps where the user moved or
    // sized the window.
    if (placed_)
        return;
    placed_ = true;
    // Opens at the top left of the main window's work area, at its design size or as large
    // as its controls need, within the work area (it scrolls inside a smaller one).
    if (QMdiSubWindow* frame = forms::frameOf(this)) {
        frame->move(0, 0);
        forms::resizeFrame(this, QSize(ui::twips(10155), ui::twips(10905)));
    }
}

// --- opening -------------------------------------------------------------------------------

void frmEmployeeEntry::Form_Load()
{
    // The wait cursor lasts until Form_Load returns, over all the lookups below.
    ferrow::WaitCursor wait;
    // The vacation/sick/personal page stays disabled whatever the user's permissions.
    ssPayroll->setTabEnabled(TabVacation, false);
    resize(ui::twips(10155), ui::twips(10905));
    // Read once at opening: it locks the payroll tab and, in saveEmployee, decides whether payroll
    // columns are written for an existing employee.
    payrollAllowed_ = modMain::HasPermission(perm::EmployeePayrollInfo);
    ssMain->setTabEnabled(TabPayrollInfo, payrollAllowed_);
    // The lists start locked; only choosing the type "User" unlocks them.
    DisablePermissionEditing();

    FillPicker();
    modMain::FillLookup(cmbType, data::employeeTypes());
    modMain::FillStates(cmbState);
    // With no state chosen, a blank record shows a blank box until the user or a loaded record
    // picks one; gender and pay type are set the same way.
    cmbState->setCurrentIndex(-1);
    cmbGender->addItems({"Male", "Female"});
    cmbGender->setCurrentIndex(-1);
    cmbPayType->addItems({"Salary - Annual", "Hourly"});
    cmbPayType->setCurrentIndex(-1);
    // ClearEmployeeForm empties both permission lists, so FillAllPermissions must follow it or the
    // new record would offer no permissions.
    ClearEmployeeForm();
    FillAllPermissions();
}

// --- unsaved changes -------------------------------------------------------------------------

void frmEmployeeEntry::markUnchanged()
{
    // The raw pay-rate text is kept besides the record because shownEmployee turns an unreadable
    // rate into no rate: typing "abc" into an empty box would otherwise look unchanged.
    unchanged_ = shownEmployee();
    unchangedPayRate_ = txtPayRate->text();
}

bool frmEmployeeEntry::employeeChanged() const
{
    // The picker may already show the next employee while this is asked.
    data::Employee shown = shownEmployee();
    shown.id = unchanged_.id;
    // Any typed password counts as a change, since the box starts empty for every record;
    // permissions compare as ID sets, so order in the list does not matter.
    return shown != unchanged_ || txtPayRate->text() != unchangedPayRate_ || !txtPassword->text().isEmpty() ||
           listedUserPermissions() != loadedPermissions_;
}

bool frmEmployeeEntry::hasUnsavedChanges() const
{
    // Each of the three parts is checked on its own, so a changed note makes the form unsaved even
    // when the employee's fields are untouched.
    return employeeChanged() || noteChanges_.hasUnsavedChanges() || taskChanges_.hasUnsavedChanges();
}

QString frmEmployeeEntry::employeeName() const
{
    // A stored employee reads as "employee Last, First" in the prompts; an ID of 0 is the new
    // record.
    return stored_.id > 0 ? "employee " + stored_.lastName + ", " + stored_.firstName : QString("the new employee");
}

QString frmEmployeeEntry::unsavedChangesName() const
{
    // The employee comes first, then the note; the task's name is the fallback.
    if (employeeChanged())
        return employeeName();
    return noteChanges_.hasUnsavedChanges() ? noteChanges_.unsavedChangesName() : taskChanges_.unsavedChangesName();
}

bool frmEmployeeEntry::saveUnsavedChanges()
{
    // The note and the task first: they belong to the employee as he is chosen now, and the
    // employee's save shows him afresh, with both pages cleared.
    if (noteChanges_.hasUnsavedChanges() && !saveWorkNote())
        return false;
    if (taskChanges_.hasUnsavedChanges() && !saveTask())
        return false;
    // The employee is written only when changed; a false result from save tells the caller to keep
    // the window open.
    return !employeeChanged() || save();
}

void frmEmployeeEntry::FillPicker() { modMain::FillLookup(cmbName, data::employeePicker()); }

// Lists every permission in the left list; used for a blank record, where none are granted yet.
void frmEmployeeEntry::FillAllPermissions() { modMain::FillLookup(lstAllPermissions, data::permissions()); }

void frmEmployeeEntry::FillPermissionsFor(qint64 employeeId)
{
    // For an existing employee the permissions are split: the granted ones on the right, all
    // others on the left.
    const data::PermissionLists lists = data::permissionLists(employeeId);
    modMain::FillLookup(lstAllPermissions, lists.others);
    modMain::FillLookup(lstUserPermissions, lists.granted);
}

// --- showing and clearing ------------------------------------------------------------------

qint64 frmEmployeeEntry::pickedEmployeeID() const
{
    // No chosen entry reads as 0, the ID that stands for a new record throughout the form.
    return cmbName->currentIndex() >= 0 ? modMain::LookupID(cmbName) : 0;
}

void frmEmployeeEntry::cmbName_Click() { LoadEmployee(); }

void frmEmployeeEntry::LoadEmployee()
{
    // Clearing first means a zero ID or a failed read leaves a blank new record instead of the
    // previous employee's fields.
    ClearEmployeeForm();
    const qint64 id = pickedEmployeeID();
    if (id == 0)
        return;

    ferrow::WaitCursor wait;
    const std::optional<data::Employee> found = data::loadEmployee(id);
    if (!found) {
        // Someone else removed the row: back to a new, empty record.
        {
            // Blocking the picker's signals keeps clearing its choice from starting another load.
            const QSignalBlocker block(cmbName);
            cmbName->setCurrentIndex(-1);
        }
        ClearEmployeeForm();
        // The blank record has nothing granted, so every permission goes back to the left list.
        FillAllPermissions();
        return;
    }
    const data::Employee& e = *found;
    txtFirstName->setText(e.firstName);
    txtMiddleName->setText(e.middleName);
    txtLastName->setText(e.lastName);
    txtAddress1->setText(e.address.address1);
    txtAddress2->setText(e.address.address2);
    txtCity->setText(e.address.city);
    ui::chooseText(cmbState, e.address.state);
    txtZip->setText(e.address.zip);
    txtPhone->setText(e.phone1);
    txtCell->setText(e.phone2);
    txtFax->setText(e.fax);
    txtEmail->setText(e.email);
    txtSSN->setText(e.ssn);
    txtDLN->setText(e.dln);
    ui::chooseText(cmbGender, e.gender);
    dtDOB->setDateOrNull(e.dob);
    txtFamilyInfo->setPlainText(e.familyInfo);
    txtMedicalInfo->setPlainText(e.medicalInfo);
    txtEmergencyInfo->setPlainText(e.emergencyInfo);
    chkInactive->setChecked(e.inactive);

    txtJobTitle->setText(e.jobTitle);
    dtHireDate->setDateOrNull(e.hireDate);
    // The box mirrors whether a release date is stored; without one the date box still gets today,
    // so ticking it later offers today.
    chkTerminated->setChecked(e.releaseDate.isValid());
    dtTerminationDate->setDate(e.releaseDate.isValid() ? e.releaseDate : ferrow::clock().today());
    ui::chooseText(cmbPayType, e.payType);
    // Up to 15 significant digits, so a rate such as 1234.567 is shown in full instead of rounded
    // to six; no stored rate leaves the box empty.
    txtPayRate->setText(e.payRate ? QString::number(*e.payRate, 'g', 15) : QString(""));
    chkContractManager->setChecked(e.contractManager);
    chkContractSpecialist->setChecked(e.contractSpecialist);
    txtWorkResponsibilities->setPlainText(e.workResponsibilities);
    txtSpecialSkills->setPlainText(e.specialSkills);
    txtVacation->setText(QString::number(e.vacationDays));
    // The used days come from modMain::GetEmployeeTimeUsed per kind of time; the allowances above
    // are the stored whole numbers.
    txtVacationUsed->setText(modMain::GetEmployeeTimeUsed(id, "Vacation"));
    txtPersonal->setText(QString::number(e.personalDays));
    txtPersonalUsed->setText(modMain::GetEmployeeTimeUsed(id, "Personal"));
    txtSick->setText(QString::number(e.sickDays));
    txtSickUsed->setText(modMain::GetEmployeeTimeUsed(id, "Sick"));
    LoadWorkNoteGrid();
    LoadTaskGrid();

    // A type ID of 0 leaves cmbType blank as the clear left it.
    if (e.userTypeId != 0)
        modMain::SelectLookupID(cmbType, e.userTypeId);   // switches permission editing
    txtUsername->setText(e.username);
    // The stored password is a hash and never shown; an empty box keeps it.
    txtPassword->clear();
    txtPassword->setPlaceholderText(e.hasPassword ? "(unchanged)" : "");

    FillPermissionsFor(id);
    // The stored record, loaded type, type ID and permission set are taken only after every
    // control is filled, so the baseline and grantCheck's loaded values match what the screen
    // shows.
    stored_ = e;
    loadedType_ = ui::chosenText(cmbType);
    // LookupID is asked only when a type is chosen; otherwise the loaded type ID is 0.
    loadedTypeId_ = cmbType->currentIndex() >= 0 ? modMain::LookupID(cmbType) : 0;
    loadedPermissions_ = listedUserPermissions();
    markUnchanged();
}

void frmEmployeeEntry::ClearEmployeeForm()
{
    for (QLineEdit* e : {txtFirstName, txtMiddleName, txtLastName, txtAddress1, txtAddress2, txtCity, txtZip,
                         txtEmail, txtSSN, txtDLN, txtJobTitle, txtVacation, txtPersonal, txtSick,
                         txtUsername, txtPassword})
        e->clear();
    for (ferrow::FormattedTextBox* e : {txtPhone, txtCell, txtFax, txtPayRate})
        e->clear();
    for (QPlainTextEdit* e : {txtFamilyInfo, txtMedicalInfo, txtEmergencyInfo, txtWorkResponsibilities,
                              txtSpecialSkills})
        e->clear();
    // Setting cmbType to no entry fires cmbType_Click, which locks the permission lists again.
    for (QComboBox* c : {cmbState, cmbGender, cmbPayType, cmbType})
        c->setCurrentIndex(-1);
    for (QCheckBox* c : {chkInactive, chkTerminated, chkContractManager, chkContractSpecialist})
        c->setChecked(false);
    // A date nobody entered stays empty instead of becoming today.
    dtDOB->setNull();
    dtHireDate->setNull();
    // The termination date keeps a value since it is not nullable; with the box unticked it is
    // ignored.
    dtTerminationDate->setDate(ferrow::clock().today());
    lstAllPermissions->clear();
    lstUserPermissions->clear();
    ClearWorkNote();
    ClearTask();

    // A reset stored record has ID 0, so the next save inserts a new employee.
    stored_ = data::Employee();
    loadedType_.clear();
    loadedTypeId_ = 0;
    loadedPermissions_.clear();
    txtPassword->setPlaceholderText("");
    // The blank form becomes the baseline, so an untouched new record does not count as unsaved.
    markUnchanged();
}

void frmEmployeeEntry::LoadUser(qint64 employeeID)
{
    // Refilling the picker first lets a newly added or renamed employee be found by ID; if the ID
    // is 0 or not listed, LoadEmployee runs on whatever the picker then shows.
    FillPicker();
    if (employeeID > 0 && modMain::SelectLookupID(cmbName, employeeID))
        return;   // choosing the entry ran LoadEmployee
    LoadEmployee();
}

void frmEmployeeEntry::btnNew_Click()
{
    // mayDropChanges may ask about unsaved changes; a refusal leaves the shown record as it is.
    if (!core::mayDropChanges(*this))
        return;
    {
        const QSignalBlocker block(cmbName);
        cmbName->setCurrentIndex(-1);
    }
    ClearEmployeeForm();
    txtFirstName->setFocus();
}

void frmEmployeeEntry::btnExit_Click() { close(); }

// --- user name ------------------------------------------------------------------------------

bool frmEmployeeEntry::usernameTaken(const QString& username) const
{
    // Passes the picked employee's ID with the name, 0 for a new record.
    return data::usernameTaken(username, pickedEmployeeID());
}

void frmEmployeeEntry::refuseUsername()
{
    // The message box takes the focus from the user-name box; the flag stops that focus-out from
    // running the check again while the box is up.
    checkingUsername_ = true;
    ferrow::msgBox("This username already exists.  Please choose a different username.", ferrow::vbOKOnly,
                   "Username Exists");
    // The name stays as typed, chosen whole, so the user corrects it instead of typing it anew.
    txtUsername->setFocus();
    txtUsername->selectAll();
    checkingUsername_ = false;
}

void frmEmployeeEntry::txtUsername_LostFocus()
{
    // An empty name is never a clash, so leaving the box empty is always possible.
    if (checkingUsername_)
        return;
    // The name is trimmed as it is stored, so " abc " is checked as "abc".
    if (usernameTaken(txtUsername->text().trimmed()))
        refuseUsername();
}

// --- permission lists ------------------------------------------------------------------------

void frmEmployeeEntry::cmbType_Click()
{
    // Only the exact type "User" unlocks the lists; changing the type leaves the granted
    // permissions where they are.
    if (cmbType->currentIndex() >= 0 && cmbType->currentText() == kUser)
        EnablePermissionEditing();
    else
        DisablePermissionEditing();
}

void frmEmployeeEntry::EnablePermissionEditing()
{
    for (QListWidget* l : {lstAllPermissions, lstUserPermissions}) {
        l->setEnabled(true);
        QPalette p = l->palette();
        // A white base marks the lists as editable; DisablePermissionEditing paints them in the
        // button colour instead.
        p.setColor(QPalette::Base, Qt::white);
        l->setPalette(p);
    }
    for (QPushButton* b : {btnAdd, btnRemove, btnAddAll, btnRemoveAll})
        b->setEnabled(true);
}

void frmEmployeeEntry::DisablePermissionEditing()
{
    for (QListWidget* l : {lstAllPermissions, lstUserPermissions}) {
        l->setEnabled(false);
        QPalette p = l->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Button));
        l->setPalette(p);
    }
    for (QPushButton* b : {btnAdd, btnRemove, btnAddAll, btnRemoveAll})
        b->setEnabled(false);
}

// Walks the source from its last entry to its first and appends each moving entry to the
// target, so moved entries arrive in reverse order; the ID travels with its name.
void frmEmployeeEntry::movePermissions(QListWidget* from, QListWidget* to, bool selectedOnly)
{
    // Walking backwards keeps the rows not yet visited at the same index while takeItem removes
    // rows behind them.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (selectedOnly && !from->item(i)->isSelected())
            continue;
        // The item itself moves, with its text and its ID in Qt::UserRole, from one list to the
        // other.
        QListWidgetItem* item = from->takeItem(i);
        to->addItem(item);
        // Cleared so a moved entry is not moved straight back by the next selected-only move.
        item->setSelected(false);
    }
}

void frmEmployeeEntry::btnAdd_Click()
{
    // Without a current row nothing is moved; which rows move is decided by their selection.
    if (lstAllPermissions->currentRow() < 0)
        return;
    movePermissions(lstAllPermissions, lstUserPermissions, true);
}

void frmEmployeeEntry::btnRemove_Click()
{
    if (lstUserPermissions->currentRow() < 0)
        return;
    movePermissions(lstUserPermissions, lstAllPermissions, true);
}

// Moves every entry whether selected or not.
void frmEmployeeEntry::btnAddAll_Click() { movePermissions(lstAllPermissions, lstUserPermissions, false); }

void frmEmployeeEntry::btnRemoveAll_Click() { movePermissions(lstUserPermissions, lstAllPermissions, false); }

QSet<qint64> frmEmployeeEntry::listedUserPermissions() const
{
    QSet<qint64> ids;
    // A set ignores order: removing a permission and adding it back yields the same set, so the
    // form is not unsaved.
    for (int i = 0; i < lstUserPermissions->count(); ++i)
        ids.insert(itemId(lstUserPermissions->item(i)));
    return ids;
}

data::LookupList frmEmployeeEntry::listedUserPermissionItems() const
{
    data::LookupList items;
    for (int i = 0; i < lstUserPermissions->count(); ++i)
        items.append({itemId(lstUserPermissions->item(i)), lstUserPermissions->item(i)->text()});
    return items;
}

// --- saving ----------------------------------------------------------------------------------

data::GrantCheck frmEmployeeEntry::grantCheck() const
{
    // Collects the loaded and the chosen state side by side for data::saveEmployee's grant rules,
    // with the editing user's ID.
    data::GrantCheck check;
    check.editorId = modMain::UserID;
    check.employeeId = pickedEmployeeID();
    check.loadedType = loadedType_;
    check.loadedTypeId = loadedTypeId_;
    check.type = ui::chosenText(cmbType);
    check.typeId = modMain::LookupID(cmbType);
    // Any typed password, or a trimmed name that differs from the stored one, counts as a login
    // change: " abc " against a stored "abc" does not.
    check.loginChanged = !txtPassword->text().isEmpty() || txtUsername->text().trimmed() != stored_.username;
    check.username = txtUsername->text().trimmed();
    check.loadedInactive = stored_.inactive;
    check.inactive = chkInactive->isChecked();
    check.loadedPermissions = loadedPermissions_;
    check.permissions = listedUserPermissionItems();
    return check;
}

void frmEmployeeEntry::showRefusal(const data::GrantVerdict& verdict)
{
    QString text;
    // None shows nothing; three refusals add the permissions in question, one per line, to their
    // message.
    switch (verdict.refusal) {
    case data::GrantRefusal::None:
        return;
    case data::GrantRefusal::MakeAdmin:
        text = "Only an Admin user can make an employee an Admin.";
        break;
    case data::GrantRefusal::ChangeAdminType:
        text = "Only an Admin user can change the type of an Admin.";
        break;
    case data::GrantRefusal::ChangeAdminLogin:
        text = "Only an Admin user can change the username or password of an Admin.";
        break;
    case data::GrantRefusal::DeactivateAdmin:
        text = "Only an Admin user can make an Admin inactive.";
        break;
    case data::GrantRefusal::ActivateAdmin:
        text = "Only an Admin user can make an Admin active.";
        break;
    case data::GrantRefusal::LoginOfMorePrivileged:
        text = "You can only change the username or password of an employee whose permissions you have yourself. "
               "You do not have:\n" + verdict.names.join("\n");
        break;
    case data::GrantRefusal::DeactivateMorePrivileged:
        text = "You can only make an employee inactive whose permissions you have yourself. You do not have:\n" +
               verdict.names.join("\n");
        break;
    case data::GrantRefusal::LastAdmin:
        text = "This is the last active Admin who can log in. He cannot be made inactive, given another type or "
               "left without a username.";
        break;
    case data::GrantRefusal::OwnType:
        text = "You cannot change your own type.";
        break;
    case data::GrantRefusal::OwnPermissions:
        text = "You cannot change your own permissions.";
        break;
    case data::GrantRefusal::GrantNotHeld:
        text = "You can only grant permissions that you have yourself. You do not have:\n" + verdict.names.join("\n");
        break;
    }
    ferrow::msgBox(text, ferrow::vbOKOnly, kInvalidPermission, ferrow::vbExclamation);
}

void frmEmployeeEntry::btnSave_Click() { save(); }

bool frmEmployeeEntry::save()
{
    // First name, last name and a chosen type are required before anything is written.
    if (txtFirstName->text().isEmpty() || txtLastName->text().isEmpty() || cmbType->currentIndex() < 0) {
        ferrow::msgBox("First Name, Last Name, and Type are Required.", ferrow::vbOKOnly, "Required Fields");
        return false;
    }
    // The name is taken before saving because ClearEmployeeForm empties the boxes before the
    // status line is shown.
    const QString name = txtLastName->text() + ", " + txtFirstName->text();
    const qint64 id = saveEmployee();
    if (id == 0)
        return false;
    // Reloading by the returned ID shows the employee as stored, makes that the new baseline and
    // refreshes the picker, so a new employee appears in it.
    ClearEmployeeForm();
    LoadUser(id);
    core::showStatus("Employee " + name + " saved.");
    return true;
}

qint64 frmEmployeeEntry::saveEmployee()
{
    // The picker names an employee whose load was cut short (a failure): what the form shows is
    // not that employee as stored, and is neither written over him nor added as another.
    if (pickedEmployeeID() != stored_.id) {
        ui::showNotSaved(db::SaveOutcome::ChangedElsewhere);
        return 0;
    }
    const bool isNew = stored_.id == 0;
    data::EmployeeSave save;
    // Payroll columns are written by whoever may see them; anyone else leaves them as stored.
    save.writePayroll = payrollAllowed_ || isNew;

    // A blank rate is allowed and means no rate; only a typed rate must parse, and "$1,234.50" or
    // "($12.00)" does.
    if (save.writePayroll && !txtPayRate->text().trimmed().isEmpty()) {
        bool ok = false;
        parseAmount(txtPayRate->text(), &ok);
        if (!ok) {
            ferrow::msgBox("Pay Rate must be a number.", ferrow::vbOKOnly, "Invalid Entry", ferrow::vbExclamation);
            return 0;
        }
    }
    data::Employee& e = save.employee;
    e = shownEmployee();
    // Without payroll writing the rate is not sent.
    if (!save.writePayroll)
        e.payRate.reset();
    // A trimmed empty password means the stored one is kept.
    save.newPassword = txtPassword->text().trimmed();
    // Checked here since Save can be pressed without the box ever losing the focus; the result's
    // usernameTaken covers a clash that arises between this check and the write.
    if (!e.username.isEmpty() && usernameTaken(e.username)) {
        refuseUsername();
        return 0;
    }
    // A user name needs a password, either typed now or already stored.
    if (!e.username.isEmpty() && save.newPassword.isEmpty() && !stored_.hasPassword) {
        ferrow::msgBox("A user with a username needs a password.", ferrow::vbOKOnly, "Required Fields");
        txtPassword->setFocus();
        return 0;
    }
    save.grant = grantCheck();
    for (const data::LookupItem& p : listedUserPermissionItems())
        save.permissionIds << p.id;
    save.editedBy = modMain::UserName;
    save.today = ferrow::clock().today();

    data::EmployeeSaveResult result;
    try {
        // The wait cursor lives only inside the try, so it is gone before any message box below
        // appears.
        ferrow::WaitCursor wait;
        result = data::saveEmployee(save);
    } catch (const db::DbError& error) {
        // Planned database errors go to core::reportDbError as a record error; any other error
        // gets its own critical message.
        if (error.planned()) {
            core::reportDbError(error, QString(), core::BusyWith::Record);
            return 0;
        }
        ferrow::msgBox("The employee could not be saved; nothing was written.\n\n" + error.message(), ferrow::vbOKOnly,
                       "Save Failed", ferrow::vbCritical);
        return 0;
    }
    // A refusal is shown before a name clash, and both before any other outcome.
    if (result.refused.refusal != data::GrantRefusal::None) {
        showRefusal(result.refused);
        return 0;
    }
    if (result.usernameTaken) {
        refuseUsername();
        return 0;
    }
    if (result.outcome != db::SaveOutcome::Saved) {
        // Keep the user's typing on screen and write nothing over the other change.
        ui::showNotSaved(result.outcome);
        return 0;
    }
    // A nonzero ID means saved; save relies on 0 meaning nothing was written.
    return result.id;
}

data::Employee frmEmployeeEntry::shownEmployee() const
{
    // Starting from the stored record keeps the fields with no control, such as the ID and
    // hasPassword, at their stored values.
    data::Employee e = stored_;
    if (!txtPayRate->text().trimmed().isEmpty()) {
        bool ok = false;
        const double v = parseAmount(txtPayRate->text(), &ok);
        // An unreadable rate becomes no rate here, which is why markUnchanged also keeps the raw
        // text.
        e.payRate = ok ? std::optional<double>(v) : std::nullopt;
    } else {
        e.payRate.reset();
    }
    // The login trims what is typed, so the stored name is trimmed too.
    e.username = txtUsername->text().trimmed();
    e.firstName = txtFirstName->text();
    e.middleName = txtMiddleName->text();
    e.lastName = txtLastName->text();
    e.address.address1 = txtAddress1->text();
    e.address.address2 = txtAddress2->text();
    e.address.city = txtCity->text();
    e.address.state = ui::chosenText(cmbState);
    e.address.zip = txtZip->text();
    e.phone1 = txtPhone->text();
    e.phone2 = txtCell->text();
    e.fax = txtFax->text();
    e.email = txtEmail->text();
    e.ssn = txtSSN->text();
    e.dln = txtDLN->text();
    e.gender = ui::chosenText(cmbGender);
    e.dob = dtDOB->dateOrNull();
    e.familyInfo = txtFamilyInfo->toPlainText();
    e.medicalInfo = txtMedicalInfo->toPlainText();
    e.emergencyInfo = txtEmergencyInfo->toPlainText();
    e.inactive = chkInactive->isChecked();
    e.hireDate = dtHireDate->dateOrNull();
    // The release date counts only while Terminated is ticked; unticked gives an invalid date,
    // which LoadEmployee reads as not terminated.
    e.releaseDate = chkTerminated->isChecked() ? dtTerminationDate->date() : QDate();
    e.jobTitle = txtJobTitle->text();
    e.payType = ui::chosenText(cmbPayType);
    e.workResponsibilities = txtWorkResponsibilities->toPlainText();
    e.contractManager = chkContractManager->isChecked();
    e.contractSpecialist = chkContractSpecialist->isChecked();
    e.specialSkills = txtSpecialSkills->toPlainText();
    e.userTypeId = modMain::LookupID(cmbType);
    return e;
}

// --- side commands ---------------------------------------------------------------------------

void frmEmployeeEntry::btnDocs_Click()
{
    // Documents need the DocumentManager permission; a new record's ID of 0 is passed on as it is.
    if (!modMain::HasPermission(perm::DocumentManager)) {
        modMain::ShowNoViewPermission();
        return;
    }
    core::openDocuments(data::RecordKind::Employee, pickedEmployeeID());
}

bool frmEmployeeEntry::reportAllowed(perm::Name permission)
{
    // A chosen employee is checked before the permission, so with none chosen the message names
    // the missing selection.
    if (cmbName->currentIndex() < 0) {
        ferrow::msgBox("No Employee selected.", ferrow::vbOKOnly, "No Employee Selected");
        return false;
    }
    if (!modMain::HasPermission(permission)) {
        modMain::ShowNoViewPermission();
        return false;
    }
    return true;
}

void frmEmployeeEntry::btnTimeReport_Click()
{
    if (!reportAllowed(perm::EmployeeTimeReport))
        return;
    // core::open may give no dialog; then nothing is set. The stored ID is the one last loaded
    // from the picker.
    if (auto* dialog = core::open<core::EmployeeTimeReportDialog>())
        dialog->SetEmployee(stored_.id);
}

// These reports have no layout of their own; the button says so for the employee shown.
void frmEmployeeEntry::showEmployeeReport(const QString& title, perm::Name permission)
{
    if (!reportAllowed(permission))
        return;
    // The message names the report and the employee as the picker shows it, e.g. "There is no
    // Tasks Report for Last, First."
    ferrow::msgBox(QString("There is no %1 for %2.").arg(title, cmbName->currentText()), ferrow::vbOKOnly, title,
                   ferrow::vbInformation);
}

void frmEmployeeEntry::btnDailyLogReport_Click()
{
    showEmployeeReport("Daily Log Report", perm::EmployeeDailyLogReport);
}

void frmEmployeeEntry::btnEvaluationReport_Click()
{
    showEmployeeReport("Evaluation Report", perm::EmployeeEvaluationReport);
}

void frmEmployeeEntry::btnPayrollNotesReport_Click()
{
    showEmployeeReport("Payroll Notes Report", perm::EmployeePayrollNotesReport);
}

void frmEmployeeEntry::btnTasksReport_Click() { showEmployeeReport("Tasks Report", perm::EmployeeTasksReport); }
