/*
 * One editor window serves several small lookup tables. The form name picks an entry from a fixed
 * table, which sets the caption, the noun used in messages and whether the billing fields appear.
 * stored_ holds the row last read from the picker, and shownRecord lays the fields over it.
 * markUnchanged snapshots that record and hasUnsavedChanges compares against it. Save and Delete
 * run through core::runGuarded, then clear the form, refill the picker and post a status line, and
 * New and closing ask core::mayDropChanges before edits are lost.
 */
#include "core/admin/LookupTypeEditor.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCloseEvent>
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

// The factory each table entry carries: it makes a new window of that entry's type.
template <class T> QWidget* create() { return new T; }

// Built once on first use; findLookupType returns pointers into this list, which stay valid for
// the rest of the run.
const QList<LookupType>& lookupTypes()
{
    // the table with the records that use a row, the form, its caption
    static const QList<LookupType> all = {
        {data::tables::CustomerType, "frmCustomerTypeEntry", "Client Type Entry/Edit", "client type",
         create<frmCustomerTypeEntry>},
        {data::tables::CustomerContactType, "frmCustomerContactTypeEntry", "Client Contact Type Entry/Edit",
         "client contact type", create<frmCustomerContactTypeEntry>},
        {data::tables::ContactTaskType, "frmCustomerContactTaskTypeEntry", "Client Contact Task Type Entry/Edit",
         "client contact task type", create<frmCustomerContactTaskTypeEntry>},
        {data::tables::DrugAlcoholTestType, "frmDrugTestTypeEntry", "Drug & Alcohol Test Type Entry/Edit",
         "drug & alcohol test type", create<frmDrugTestTypeEntry>},
        {data::tables::RegistrationDocType, "frmRegistrationDocumentTypeEntry",
         "Registration Document Type Entry/Edit", "registration document type",
         create<frmRegistrationDocumentTypeEntry>},
        {data::tables::VehicleType, "frmVehicleTypeEntry", "Vehicle Type Entry/Edit", "vehicle type",
         create<frmVehicleTypeEntry>},
        {data::tables::EmployeeTimeType, "frmEmployeeTimeTypeEntry", "Employee Time Type Entry/Edit",
         "employee time type", create<frmEmployeeTimeTypeEntry>},
    };
    return all;
}

const LookupType* findLookupType(const QString& formName)
{
    // Exact, case-sensitive match on the form name; nullptr when no entry has that name.
    for (const LookupType& t : lookupTypes())
        if (formName == QLatin1String(t.formName))
            return &t;
    return nullptr;
}

bool parseAmount(const QString& text, double& value)
{
    // The money forms the program shows ("$1,234.50", "(5.00)") read back as numbers.
    return ferrow::readAmount(text, &value);
}

} // namespace admin

