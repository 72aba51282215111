#include "core/admin/LookupTypeEditor.h"

#include "core/Application.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "db/Record.h"
#include "db/Values.h"
#include "platform/FlexGrid.h"
#include "platform/FormattedTextBox.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using ferrow::msgBox;

namespace admin {

template <class T> QWidget* create() { return new T; }

const QList<LookupType>& lookupTypes()
{
    // form, caption, table, the records that use a row and their column, task fields
    static const QList<LookupType> all = {
        {"frmCustomerTypeEntry", "Client Type Entry/Edit", "CustomerType", "Customer", "TypeID", false,
         create<frmCustomerTypeEntry>},
        {"frmCustomerContactTypeEntry", "Client Contact Type Entry/Edit", "CustomerContactType",
         "CustomerContact", "ContactTypeID", false, create<frmCustomerContactTypeEntry>},
        {"frmCustomerContactTaskTypeEntry", "Client Contact Task Type Entry/Edit", "ContactTaskType",
         "CustomerContactTask", "TaskID", true, create<frmCustomerContactTaskTypeEntry>},
        {"frmDrugTestTypeEntry", "Drug & Alcohol Test Type Entry/Edit", "DrugAlcoholTestType",
         "DrugAlcoholTest", "TestTypeID", false, create<frmDrugTestTypeEntry>},
        {"frmRegistrationDocumentTypeEntry", "Registration Document Type Entry/Edit", "RegistrationDocType",
         "RegistrationDoc", "TypeID", false, create<frmRegistrationDocumentTypeEntry>},
        {"frmVehicleTypeEntry", "Vehicle Type Entry/Edit", "VehicleType", "Vehicle", "TypeID", false,
         create<frmVehicleTypeEntry>},
        {"frmEmployeeTimeTypeEntry", "Employee Time Type Entry/Edit", "EmployeeTimeType", "EmployeeTime",
         "TypeID", false, create<frmEmployeeTimeTypeEntry>},
    };
    return all;
}

const LookupType* findLookupType(const QString& formName)
{
    for (const LookupType& t : lookupTypes())
        if (formName == QLatin1String(t.formName))
            return &t;
    return nullptr;
}

bool parseAmount(const QString& text, double& value)
{
    // The money forms the program shows ("$1,234.50", "(5.00)") read back as numbers.
    return ferrow::readNumber(text, &value);
}

} // namespace admin

namespace {

const admin::LookupType& typeOf(const char* formName)
{
    const admin::LookupType* t = admin::findLookupType(QString::fromLatin1(formName));
    Q_ASSERT(t);
    return *t;
}

// "name - date", either side empty when the column is NULL.
QString auditText(const QVariant& by, const QVariant& when)
{
    return db::toText(by) + " - " + db::formatDbDate(when);
}

// The amount as it was typed or would be typed: 12.5, not 12.50 or 1.25E+01.
QString plainNumber(double v)
{
    QString s = QString::number(v, 'f', 10);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    return s == "-0" ? QString("0") : s;
}

} // namespace

