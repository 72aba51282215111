#include "staff/frmEmployeeEntry.h"

#include "core/Forms.h"
#include "core/MDI.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Values.h"
#include "platform/FlexGrid.h"
#include "platform/FormattedTextBox.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"
#include "staff/DateBox.h"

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
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char* const kAdmin = "Admin";
const char* const kUser = "User";
const char* const kInvalidPermission = "Invalid Permission";

// Twips as the window's design gives them, in pixels.
constexpr int twips(int t) { return t / 15; }

// Tab indexes of ssMain and ssPayroll.
enum { TabEmployeeInfo = 0, TabPayrollInfo = 1, TabTasks = 2, TabUserInfo = 3 };
enum { TabNotes = 0, TabResponsibilities = 1, TabSpecialSkills = 2, TabVacation = 3 };

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit* lineEdit(const char* name) { return named(new QLineEdit, name); }

QPlainTextEdit* memo(const char* name)
{
    auto* e = named(new QPlainTextEdit, name);
    e->setTabChangesFocus(true);
    return e;
}

QComboBox* dropDown(const char* name)
{
    auto* c = named(new QComboBox, name);
    c->setEditable(false);
    return c;
}

QPushButton* button(const char* name, const QString& caption)
{
    return named(new QPushButton(caption), name);
}

ferrow::FormattedTextBox* formatted(const char* name, const QString& format)
{
    auto* b = named(new ferrow::FormattedTextBox, name);
    b->setDisplayFormat(format);
    return b;
}

// Chooses the entry whose text equals value; an empty value leaves no choice. A stored
// value the list does not offer is added, so that showing and saving the record keeps it.
void chooseText(QComboBox* combo, const QString& value)
{
    if (value.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int i = combo->findText(value, Qt::MatchExactly);
    if (i < 0) {
        combo->addItem(value);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

QString chosenText(const QComboBox* combo)
{
    return combo->currentIndex() >= 0 ? combo->currentText() : QString("");
}

// An amount as typed, also in the box's own display form ("$1,234.50", "($12.00)").
double parseAmount(const QString& text, bool* ok)
{
    double v = 0;
    *ok = ferrow::readNumber(text, &v);
    return v;
}

qint64 itemId(const QListWidgetItem* item) { return item->data(Qt::UserRole).toLongLong(); }

void addPermission(QListWidget* list, qint64 id, const QString& name)
{
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, id);
    list->addItem(item);
}

void fillPermissions(QListWidget* list, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = db::current().query(sql, params);
    while (q.next())
        addPermission(list, db::toId(q.value(0)), db::toText(q.value(1)));
}

} // namespace

frmEmployeeEntry::frmEmployeeEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmEmployeeEntry");
    setWindowTitle("Employee Entry/Edit");
    buildUi();
    Form_Load();
}

frmEmployeeEntry::~frmEmployeeEntry() = default;