namespace {

const admin::LookupType& typeOf(const char* formName)
{
    // The constructor relies on the form name being one of the entries in lookupTypes().
    const admin::LookupType* t = admin::findLookupType(QString::fromLatin1(formName));
    Q_ASSERT(t);
    return *t;
}

// The amount as it was typed or would be typed: 12.5, not 12.50 or 1.25E+01.
QString plainNumber(double v)
{
    // The value is formatted with ten decimals, then trailing zeros and a bare point are cut: 12.5
    // gives "12.5000000000" and then "12.5", 3 gives "3", and -0.0 comes out "-0", which becomes
    // "0".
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

    cmbName = ui::dropDown("cmbName", this);

    txtID = ui::lineEdit("txtID", 0, this);
    txtID->setEnabled(false);
    txtName = ui::lineEdit("txtName", 100, this);
    txtDescription = ui::memo("txtDescription", this);
    // User names are shown as stored, never read as markup.
    lblEntered = ui::plainLabel("lblEntered", this);
    lblEdited = ui::plainLabel("lblEdited", this);

    auto* frame = new QGroupBox(this);
    auto* fields = new QFormLayout(frame);
    fields->addRow("ID", txtID);
    fields->addRow("Name", txtName);
    fields->addRow("Description", txtDescription);
    // The billing fields exist only for types that have taskFields; every use of them in this file
    // first checks taskFields or txtAmount.
    if (type_.taskFields) {
        txtAmount = ui::formatted("txtAmount", "$#,##0.00;($#,##0.00)", this);
        txtQBItemName = ui::lineEdit("txtQBItemName", 100, this);
        fields->addRow("Billable Amount", txtAmount);
        fields->addRow("QB Item Name", txtQBItemName);
    }
    fields->addRow("Entered By", lblEntered);
    fields->addRow("Edited By", lblEdited);

    btnDelete = ui::button("btnDelete", "Delete", this);
    btnNew = ui::button("btnNew", "New", this);
    btnSave = ui::button("btnSave", "Save", this);
    btnExit = ui::button("btnExit", "Exit", this);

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

    if (type_.taskFields)
        ui::tabOrder({cmbName, txtName, txtDescription, txtAmount, txtQBItemName, btnDelete, btnNew, btnSave, btnExit});
    else
        ui::tabOrder({cmbName, txtName, txtDescription, btnDelete, btnNew, btnSave, btnExit});

    modMain::InstallTypeAhead(cmbName);
    modMain::SelectAllOnFocus(txtName);
    // The picker is wired through ui::connectPicker with this window as the UnsavedChanges and the
    // stored row's ID; cmbName_Click loads the chosen row.
    ui::connectPicker(cmbName, this, *this, [this] { return stored_.id; }, [this] { cmbName_Click(); });
    connect(txtDescription, &QPlainTextEdit::textChanged, this, &LookupTypeEditor::limitDescription);
    connect(btnNew, &QPushButton::clicked, this, &LookupTypeEditor::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &LookupTypeEditor::btnSave_Click);
    connect(btnDelete, &QPushButton::clicked, this, &LookupTypeEditor::btnDelete_Click);
    connect(btnExit, &QPushButton::clicked, this, &LookupTypeEditor::btnExit_Click);

    // Filling comes before the snapshot, so the editor opens with an empty form that counts as
    // unchanged.
    Form_Load();
}

void LookupTypeEditor::Form_Load()
{
    core::runGuarded([&] { FillItemList(); return true; });
    markUnchanged();
}

void LookupTypeEditor::markUnchanged()
{
    unchanged_ = shownRecord();
    // The amount text is kept apart from the record because shownRecord reads text it cannot parse
    // as 0: editing "0" into "0x" leaves the record equal, and only the text comparison shows the
    // change.
    unchangedAmount_ = txtAmount ? txtAmount->text() : QString();
}

bool LookupTypeEditor::hasUnsavedChanges() const
{
    return shownRecord() != unchanged_ || (txtAmount && txtAmount->text() != unchangedAmount_);
}

QString LookupTypeEditor::rowName(const QString& name) const
{
    return QString::fromUtf8(type_.noun) + ' ' + name;
}

QString LookupTypeEditor::unsavedChangesName() const
{
    // With no stored row the name is generic, for example "the new client type".
    return stored_.id > 0 ? rowName(stored_.name) : "the new " + QString::fromUtf8(type_.noun);
}

bool LookupTypeEditor::saveUnsavedChanges() { return save(); }

void LookupTypeEditor::closeEvent(QCloseEvent* e)
{
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

void LookupTypeEditor::limitDescription()
{
    const QString text = txtDescription->toPlainText();
    // Descriptions are capped at 500 characters. Signals are blocked while the text is cut so the
    // cut does not run this handler again, and the cursor moves to the end because setPlainText
    // resets it.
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
        // The amount is reset to "0" rather than emptied, so a new row already has a value that
        // passes the required check.
        txtAmount->setText("0");
        txtQBItemName->clear();
    }
    // A default stored_ makes the editor treat the form as a new row (see unsavedChangesName), and
    // the snapshot after it counts the cleared form as unchanged.
    stored_ = data::LookupTypeRecord();
    markUnchanged();
}

void LookupTypeEditor::FillItemList()
{
    ferrow::WaitCursor wait;
    // Filling must not load the first row: the editor opens, and returns after a save, empty.
    QSignalBlocker block(cmbName);
    // ui::dropDown's own model is replaced by a LookupModel on this first fill and reused after
    // that.
    modMain::FillLookup(cmbName, data::lookupTypeList(type_));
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
    // When loadLookupType gives no record, the form is cleared as though nothing were chosen.
    const std::optional<data::LookupTypeRecord> r = data::loadLookupType(type_, modMain::LookupID(cmbName));
    if (!r) {
        ClearFields();
        return;
    }
    txtID->setText(QString::number(r->id));
    txtName->setText(r->name);
    txtDescription->setPlainText(r->description);
    if (type_.taskFields) {
        txtAmount->setText(plainNumber(r->billableAmount));
        txtQBItemName->setText(r->qbItemName);
    }
    lblEntered->setText(ui::auditText(r->enteredBy, r->enteredDate));
    lblEdited->setText(ui::auditText(r->editedBy, r->editedDate));
    // stored_ is set after the fields are filled, and the snapshot is taken last, so shownRecord
    // keeps the stored ID and audit values and the loaded row counts as unchanged.
    stored_ = *r;
    markUnchanged();
}

void LookupTypeEditor::cmbName_Click()
{
    core::runGuarded([&] { LoadItem(); return true; });
}

void LookupTypeEditor::btnNew_Click()
{
    // If the user cancels, the form and the picker stay exactly as they were.
    if (!core::mayDropChanges(*this))
        return;
    // The form is empty before the picker lets go of its row, so that asks nothing more.
    ClearFields();
    cmbName->setCurrentIndex(-1);
    txtName->setFocus();
}

bool LookupTypeEditor::fieldsPass()
{
    // A name of blanks alone would be stored as an empty name, so it counts as no name.
    const bool noName = txtName->text().trimmed().isEmpty();
    // A type without billing fields needs only a name. A billing type needs all three fields
    // filled and an amount readAmount accepts, such as "$1,234.50" or "(5.00)".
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

void LookupTypeEditor::btnSave_Click() { save(); }

// Returns false when the field checks fail or the store does not report Saved; mayDropChanges uses
// this result to decide whether the window may go on.
bool LookupTypeEditor::save()
{
    if (!fieldsPass())
        return false;
    return core::runGuarded(
        [&] {
            // The record is built from the fields at the moment of saving, with stored_ supplying
            // the ID and the other stored values.
            data::LookupTypeRecord record = shownRecord();
            const db::SaveOutcome outcome = data::saveLookupType(type_, record, modMain::UserName, ferrow::clock().now());
            if (outcome != db::SaveOutcome::Saved) {
                // Nothing was written; the fields stay as typed so the user sees what was refused.
                // The list is read again (the other change's name, a row gone), still on the row
                // shown, which choosing again loads as it is stored now.
                ui::showNotSaved(outcome);
                FillItemList();
                const QSignalBlocker block(cmbName);
                // After the refill, the row being edited is chosen again if it is still listed. A
                // new row, or one that has gone, leaves the picker empty. Signals are blocked so
                // the typed fields are not reloaded.
                if (stored_.id <= 0 || !modMain::SelectLookupID(cmbName, stored_.id))
                    cmbName->setCurrentIndex(-1);
                return false;
            }
            // The editor starts a new row; the status line says which one was stored.
            ClearFields();
            cmbName->setCurrentIndex(-1);
            FillItemList();
            core::showStatus(ui::sentence(rowName(record.name) + " saved."));
            return true;
        },
        core::BusyWith::Record);
}

data::LookupTypeRecord LookupTypeEditor::shownRecord() const
{
    data::LookupTypeRecord record = stored_;
    // The name is trimmed, so trailing blanks are neither stored nor counted as a change.
    record.name = txtName->text().trimmed();
    record.description = txtDescription->toPlainText();
    if (type_.taskFields) {
        if (!admin::parseAmount(txtAmount->text(), record.billableAmount))
            record.billableAmount = 0;
        record.qbItemName = txtQBItemName->text();
    }
    return record;
}

void LookupTypeEditor::btnDelete_Click()
{
    // Only a chosen row can be deleted. Unsaved edits are not asked about here; the Yes/No
    // confirmation is the only question.
    if (cmbName->currentIndex() < 0)
        return;
    if (msgBox("Are you sure you want to permanently delete the selected Item?", ferrow::vbYesNo,
               "Delete Confirmation") != ferrow::vbYes)
        return;
    // The name is taken before the picker is refilled, for the status line.
    const QString name = cmbName->currentText();
    core::runGuarded([&] {
        const data::LookupDeleteOutcome outcome = data::deleteLookupType(type_, modMain::LookupID(cmbName));
        // Shown after the transaction ends, so no lock waits on the user.
        if (outcome == data::LookupDeleteOutcome::InUse) {
            msgBox("This Item has been used in atleast one Record. It cannot be deleted.", ferrow::vbOKOnly,
                   "Cannot Delete");
            return false;
        }
        ClearFields();
        cmbName->setCurrentIndex(-1);
        FillItemList();
        // Of the three outcomes, InUse stops with a message. Deleted and an already-deleted row
        // both clear the form and refill the picker, and only the status wording tells them apart.
        core::showStatus(ui::sentence(rowName(name) +
                                      (outcome == data::LookupDeleteOutcome::Deleted ? " deleted." : " was already deleted.")));
        return true;
    });
}

// close() goes through closeEvent, so unsaved changes are asked about there before the window
// goes.
void LookupTypeEditor::btnExit_Click()
{
    // Unloads the form; the main window's frame closes with it.
    close();
}
