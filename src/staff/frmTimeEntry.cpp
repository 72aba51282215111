/*
 * Edits one employee time entry. LoadTime, ClearTimeEntry and save each set stored_ and then call
 * markUnchanged, which records what the controls show. hasUnsavedChanges compares the controls
 * against that record, and core::mayDropChanges and core::mayClose use it before a load, a New or
 * a close. When a saved entry belongs to an employee missing from the active list, showEmployee
 * adds him; dropAddedEmployee removes that one added item before another entry or a blank form is
 * shown.
 */
#include "staff/frmTimeEntry.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "data/EmployeeTime.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// The title of every message about a missing or wrong field.
const char* const kRequired = "Required Information";
}

frmTimeEntry::frmTimeEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmTimeEntry");
    setWindowTitle("Employee Time Entry");
    buildUi();
    Form_Load();
}

void frmTimeEntry::buildUi()
{
    lblID = ui::plainLabel("lblID");
    cmbEmployee = ui::dropDown("cmbEmployee");
    dtStartDate = ui::datePicker("dtStartDate");
    txtHours = ui::formatted("txtHours", "#,##0.00");
    cmbType = ui::dropDown("cmbType");
    txtDesc = ui::memo("txtDesc");
    lblEntered = ui::plainLabel("lblEntered");
    lblEdited = ui::plainLabel("lblEdited");
    btnDelete = ui::button("btnDelete", "Delete");
    btnNew = ui::button("btnNew", "New");
    btnSave = ui::button("btnSave", "Save");
    btnExit = ui::button("btnExit", "Exit");

    auto* g = new QGridLayout;
    int r = 0;
    ui::addRow(g, r++, 0, "ID:", lblID);
    ui::addRow(g, r++, 0, "Employee:", cmbEmployee);
    ui::addRow(g, r++, 0, "Date:", dtStartDate);
    ui::addRow(g, r++, 0, "Hours:", txtHours);
    ui::addRow(g, r++, 0, "Type:", cmbType);
    g->addWidget(new QLabel("Description:"), r, 0, Qt::AlignTop);
    g->addWidget(txtDesc, r, 1);
    g->setRowStretch(r++, 1);
    ui::addRow(g, r++, 0, "Entered:", lblEntered);
    ui::addRow(g, r++, 0, "Edited:", lblEdited);
    g->setColumnStretch(1, 1);
    dtStartDate->setMinimumWidth(ui::twips(1800));
    dtStartDate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    txtHours->setMaximumWidth(ui::twips(1800));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnDelete, btnNew, btnSave, btnExit})
        buttons->addWidget(b);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(g, 1);
    outer->addLayout(buttons);

    // The ID and audit labels are left out of the tab order; only the editable fields and buttons
    // are in it.
    ui::tabOrder({cmbEmployee, dtStartDate, txtHours, cmbType, txtDesc, btnDelete, btnNew, btnSave, btnExit});
    connect(btnSave, &QPushButton::clicked, this, &frmTimeEntry::btnSave_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmTimeEntry::btnDelete_Click);
    connect(btnNew, &QPushButton::clicked, this, &frmTimeEntry::btnNew_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmTimeEntry::btnExit_Click);
    resize(ui::twips(6000), ui::twips(5400));
}

void frmTimeEntry::Form_Load()
{
    ferrow::WaitCursor wait;
    // A new form starts on today's date.
    dtStartDate->setDate(ferrow::clock().today());
    modMain::FillLookup(cmbType, data::timeTypes());
    const QList<data::EmployeeChoice> employees = data::activeEmployeeChoices();
    {
        const QSignalBlocker block(cmbEmployee);
        cmbEmployee->clear();
        for (const data::EmployeeChoice& c : employees)
            cmbEmployee->addItem(c.name, c.id);
        // The user finds himself chosen; after "New" nobody is.
        cmbEmployee->setCurrentIndex(data::choiceOfUser(employees, modMain::UserName));
    }
    // The preselected user and today's date count as unchanged, so a form that is never touched
    // raises no question.
    markUnchanged();
}

void frmTimeEntry::markUnchanged()
{
    // The hours text is kept apart because shownEntry reads any non-number as 0: "" and "abc" give
    // the same entry but different text.
    unchanged_ = shownEntry();
    unchangedHours_ = txtHours->text();
}