LookupTypeEditor::LookupTypeEditor(const char* formName, QWidget* parent)
    : QWidget(parent), type_(typeOf(formName))
{
    setObjectName(QString::fromLatin1(type_.formName));
    setWindowTitle(QString::fromLatin1(type_.caption));

    cmbName = new QComboBox(this);
    cmbName->setObjectName("cmbName");
    cmbName->setEditable(false);

    txtID = new QLineEdit(this);
    txtID->setObjectName("txtID");
    txtID->setEnabled(false);
    txtName = new QLineEdit(this);
    txtName->setObjectName("txtName");
    txtName->setMaxLength(100);
    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName("txtDescription");
    txtDescription->setTabChangesFocus(true);
    lblEntered = new QLabel(this);
    lblEntered->setObjectName("lblEntered");
    lblEdited = new QLabel(this);
    lblEdited->setObjectName("lblEdited");
    // User names are shown as stored, never read as markup.
    lblEntered->setTextFormat(Qt::PlainText);
    lblEdited->setTextFormat(Qt::PlainText);

    auto* frame = new QGroupBox(this);
    auto* fields = new QFormLayout(frame);
    fields->addRow("ID", txtID);
    fields->addRow("Name", txtName);
    fields->addRow("Description", txtDescription);
    if (type_.taskFields) {
        txtAmount = new ferrow::FormattedTextBox("$#,##0.00;($#,##0.00)", this);
        txtAmount->setObjectName("txtAmount");
        txtQBItemName = new QLineEdit(this);
        txtQBItemName->setObjectName("txtQBItemName");
        txtQBItemName->setMaxLength(100);
        fields->addRow("Billable Amount", txtAmount);
        fields->addRow("QB Item Name", txtQBItemName);
    }
    fields->addRow("Entered By", lblEntered);
    fields->addRow("Edited By", lblEdited);

    btnDelete = new QPushButton("Delete", this);
    btnDelete->setObjectName("btnDelete");
    btnNew = new QPushButton("New", this);
    btnNew->setObjectName("btnNew");
    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnExit = new QPushButton("Exit", this);
    btnExit->setObjectName("btnExit");

    auto* picker = new QHBoxLayout;
    picker->addWidget(new QLabel("Select", this));
    picker->addWidget(cmbName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto* top = new QVBoxLayout(this);
    top->addLayout(picker);
    top->addWidget(frame);
    top->addLayout(buttons);
    resize(460, type_.taskFields ? 400 : 340);

    setTabOrder(cmbName, txtName);
    setTabOrder(txtName, txtDescription);
    QWidget* last = txtDescription;
    if (type_.taskFields) {
        setTabOrder(txtDescription, txtAmount);
        setTabOrder(txtAmount, txtQBItemName);
        last = txtQBItemName;
    }
    setTabOrder(last, btnDelete);
    setTabOrder(btnDelete, btnNew);
    setTabOrder(btnNew, btnSave);
    setTabOrder(btnSave, btnExit);

    modMain::InstallTypeAhead(cmbName);
    modMain::SelectAllOnFocus(txtName);
    connect(cmbName, &QComboBox::currentIndexChanged, this, &LookupTypeEditor::cmbName_Click);
    connect(txtDescription, &QPlainTextEdit::textChanged, this, &LookupTypeEditor::limitDescription);
    connect(btnNew, &QPushButton::clicked, this, &LookupTypeEditor::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &LookupTypeEditor::btnSave_Click);
    connect(btnDelete, &QPushButton::clicked, this, &LookupTypeEditor::btnDelete_Click);
    connect(btnExit, &QPushButton::clicked, this, &LookupTypeEditor::btnExit_Click);

    Form_Load();
}

void LookupTypeEditor::Form_Load()
{
    core::runGuarded([&] { FillItemList(); return true; });
}

void LookupTypeEditor::limitDescription()
{
    const QString text = txtDescription->toPlainText();
    if (text.size() <= 500)
        return;
    QSignalBlocker block(txtDescription);
    txtDescription->setPlainText(text.left(500));
    txtDescription->moveCursor(QTextCursor::End);
}

void LookupTypeEditor::ClearFields()
{
    txtID->clear();
    txtName->clear();
    txtDescription->clear();
    lblEntered->clear();
    lblEdited->clear();
    if (type_.taskFields) {
        txtAmount->setText("0");
        txtQBItemName->clear();
    }
    loadedVersion_ = -1;
}

void LookupTypeEditor::FillItemList()
{
    ferrow::WaitCursor wait;
    db::Database& d = db::current();
    // Filling must not load the first row: the editor opens, and returns after a save, empty.
    QSignalBlocker block(cmbName);
    modMain::FillLookup(cmbName, QStringLiteral("SELECT ID, Name FROM %1 ORDER BY %2, ID")
                                     .arg(type_.table, d.dialect().ci("Name")));
    cmbName->setCurrentIndex(-1);
}

void LookupTypeEditor::LoadItem()
{
    // A chosen row is known by its index, not its text: a row whose name is empty can
    // still be chosen, shown and deleted.
    if (cmbName->currentIndex() < 0) {
        ClearFields();
        return;
    }
    const qint64 id = modMain::LookupID(cmbName);
    QString cols = "ID, Name, Description, EnteredBy, EnteredDate, EditedBy, EditedDate, RowVersion";
    if (type_.taskFields)
        cols += ", BillableAmount, QBItemName";
    QSqlQuery q = db::current().query(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(cols, type_.table),
                                      {id});
    if (!q.next()) {
        ClearFields();
        return;
    }
    txtID->setText(db::toText(q.value("ID")));
    txtName->setText(db::toText(q.value("Name")));
    txtDescription->setPlainText(db::toText(q.value("Description")));
    if (type_.taskFields) {
        txtAmount->setText(plainNumber(db::toDouble(q.value("BillableAmount"))));
        txtQBItemName->setText(db::toText(q.value("QBItemName")));
    }
    lblEntered->setText(auditText(q.value("EnteredBy"), q.value("EnteredDate")));
    lblEdited->setText(auditText(q.value("EditedBy"), q.value("EditedDate")));
    loadedVersion_ = q.value("RowVersion").toInt();
}

void LookupTypeEditor::cmbName_Click()
{
    core::runGuarded([&] { LoadItem(); return true; });
}

void LookupTypeEditor::btnNew_Click()
{
    cmbName->setCurrentIndex(-1);
    txtID->clear();
    ClearFields();
    txtName->setFocus();
}

bool LookupTypeEditor::fieldsPass()
{
    // A name of blanks alone would be stored as an empty name, so it counts as no name.
    const bool noName = txtName->text().trimmed().isEmpty();
    if (!type_.taskFields) {
        if (noName) {
            msgBox("Name is required before saving.", ferrow::vbOKOnly, "Required Fields");
            return false;
        }
        return true;
    }
    if (noName || txtAmount->text().isEmpty() || txtQBItemName->text().isEmpty()) {
        msgBox("Name, Billable Amount, and QB Item Name are required before saving.", ferrow::vbOKOnly,
               "Required Fields");
        return false;
    }
    double amount = 0;
    if (!admin::parseAmount(txtAmount->text(), amount)) {
        msgBox("Billable Amount must be numeric.", ferrow::vbOKOnly, "Required Fields");
        return false;
    }
    return true;
}

void LookupTypeEditor::btnSave_Click()
{
    if (!fieldsPass())
        return;
    core::runGuarded([&] {
        const QDateTime now = ferrow::clock().now();
        db::Fields fields = {{"EditedDate", now},
                             {"EditedBy", modMain::UserName},
                             {"Name", txtName->text().trimmed()},
                             {"Description", txtDescription->toPlainText()}};
        if (type_.taskFields) {
            double amount = 0;
            admin::parseAmount(txtAmount->text(), amount);
            fields << qMakePair(QString("BillableAmount"), QVariant(amount))
                   << qMakePair(QString("QBItemName"), QVariant(txtQBItemName->text()));
        }
        db::Database& d = db::current();
        const QString id = txtID->text();
        if (id.isEmpty()) {
            fields.prepend(qMakePair(QString("EnteredBy"), QVariant(modMain::UserName)));
            fields.prepend(qMakePair(QString("EnteredDate"), QVariant(now)));
            db::insertRecord(d, type_.table, fields);
        } else {
            const db::SaveOutcome outcome = db::updateRecord(d, type_.table, id.toLongLong(), loadedVersion_, fields);
            if (outcome != db::SaveOutcome::Saved) {
                // Nothing was written; the fields stay as typed so the user sees what was refused.
                msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
                return false;
            }
        }
        cmbName->setCurrentIndex(-1);
        ClearFields();
        FillItemList();
        return true;
    });
}

void LookupTypeEditor::btnDelete_Click()
{
    if (cmbName->currentIndex() < 0)
        return;
    if (msgBox("Are you sure you want to permanently delete the selected Item?", ferrow::vbYesNo,
               "Delete Confirmation") != ferrow::vbYes)
        return;
    core::runGuarded([&] {
        const qint64 id = modMain::LookupID(cmbName);
        bool inUse = false;
        {
            // The in-use test and the delete are one change, so no record can take the type
            // between them: the delete itself checks that nothing uses the row. PostgreSQL
            // also needs the using table held against writers until the delete is done (an
            // uncommitted record is invisible to the check); SQLite lets one writer in at a
            // time, and the delete is this transaction's first statement.
            db::Database& d = db::current();
            db::Transaction t(d);
            if (d.dialect().isPostgres())
                d.exec(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(type_.inUseTable));
            const int deleted =
                d.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND NOT EXISTS (SELECT 1 FROM %2 WHERE %3 = ?)")
                           .arg(type_.table, type_.inUseTable, type_.inUseColumn),
                       {id, id});
            if (deleted == 0) {
                const QVariant useCount = d.scalar(QStringLiteral("SELECT COUNT(ID) AS UseCount FROM %1 WHERE %2 = ?")
                                                       .arg(type_.inUseTable, type_.inUseColumn),
                                                   {id});
                inUse = useCount.toLongLong() != 0;
            }
            t.commit();
        }
        // Shown after the transaction ends, so no lock waits on the user.
        if (inUse) {
            msgBox("This Item has been used in atleast one Record. It cannot be deleted.", ferrow::vbOKOnly,
                   "Cannot Delete");
            return false;
        }
        cmbName->setCurrentIndex(-1);
        ClearFields();
        FillItemList();
        return true;
    });
}

void LookupTypeEditor::btnExit_Click()
{
    // Unloads the form; the main window's frame closes with it.
    close();
}