void frmEmployeeEntry::buildUi()
{
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Employee"));
    cmbName = dropDown("cmbName");
    cmbName->setMinimumWidth(twips(4000));
    top->addWidget(cmbName, 1);
    btnDocs = button("btnDocs", "Docs");
    btnNew = button("btnNew", "New");
    btnSave = button("btnSave", "Save");
    btnExit = button("btnExit", "Exit");
    for (QPushButton* b : {btnDocs, btnNew, btnSave, btnExit})
        top->addWidget(b);

    ssMain = named(new QTabWidget, "ssMain");

    // --- Employee Info ---------------------------------------------------------------------
    auto* info = new QWidget;
    auto* ig = new QGridLayout(info);
    txtFirstName = lineEdit("txtFirstName");
    txtMiddleName = lineEdit("txtMiddleName");
    txtLastName = lineEdit("txtLastName");
    txtAddress1 = lineEdit("txtAddress1");
    txtAddress2 = lineEdit("txtAddress2");
    txtCity = lineEdit("txtCity");
    cmbState = dropDown("cmbState");
    txtZip = lineEdit("txtZip");
    txtPhone = formatted("txtPhone", "(###) ###-####");
    txtCell = formatted("txtCell", "(###) ###-####");
    txtFax = formatted("txtFax", "(###) ###-####");
    txtEmail = lineEdit("txtEmail");
    txtSSN = lineEdit("txtSSN");
    txtDLN = lineEdit("txtDLN");
    cmbGender = dropDown("cmbGender");
    dtDOB = named(new staff::DateBox, "dtDOB");
    chkInactive = named(new QCheckBox("Inactive"), "chkInactive");

    int r = 0;
    auto row = [&](const QString& caption, QWidget* w, int col = 0) {
        ig->addWidget(new QLabel(caption), r, col);
        ig->addWidget(w, r, col + 1);
    };
    row("First Name", txtFirstName);
    row("Phone", txtPhone, 2);
    ++r;
    row("Middle Name", txtMiddleName);
    row("Cell", txtCell, 2);
    ++r;
    row("Last Name", txtLastName);
    row("Fax", txtFax, 2);
    ++r;
    row("Address1", txtAddress1);
    row("Email", txtEmail, 2);
    ++r;
    row("Address2", txtAddress2);
    row("SSN", txtSSN, 2);
    ++r;
    row("City", txtCity);
    row("DLN", txtDLN, 2);
    ++r;
    {
        auto* sz = new QHBoxLayout;
        sz->addWidget(cmbState);
        sz->addWidget(txtZip, 1);
        ig->addWidget(new QLabel("State/Zip"), r, 0);
        ig->addLayout(sz, r, 1);
    }
    row("Gender", cmbGender, 2);
    ++r;
    ig->addWidget(chkInactive, r, 1);
    row("DOB", dtDOB, 2);
    ++r;

    ssEmp = named(new QTabWidget, "ssEmp");
    txtFamilyInfo = memo("txtFamilyInfo");
    txtMedicalInfo = memo("txtMedicalInfo");
    txtEmergencyInfo = memo("txtEmergencyInfo");
    ssEmp->addTab(txtFamilyInfo, "Family Info");
    ssEmp->addTab(txtMedicalInfo, "Medical Info");
    ssEmp->addTab(txtEmergencyInfo, "Emergency Contacts");
    ig->addWidget(ssEmp, r, 0, 1, 4);
    ig->setRowStretch(r, 1);
    ++r;

    btnTimeReport = button("btnTimeReport", "Time Report");
    btnDailyLogReport = button("btnDailyLogReport", "Daily Log Report");
    btnPayrollNotesReport = button("btnPayrollNotesReport", "Payroll Notes Report");
    btnTasksReport = button("btnTasksReport", "Tasks Report");
    btnEvaluationReport = button("btnEvaluationReport", "Evaluation Report");
    {
        auto* reports = new QHBoxLayout;
        for (QPushButton* b : {btnTimeReport, btnDailyLogReport, btnPayrollNotesReport, btnTasksReport,
                               btnEvaluationReport})
            reports->addWidget(b);
        reports->addStretch();
        ig->addLayout(reports, r, 0, 1, 4);
    }
    ig->setColumnStretch(1, 1);
    ig->setColumnStretch(3, 1);
    ssMain->addTab(info, "Employee Info");

    // --- Payroll Info ------------------------------------------------------------------------
    auto* payroll = new QWidget;
    auto* pg = new QGridLayout(payroll);
    txtJobTitle = lineEdit("txtJobTitle");
    dtHireDate = named(new staff::DateBox, "dtHireDate");
    chkTerminated = named(new QCheckBox("Terminated"), "chkTerminated");
    dtTerminationDate = named(new staff::DateBox, "dtTerminationDate");
    dtTerminationDate->setNullable(false);
    cmbPayType = dropDown("cmbPayType");
    txtPayRate = formatted("txtPayRate", "$#,##0.00;($#,##0.00)");
    pg->addWidget(new QLabel("Job Title"), 0, 0);
    pg->addWidget(txtJobTitle, 0, 1);
    pg->addWidget(new QLabel("Pay Type"), 0, 2);
    pg->addWidget(cmbPayType, 0, 3);
    pg->addWidget(new QLabel("Hire Date"), 1, 0);
    pg->addWidget(dtHireDate, 1, 1);
    pg->addWidget(new QLabel("Pay Rate"), 1, 2);
    pg->addWidget(txtPayRate, 1, 3);
    pg->addWidget(chkTerminated, 2, 0);
    pg->addWidget(dtTerminationDate, 2, 1);
    pg->setColumnStretch(1, 1);
    pg->setColumnStretch(3, 1);

    ssPayroll = named(new QTabWidget, "ssPayroll");
    // The work notes live on "Notes"; they are kept by their own part of this window.
    ssPayroll->addTab(new QWidget, "Notes");
    {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        chkContractManager = named(new QCheckBox("Contract Manager"), "chkContractManager");
        chkContractSpecialist = named(new QCheckBox("Contract Specialist"), "chkContractSpecialist");
        auto* checks = new QHBoxLayout;
        checks->addWidget(chkContractManager);
        checks->addWidget(chkContractSpecialist);
        checks->addStretch();
        v->addLayout(checks);
        txtWorkResponsibilities = memo("txtWorkResponsibilities");
        v->addWidget(txtWorkResponsibilities, 1);
        ssPayroll->addTab(page, "Responsibiliies");
    }
    txtSpecialSkills = memo("txtSpecialSkills");
    ssPayroll->addTab(txtSpecialSkills, "Special Skills");
    {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        txtVacation = lineEdit("txtVacation");
        txtPersonal = lineEdit("txtPersonal");
        txtSick = lineEdit("txtSick");
        txtVacationUsed = lineEdit("txtVacationUsed");
        txtPersonalUsed = lineEdit("txtPersonalUsed");
        txtSickUsed = lineEdit("txtSickUsed");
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
        g->setRowStretch(4, 1);
        g->setColumnStretch(3, 1);
        ssPayroll->addTab(page, "Vac./Sick/Pers.");
    }
    pg->addWidget(ssPayroll, 3, 0, 1, 4);
    pg->setRowStretch(3, 1);
    ssMain->addTab(payroll, "Payroll Info");

    // --- Tasks (the employee's tasks are kept by their own part of this window) --------------
    ssMain->addTab(new QWidget, "Tasks");

    // --- User Info ---------------------------------------------------------------------------
    auto* user = new QWidget;
    auto* ug = new QGridLayout(user);
    cmbType = dropDown("cmbType");
    txtUsername = lineEdit("txtUsername");
    txtPassword = lineEdit("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    ug->addWidget(new QLabel("Type"), 0, 0);
    ug->addWidget(cmbType, 0, 1);
    ug->addWidget(new QLabel("Username"), 1, 0);
    ug->addWidget(txtUsername, 1, 1);
    ug->addWidget(new QLabel("Password"), 2, 0);
    ug->addWidget(txtPassword, 2, 1);
    ug->setColumnStretch(2, 1);

    SSTab1 = named(new QTabWidget, "SSTab1");
    {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        lstAllPermissions = named(new QListWidget, "lstAllPermissions");
        lstUserPermissions = named(new QListWidget, "lstUserPermissions");
        for (QListWidget* l : {lstAllPermissions, lstUserPermissions})
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        btnAdd = button("btnAdd", "Add >");
        btnRemove = button("btnRemove", "< Rem");
        btnAddAll = button("btnAddAll", "Add >>");
        btnRemoveAll = button("btnRemoveAll", "<< Rem");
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
    for (QComboBox* c : {cmbName, cmbType, cmbState, cmbGender, cmbPayType})
        modMain::InstallTypeAhead(c);
    // These boxes select their whole text when entered; the others keep the default.
    for (QLineEdit* e : {txtAddress1, txtAddress2, txtCity, txtZip, txtEmail,
                         static_cast<QLineEdit*>(txtPhone), static_cast<QLineEdit*>(txtFax)})
        modMain::SelectAllOnFocus(e);
    txtUsername->installEventFilter(this);

    connect(cmbName, &QComboBox::currentIndexChanged, this, &frmEmployeeEntry::cmbName_Click);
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
    // The boxes lose the focus as the window goes; that is no leaving of the user-name box.
    closing_ = true;
    QWidget::closeEvent(e);
}

void frmEmployeeEntry::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (placed_)
        return;
    placed_ = true;
    // Opens at the top left of the main window's work area, at its design size.
    if (QMdiSubWindow* frame = forms::frameOf(this)) {
        frame->move(0, 0);
        frame->resize(twips(10155), twips(10905));
    }
}

// --- opening -------------------------------------------------------------------------------

void frmEmployeeEntry::Form_Load()
{
    ferrow::WaitCursor wait;
    ssPayroll->setTabEnabled(TabVacation, false);
    resize(twips(10155), twips(10905));
    payrollAllowed_ = modMain::HasPermission("Employee Payroll Info");
    ssMain->setTabEnabled(TabPayrollInfo, payrollAllowed_);
    DisablePermissionEditing();

    FillPicker();
    modMain::FillLookup(cmbType, "SELECT ID, Name FROM EmployeeType ORDER BY " + db::current().dialect().ci("Name"));
    modMain::FillStates(cmbState);
    cmbState->setCurrentIndex(-1);
    cmbGender->addItems({"Male", "Female"});
    cmbGender->setCurrentIndex(-1);
    cmbPayType->addItems({"Salary - Annual", "Hourly"});
    cmbPayType->setCurrentIndex(-1);
    ClearEmployeeForm();
    FillAllPermissions();
}

void frmEmployeeEntry::FillPicker()
{
    const db::Dialect& d = db::current().dialect();
    modMain::FillLookup(cmbName,
                        "SELECT ID, COALESCE(LastName, '') || ', ' || COALESCE(FirstName, '') FROM Employee "
                        "ORDER BY " + d.ci("LastName") + ", " + d.ci("FirstName") + ", " + d.ci("MiddleName") +
                            ", ID");
}

void frmEmployeeEntry::FillAllPermissions()
{
    fillPermissions(lstAllPermissions,
                    "SELECT ID, Name FROM Permission ORDER BY " + db::current().dialect().ci("Name"), {});
}

void frmEmployeeEntry::FillPermissionsFor(qint64 employeeId)
{
    const db::Dialect& d = db::current().dialect();
    lstAllPermissions->clear();
    lstUserPermissions->clear();
    fillPermissions(lstAllPermissions,
                    "SELECT ID, Name FROM Permission WHERE ID NOT IN "
                    "(SELECT PermissionID FROM UserPermission WHERE UserID = ?) ORDER BY " + d.ci("Name"),
                    {employeeId});
    // A row whose permission no longer exists grants nothing; it is not shown, and the next
    // save of the user drops it.
    fillPermissions(lstUserPermissions,
                    "SELECT Permission.ID, Permission.Name FROM UserPermission "
                    "INNER JOIN Permission ON UserPermission.PermissionID = Permission.ID "
                    "WHERE UserPermission.UserID = ? ORDER BY " + d.ci("Permission.Name"),
                    {employeeId});
}

// --- showing and clearing ------------------------------------------------------------------

qint64 frmEmployeeEntry::pickedEmployeeID() const
{
    return cmbName->currentIndex() >= 0 ? modMain::LookupID(cmbName) : 0;
}

void frmEmployeeEntry::cmbName_Click() { LoadEmployee(); }

void frmEmployeeEntry::LoadEmployee()
{
    ClearEmployeeForm();
    const qint64 id = pickedEmployeeID();
    if (id == 0)
        return;

    ferrow::WaitCursor wait;
    QSqlQuery q = db::current().query("SELECT * FROM Employee WHERE ID = ?", {id});
    if (!q.next()) {
        // Someone else removed the row: back to a new, empty record.
        {
            const QSignalBlocker block(cmbName);
            cmbName->setCurrentIndex(-1);
        }
        ClearEmployeeForm();
        FillAllPermissions();
        return;
    }
    const QSqlRecord rec = q.record();
    q.finish();   // the lists below query the same connection
    auto text = [&](const char* col) { return db::toText(rec.value(col)); };

    txtFirstName->setText(text("FirstName"));
    txtMiddleName->setText(text("MiddleName"));
    txtLastName->setText(text("LastName"));
    txtAddress1->setText(text("Address1"));
    txtAddress2->setText(text("Address2"));
    txtCity->setText(text("City"));
    chooseText(cmbState, text("State"));
    txtZip->setText(text("Zip"));
    txtPhone->setText(text("Phone1"));
    txtCell->setText(text("Phone2"));
    txtFax->setText(text("Fax"));
    txtEmail->setText(text("Email"));
    txtSSN->setText(text("SSN"));
    txtDLN->setText(text("DLN"));
    chooseText(cmbGender, text("Gender"));
    dtDOB->setDateOrNull(db::toDate(rec.value("DOB")));
    txtFamilyInfo->setPlainText(text("FamilyInfo"));
    txtMedicalInfo->setPlainText(text("MedicalInfo"));
    txtEmergencyInfo->setPlainText(text("EmergencyInfo"));
    chkInactive->setChecked(db::toBit(rec.value("Inactive")));

    txtJobTitle->setText(text("JobTitle"));
    dtHireDate->setDateOrNull(db::toDate(rec.value("HireDate")));
    const QDate released = db::toDate(rec.value("ReleaseDate"));
    chkTerminated->setChecked(released.isValid());
    dtTerminationDate->setDate(released.isValid() ? released : ferrow::clock().today());
    chooseText(cmbPayType, text("PayType"));
    const QVariant rate = rec.value("PayRate");
    txtPayRate->setText(rate.isNull() ? QString("") : QString::number(db::toDouble(rate), 'g', 15));
    chkContractManager->setChecked(db::toBit(rec.value("ContractManager")));
    chkContractSpecialist->setChecked(db::toBit(rec.value("ContractSpecialist")));
    txtWorkResponsibilities->setPlainText(text("WorkResponsibilities"));
    txtSpecialSkills->setPlainText(text("SpecialSkills"));
    const QString idText = QString::number(id);
    txtVacation->setText(QString::number(db::toId(rec.value("VacationDays"))));
    txtVacationUsed->setText(modMain::GetEmployeeTimeUsed(idText, "Vacation"));
    txtPersonal->setText(QString::number(db::toId(rec.value("PersonalDays"))));
    txtPersonalUsed->setText(modMain::GetEmployeeTimeUsed(idText, "Personal"));
    txtSick->setText(QString::number(db::toId(rec.value("SickDays"))));
    txtSickUsed->setText(modMain::GetEmployeeTimeUsed(idText, "Sick"));

    const qint64 typeId = db::toId(rec.value("UserTypeID"));
    if (typeId != 0)
        modMain::SelectLookupID(cmbType, typeId);   // switches permission editing
    txtUsername->setText(text("Username"));
    // The stored password is a hash and never shown; an empty box keeps it.
    txtPassword->clear();
    hasStoredPassword_ = !text("Password").isEmpty();
    txtPassword->setPlaceholderText(hasStoredPassword_ ? "(unchanged)" : "");

    FillPermissionsFor(id);
    loadedVersion_ = rec.value("RowVersion").toInt();
    loadedType_ = chosenText(cmbType);
    loadedTypeId_ = cmbType->currentIndex() >= 0 ? modMain::LookupID(cmbType) : 0;
    loadedUsername_ = text("Username");
    loadedPermissions_ = listedUserPermissions();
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
    for (QComboBox* c : {cmbState, cmbGender, cmbPayType, cmbType})
        c->setCurrentIndex(-1);
    for (QCheckBox* c : {chkInactive, chkTerminated, chkContractManager, chkContractSpecialist})
        c->setChecked(false);
    // A date nobody entered stays empty instead of becoming today.
    dtDOB->setNull();
    dtHireDate->setNull();
    dtTerminationDate->setDate(ferrow::clock().today());
    lstAllPermissions->clear();
    lstUserPermissions->clear();

    loadedVersion_ = -1;
    loadedType_.clear();
    loadedTypeId_ = 0;
    loadedUsername_.clear();
    loadedPermissions_.clear();
    hasStoredPassword_ = false;
    txtPassword->setPlaceholderText("");
}

void frmEmployeeEntry::LoadUser(const QString& EmployeeID)
{
    FillPicker();
    bool ok = false;
    const qint64 id = EmployeeID.toLongLong(&ok);
    if (ok && modMain::SelectLookupID(cmbName, id))
        return;   // choosing the entry ran LoadEmployee
    LoadEmployee();
}

void frmEmployeeEntry::btnNew_Click()
{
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
    if (username.isEmpty())
        return false;
    // lower() on both sides matches the unique index, which compares lower-cased names.
    return db::current()
               .scalar("SELECT COUNT(*) FROM Employee WHERE lower(Username) = lower(?) AND ID <> ?",
                       {username, pickedEmployeeID()})
               .toInt() > 0;
}

void frmEmployeeEntry::refuseUsername()
{
    checkingUsername_ = true;
    ferrow::msgBox("This username already exists.  Please choose a different username.", ferrow::vbOKOnly,
                   "Username Exists");
    txtUsername->clear();
    txtUsername->setFocus();
    checkingUsername_ = false;
}

void frmEmployeeEntry::txtUsername_LostFocus()
{
    // An empty name is never a clash, so leaving the box empty is always possible.
    if (checkingUsername_)
        return;
    if (usernameTaken(txtUsername->text().trimmed()))
        refuseUsername();
}

// --- permission lists ------------------------------------------------------------------------

void frmEmployeeEntry::cmbType_Click()
{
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
    for (int i = from->count() - 1; i >= 0; --i) {
        if (selectedOnly && !from->item(i)->isSelected())
            continue;
        QListWidgetItem* item = from->takeItem(i);
        to->addItem(item);
        item->setSelected(false);
    }
}

void frmEmployeeEntry::btnAdd_Click()
{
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

void frmEmployeeEntry::btnAddAll_Click() { movePermissions(lstAllPermissions, lstUserPermissions, false); }

void frmEmployeeEntry::btnRemoveAll_Click() { movePermissions(lstUserPermissions, lstAllPermissions, false); }

QSet<qint64> frmEmployeeEntry::listedUserPermissions() const
{
    QSet<qint64> ids;
    for (int i = 0; i < lstUserPermissions->count(); ++i)
        ids.insert(itemId(lstUserPermissions->item(i)));
    return ids;
}

// --- saving ----------------------------------------------------------------------------------

bool frmEmployeeEntry::mayGrant()
{
    const bool editorIsAdmin = modMain::UserType == kAdmin;
    const qint64 id = pickedEmployeeID();
    const QString type = chosenText(cmbType);
    const qint64 typeId = modMain::LookupID(cmbType);
    auto refuse = [](const QString& text) {
        ferrow::msgBox(text, ferrow::vbOKOnly, kInvalidPermission, ferrow::vbExclamation);
        return false;
    };

    if (!editorIsAdmin) {
        if (type == kAdmin && loadedType_ != kAdmin)
            return refuse("Only an Admin user can make an employee an Admin.");
        if (loadedType_ == kAdmin && type != kAdmin)
            return refuse("Only an Admin user can change the type of an Admin.");
        // Taking over an Admin's login would give every right as surely as the type would.
        if (loadedType_ == kAdmin &&
            (!txtPassword->text().isEmpty() || txtUsername->text().trimmed() != loadedUsername_))
            return refuse("Only an Admin user can change the username or password of an Admin.");
        // The same holds for anyone who has rights the editor lacks: with their login the
        // editor would gain rights nobody granted.
        const bool loginChanged = !txtPassword->text().isEmpty() || txtUsername->text().trimmed() != loadedUsername_;
        if (id != 0 && id != modMain::UserID && loginChanged) {
            QStringList beyond;
            QSqlQuery held = db::current().query("SELECT Permission.Name FROM UserPermission "
                                                 "JOIN Permission ON Permission.ID = UserPermission.PermissionID "
                                                 "WHERE UserPermission.UserID = ? ORDER BY Permission.Name",
                                                 {id});
            while (held.next()) {
                const QString name = db::toText(held.value(0));
                if (!modMain::HasPermission(name))
                    beyond << name;
            }
            if (!beyond.isEmpty())
                return refuse("You can only change the username or password of an employee whose permissions "
                              "you have yourself. You do not have:\n" + beyond.join("\n"));
        }
    }
    if (id != 0 && id == modMain::UserID) {
        if (typeId != loadedTypeId_)
            return refuse("You cannot change your own type.");
        if (type != kAdmin && listedUserPermissions() != loadedPermissions_)
            return refuse("You cannot change your own permissions.");
    }
    if (!editorIsAdmin && type != kAdmin) {
        QStringList missing;
        for (int i = 0; i < lstUserPermissions->count(); ++i) {
            const QListWidgetItem* item = lstUserPermissions->item(i);
            if (!loadedPermissions_.contains(itemId(item)) && !modMain::HasPermission(item->text()))
                missing << item->text();
        }
        if (!missing.isEmpty())
            return refuse("You can only grant permissions that you have yourself. You do not have:\n" +
                          missing.join("\n"));
    }
    return true;
}

void frmEmployeeEntry::btnSave_Click()
{
    if (txtFirstName->text().isEmpty() || txtLastName->text().isEmpty() || cmbType->currentIndex() < 0) {
        ferrow::msgBox("First Name, Last Name, and Type are Required.", ferrow::vbOKOnly, "Required Fields");
        return;
    }
    const qint64 id = saveEmployee();
    if (id == 0)
        return;
    ClearEmployeeForm();
    LoadUser(QString::number(id));
}

qint64 frmEmployeeEntry::saveEmployee()
{
    const qint64 pickedId = pickedEmployeeID();
    const bool isNew = pickedId == 0;
    // Payroll columns are written by whoever may see them; anyone else leaves them as stored.
    const bool writePayroll = payrollAllowed_ || isNew;

    QVariant payRate;
    if (writePayroll && !txtPayRate->text().trimmed().isEmpty()) {
        bool ok = false;
        const double v = parseAmount(txtPayRate->text(), &ok);
        if (!ok) {
            ferrow::msgBox("Pay Rate must be a number.", ferrow::vbOKOnly, "Invalid Entry", ferrow::vbExclamation);
            return 0;
        }
        payRate = v;
    }

    // The login trims what is typed, so the stored name and password are trimmed too.
    const QString username = txtUsername->text().trimmed();
    const QString password = txtPassword->text().trimmed();
    if (!username.isEmpty() && usernameTaken(username)) {
        refuseUsername();
        return 0;
    }
    if (!username.isEmpty() && password.isEmpty() && !hasStoredPassword_) {
        ferrow::msgBox("A user with a username needs a password.", ferrow::vbOKOnly, "Required Fields");
        txtPassword->setFocus();
        return 0;
    }
    if (!mayGrant())
        return 0;

    const QString type = chosenText(cmbType);
    const QDate today = ferrow::clock().today();
    db::Fields fields;
    fields << qMakePair(QString("EditedDate"), QVariant(today))
           << qMakePair(QString("EditedBy"), QVariant(modMain::UserName))
           << qMakePair(QString("FirstName"), QVariant(txtFirstName->text()))
           << qMakePair(QString("MiddleName"), QVariant(txtMiddleName->text()))
           << qMakePair(QString("LastName"), QVariant(txtLastName->text()))
           << qMakePair(QString("Address1"), QVariant(txtAddress1->text()))
           << qMakePair(QString("Address2"), QVariant(txtAddress2->text()))
           << qMakePair(QString("City"), QVariant(txtCity->text()))
           << qMakePair(QString("State"), QVariant(chosenText(cmbState)))
           << qMakePair(QString("Zip"), QVariant(txtZip->text()))
           << qMakePair(QString("Phone1"), QVariant(txtPhone->text()))
           << qMakePair(QString("Phone2"), QVariant(txtCell->text()))
           << qMakePair(QString("Fax"), QVariant(txtFax->text()))
           << qMakePair(QString("Email"), QVariant(txtEmail->text()))
           << qMakePair(QString("SSN"), QVariant(txtSSN->text()))
           << qMakePair(QString("DLN"), QVariant(txtDLN->text()))
           << qMakePair(QString("Gender"), QVariant(chosenText(cmbGender)))
           << qMakePair(QString("DOB"), QVariant(dtDOB->dateOrNull()))
           << qMakePair(QString("FamilyInfo"), QVariant(txtFamilyInfo->toPlainText()))
           << qMakePair(QString("MedicalInfo"), QVariant(txtMedicalInfo->toPlainText()))
           << qMakePair(QString("EmergencyInfo"), QVariant(txtEmergencyInfo->toPlainText()))
           << qMakePair(QString("Inactive"), QVariant(chkInactive->isChecked()));
    if (writePayroll) {
        fields << qMakePair(QString("HireDate"), QVariant(dtHireDate->dateOrNull()))
               << qMakePair(QString("ReleaseDate"),
                            chkTerminated->isChecked() ? QVariant(dtTerminationDate->date()) : QVariant())
               << qMakePair(QString("JobTitle"), QVariant(txtJobTitle->text()))
               << qMakePair(QString("PayType"), QVariant(chosenText(cmbPayType)))
               << qMakePair(QString("PayRate"), payRate)
               << qMakePair(QString("WorkResponsibilities"), QVariant(txtWorkResponsibilities->toPlainText()))
               << qMakePair(QString("ContractManager"), QVariant(chkContractManager->isChecked()))
               << qMakePair(QString("ContractSpecialist"), QVariant(chkContractSpecialist->isChecked()))
               << qMakePair(QString("SpecialSkills"), QVariant(txtSpecialSkills->toPlainText()));
    }
    fields << qMakePair(QString("UserTypeID"), QVariant(modMain::LookupID(cmbType)))
           << qMakePair(QString("Username"), QVariant(username));
    if (!password.isEmpty())
        fields << qMakePair(QString("Password"), QVariant(db::hashPassword(password)));

    db::Database& database = db::current();
    qint64 id = pickedId;
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    try {
        ferrow::WaitCursor wait;
        db::Transaction tx(database);
        if (isNew) {
            // The leave days are never edited here: a new employee starts with none.
            fields << qMakePair(QString("VacationDays"), QVariant(0))
                   << qMakePair(QString("PersonalDays"), QVariant(0))
                   << qMakePair(QString("SickDays"), QVariant(0));
            if (password.isEmpty())
                fields << qMakePair(QString("Password"), QVariant(QString("")));
            fields.prepend(qMakePair(QString("EnteredBy"), QVariant(modMain::UserName)));
            fields.prepend(qMakePair(QString("EnteredDate"), QVariant(today)));
            id = db::insertRecord(database, "Employee", fields);
        } else {
            outcome = db::updateRecord(database, "Employee", id, loadedVersion_, fields);
        }
        if (outcome == db::SaveOutcome::Saved) {
            // The user's rights are his list as it stands now; an Admin holds none.
            database.exec("DELETE FROM UserPermission WHERE UserID = ?", {id});
            if (type != kAdmin) {
                QList<QVariantList> rows;
                for (int i = lstUserPermissions->count() - 1; i >= 0; --i)
                    rows.append({id, itemId(lstUserPermissions->item(i))});
                if (!rows.isEmpty())
                    database.execBatch("INSERT INTO UserPermission (UserID, PermissionID) VALUES (?, ?)", rows);
            }
            tx.commit();
        }
    } catch (const db::DbError& e) {
        // Another copy may have taken the name between the check and the write.
        if (!username.isEmpty() && usernameTaken(username)) {
            refuseUsername();
            return 0;
        }
        ferrow::msgBox("The employee could not be saved; nothing was written.\n\n" + e.message(), ferrow::vbOKOnly,
                       "Save Failed", ferrow::vbCritical);
        return 0;
    }
    if (outcome != db::SaveOutcome::Saved) {
        // Keep the user's typing on screen and write nothing over the other change.
        ferrow::msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
        return 0;
    }
    return id;
}

// --- side commands ---------------------------------------------------------------------------

void frmEmployeeEntry::btnDocs_Click()
{
    if (!modMain::HasPermission("Document Manager")) {
        modMain::ShowNoViewPermission();
        return;
    }
    QWidget* docs = forms::loadByName("frmDocManager");
    if (!docs) {
        showWindowNotAvailable("frmDocManager");
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(docs->parentWidget()))
        sub->showNormal();
    QMetaObject::invokeMethod(docs, "SetType", Q_ARG(QString, QString("Employee")));
    if (const qint64 id = pickedEmployeeID())
        QMetaObject::invokeMethod(docs, "SetID", Q_ARG(QString, QString::number(id)));
}

bool frmEmployeeEntry::reportAllowed(const QString& permission)
{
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
    if (!reportAllowed("Employee Time Report"))
        return;
    QWidget* dialog = forms::loadByName("frmEmployeeTimeReport");
    if (!dialog) {
        showWindowNotAvailable("frmEmployeeTimeReport");
        return;
    }
    QMetaObject::invokeMethod(dialog, "SetEmployee", Q_ARG(QString, cmbName->currentText()));
}

// These reports have no layout of their own; the button says so for the employee shown.
void frmEmployeeEntry::showEmployeeReport(const QString& title, const QString& permission)
{
    if (!reportAllowed(permission))
        return;
    ferrow::msgBox(QString("There is no %1 for %2.").arg(title, cmbName->currentText()), ferrow::vbOKOnly, title,
                   ferrow::vbInformation);
}

void frmEmployeeEntry::btnDailyLogReport_Click()
{
    showEmployeeReport("Daily Log Report", "Employee Daily Log Report");
}

void frmEmployeeEntry::btnEvaluationReport_Click()
{
    showEmployeeReport("Evaluation Report", "Employee Evaluation Report");
}

void frmEmployeeEntry::btnPayrollNotesReport_Click()
{
    showEmployeeReport("Payroll Notes Report", "Employee Payroll Notes Report");
}

void frmEmployeeEntry::btnTasksReport_Click() { showEmployeeReport("Tasks Report", "Employee Tasks Report"); }