bool frmTimeEntry::hasUnsavedChanges() const
{
    return shownEntry() != unchanged_ || txtHours->text() != unchangedHours_;
}

QString frmTimeEntry::unsavedChangesName() const
{
    // For example, "time entry 42" once stored, or "the new time entry" before the first save.
    return stored_.id > 0 ? QStringLiteral("time entry %1").arg(stored_.id) : QStringLiteral("the new time entry");
}

void frmTimeEntry::closeEvent(QCloseEvent* e)
{
    // The close goes on to QWidget only when core::mayClose agrees.
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

void frmTimeEntry::showAudit()
{
    lblEntered->setText(ui::auditText(stored_.enteredBy, stored_.enteredDate));
    lblEdited->setText(ui::auditText(stored_.editedBy, stored_.editedDate));
}

void frmTimeEntry::dropAddedEmployee()
{
    // -1 means no employee was added for the entry shown.
    if (addedEmployee_ < 0)
        return;
    const QSignalBlocker block(cmbEmployee);
    // The added item is the one appended last, so its index still holds as long as nothing else
    // was appended.
    cmbEmployee->removeItem(addedEmployee_);
    addedEmployee_ = -1;
}

void frmTimeEntry::showEmployee(qint64 employeeId)
{
    // Any employee added for the previous entry goes first, so at most one is ever added.
    dropAddedEmployee();
    // When the employee is in the list already, choosing him is all that is needed.
    if (modMain::SelectLookupID(cmbEmployee, employeeId))
        return;
    // The list offers active employees only; an entry of someone who has left still shows
    // him, marked, so a save keeps him rather than whoever the list happened to show.
    const std::optional<data::EmployeeChoice> who = data::employeeChoice(employeeId);
    // An ID that matches no employee leaves the list's choice as it is.
    if (!who)
        return;
    modMain::AddLookupEntry(cmbEmployee, who->id, who->inactive ? who->name + " (inactive)" : who->name);
    addedEmployee_ = cmbEmployee->count() - 1;
    cmbEmployee->setCurrentIndex(addedEmployee_);
}

void frmTimeEntry::LoadTime(qint64 id)
{
    // A non-positive ID, or a Cancel from the unsaved-changes question, leaves the shown entry
    // untouched.
    if (id <= 0 || !core::mayDropChanges(*this))
        return;
    const std::optional<data::TimeEntry> found = data::loadTimeEntry(id);
    if (!found) {
        // An ID with no stored row leaves the editor blank.
        ClearTimeEntry();
        return;
    }
    const data::TimeEntry& e = *found;
    // Until the whole entry is on screen no save may write over it.
    stored_ = e;
    stored_.rowVersion = -1;
    lblID->setText(QString::number(e.id));
    showEmployee(e.employeeId);
    // An entry without a valid date shows today.
    dtStartDate->setDate(e.tranDate.isValid() ? e.tranDate : ferrow::clock().today());
    // Up to 15 significant digits, so 7.5 shows "7.5" and a stored fraction keeps its digits.
    txtHours->setText(QString::number(e.hours, 'g', 15));
    // A type no longer in the list leaves no type chosen, so a save asks for one.
    if (!modMain::SelectLookupID(cmbType, e.typeId))
        cmbType->setCurrentIndex(-1);
    txtDesc->setPlainText(e.description);
    // Only once every control shows the entry does stored_ get back the version the next save
    // checks against.
    stored_.rowVersion = e.rowVersion;
    showAudit();
    // The loaded values become the unchanged state, so reading an entry is not a change.
    markUnchanged();
}

void frmTimeEntry::ClearTimeEntry()
{
    // A default entry has no positive ID, which unsavedChangesName reads as the new entry.
    stored_ = data::TimeEntry();
    lblID->clear();
    // The added employee goes before the choice is cleared.
    dropAddedEmployee();
    cmbEmployee->setCurrentIndex(-1);
    dtStartDate->setDate(ferrow::clock().today());
    cmbType->setCurrentIndex(-1);
    txtHours->clear();
    txtDesc->clear();
    lblEntered->clear();
    lblEdited->clear();
    markUnchanged();
}

void frmTimeEntry::btnSave_Click() { save(); }

bool frmTimeEntry::save()
{
    // An employee, hours and a type must all be there; returning false leaves the entry shown
    // unsaved.
    if (txtHours->text().isEmpty() || cmbType->currentIndex() < 0 || cmbEmployee->currentIndex() < 0) {
        ferrow::msgBox("You must enter an employee, hours, and type before saving.", ferrow::vbOKOnly, kRequired);
        return false;
    }
    double hours = 0;
    if (!ferrow::readNumber(txtHours->text(), &hours)) {
        ferrow::msgBox("Hours must be numeric.", ferrow::vbOKOnly, kRequired);
        txtHours->setFocus();
        return false;
    }
    // Built on stored_, so the stored ID and version go with it: a loaded or saved entry is
    // changed in place, and ID 0 is written as a new one.
    const data::TimeEntry e = shownEntry();
    const QDateTime now = ferrow::clock().now();
    data::TimeEntrySaveResult saved;
    try {
        ferrow::WaitCursor wait;
        saved = data::saveTimeEntry(e, modMain::UserName, now);
    } catch (const db::DbError& error) {
        // A lock held past the wait, a full disk, a database out of reach: the entry stays on
        // screen to be saved once that has passed.
        if (!error.planned())
            throw;
        core::reportDbError(error, QString(), core::BusyWith::Record);
        return false;
    }
    if (saved.outcome != db::SaveOutcome::Saved) {
        // Any outcome other than Saved leaves stored_ as it was, so a later try sends the same ID
        // and version.
        ui::showNotSaved(saved.outcome);
        return false;
    }
    // The fields stay, so the next "Save" changes the same entry; the labels show what was
    // written.
    stored_ = e;
    // Only a new entry gets entered-by and entered-date here; a loaded one keeps those it was read
    // with.
    if (e.id == 0) {
        stored_.enteredBy = modMain::UserName;
        stored_.enteredDate = now;
    }
    stored_.id = saved.id;
    stored_.rowVersion = saved.rowVersion;
    stored_.editedBy = modMain::UserName;
    stored_.editedDate = now;
    lblID->setText(QString::number(saved.id));
    showAudit();
    // The saved values become the unchanged state.
    markUnchanged();
    core::showStatus(QStringLiteral("Time entry %1 saved.").arg(saved.id));
    return true;
}

data::TimeEntry frmTimeEntry::shownEntry() const
{
    // Starting from stored_ carries the ID, version and audit fields through; the controls supply
    // the rest.
    data::TimeEntry e = stored_;
    e.employeeId = modMain::LookupID(cmbEmployee);
    e.tranDate = dtStartDate->date();
    // Hours that are no number read as 0.
    if (!ferrow::readNumber(txtHours->text(), &e.hours))
        e.hours = 0;
    e.typeId = modMain::LookupID(cmbType);
    e.description = txtDesc->toPlainText();
    return e;
}

void frmTimeEntry::btnDelete_Click()
{
    // The delete right is checked at every click.
    if (!modMain::HasPermission(perm::DeleteEmployeeTime)) {
        ferrow::msgBox("You do not have permission to delete this record.", ferrow::vbOKOnly, "Invalid Permission",
                       ferrow::vbExclamation);
        return;
    }
    if (ferrow::msgBox("Are you sure you want to permanently delete this Entry?", ferrow::vbYesNo,
                       "Delete Confirmation") != ferrow::vbYes)
        return;
    const qint64 id = stored_.id;
    // A never-saved entry (ID 0) is not passed to the data layer; either way the form is cleared
    // next.
    const bool deleted = id > 0 && data::deleteTimeEntry(id);
    // Clearing also marks the blank form unchanged, so nothing is asked about afterwards.
    ClearTimeEntry();
    cmbEmployee->setFocus();
    if (deleted)
        core::showStatus(QStringLiteral("Time entry %1 deleted.").arg(id));
}

void frmTimeEntry::btnNew_Click()
{
    // A Cancel on the unsaved-changes question keeps the entry on screen.
    if (!core::mayDropChanges(*this))
        return;
    ClearTimeEntry();
    cmbEmployee->setFocus();
}

void frmTimeEntry::btnExit_Click() { close(); }
