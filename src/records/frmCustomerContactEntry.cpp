/*
 * Edits one client contact and its task lines in a two-tab window laid out by hand, with its own
 * load, clear, save and unsaved-changes checks. LoadContact reads the row and its tasks, holding
 * the version at -1 until everything is on screen. SetContractID and New clear to a blank contact
 * of the same contract. Moving the start drags the end along through startMoved, with shownStart_
 * remembering the start last shown. save checks the required fields, the travel number and the
 * contract, then hands the contact, its lines and the deletion queue to one data call;
 * hasUnsavedChanges compares all of them against snapshots.
 */
#include "records/frmCustomerContactEntry.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "data/LookupTypes.h"
#include "data/SharedLookups.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"
#include "records/RecordEditorForm.h"
#include "reports/modReports.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A blank contact starts and ends at 8:00 today, and an invalid stored moment is also shown as
// 8:00.
const QTime kDefaultTime(8, 0);
// The end a changed start proposes.
constexpr int kDefaultLengthSeconds = 15 * 60;

} // namespace

frmCustomerContactEntry::frmCustomerContactEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmCustomerContactEntry");
    setWindowTitle("Client Contact Entry/Edit");
    auto* top = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    top->addWidget(SSTab1);
    auto* contactPage = new QWidget;
    auto* taskPage = new QWidget;
    // Tab 0 holds the contact and tab 1 the tasks; save and saveUnsavedChanges switch tabs by
    // these indexes.
    SSTab1->addTab(contactPage, "Contact Info");
    SSTab1->addTab(taskPage, "Task Info");
    buildContactTab(contactPage);
    buildTaskTab(taskPage);
    // Runs after both tabs are built, because it fills lists on both pages.
    Form_Load();
}

frmCustomerContactEntry::~frmCustomerContactEntry() = default;

void frmCustomerContactEntry::buildContactTab(QWidget* page)
{
    auto* column = new QVBoxLayout(page);

    auto* header = new QFormLayout;
    // Fields keep their size hint, so the identity labels stay at the widths they were given.
    header->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    lblContractID = ui::dataLabel("lblContractID", page, 90);
    header->addRow("Contract ID:", lblContractID);
    lblID = ui::dataLabel("lblID", page, 90);
    header->addRow("Contact ID:", lblID);
    column->addLayout(header);

    auto* fields = new QFormLayout;
    cmbEmployee = ui::pickList("cmbEmployee", 24, page);
    fields->addRow("Employee:", cmbEmployee);
    // Creates one moment's date and time pickers on a single row and assigns them through the
    // pointer references, so each call sets exactly the two members it is passed.
    const auto moment = [&](const char* caption, records::DatePicker*& date, const char* dateName, QTimeEdit*& time,
                            const char* timeName) {
        // A contact is about its start and end: the pickers always hold a day.
        date = new records::DatePicker(page, false);
        date->setObjectName(QString::fromLatin1(dateName));
        date->setMinimumWidth(110);
        time = ui::timePicker(timeName, page);
        auto* row = new QHBoxLayout;
        row->addWidget(date);
        row->addWidget(time);
        row->addStretch(1);
        fields->addRow(caption, row);
    };
    moment("Start:", dtStartDate, "dtStartDate", dtStart, "dtStart");
    moment("End:", dtEndDate, "dtEndDate", dtEnd, "dtEnd");
    // The travel text is parsed again by readNumberText when saving; the display format does not
    // make it a number.
    txtTravel = ui::formatted("txtTravel", "#,##0.00", page);
    txtTravel->setMaximumWidth(110);
    fields->addRow("Travel Time:", txtTravel);
    cmbType = ui::pickList("cmbType", 24, page);
    fields->addRow("Type:", cmbType);
    txtShort = ui::lineEdit("txtShort", 0, page);
    fields->addRow("Short Description:", txtShort);
    txtDesc = ui::memo("txtDesc", page);
    txtDesc->setMinimumHeight(110);
    fields->addRow("Description:", txtDesc);
    txtLocation = ui::lineEdit("txtLocation", 0, page);
    fields->addRow("Location:", txtLocation);
    cmbStatus = ui::pickList("cmbStatus", 10, page);
    cmbStatus->setMaximumWidth(180);
    fields->addRow("Status:", cmbStatus);
    column->addLayout(fields, 1);

    auto* audit = new QFormLayout;
    audit->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    lblEntered = ui::dataLabel("lblEntered", page, 260);
    audit->addRow("Entered:", lblEntered);
    lblEdited = ui::dataLabel("lblEdited", page, 260);
    audit->addRow("Edited:", lblEdited);
    column->addLayout(audit);

    btnPrint = ui::button("btnPrint", "Print", page);
    btnNew = ui::button("btnNew", "New", page);
    btnSave = ui::button("btnSave", "Save", page);
    btnExit = ui::button("btnExit", "Exit", page);
    column->addLayout(ui::buttonRow({btnPrint, btnNew, btnSave, btnExit}));

    connect(btnNew, &QPushButton::clicked, this, &frmCustomerContactEntry::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmCustomerContactEntry::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCustomerContactEntry::btnExit_Click);
    connect(btnPrint, &QPushButton::clicked, this, &frmCustomerContactEntry::btnPrint_Click);
    // Only the start's date and time are connected. A change to the start moves the end, while the
    // end can be edited without touching the start.
    connect(dtStartDate, &QDateEdit::dateChanged, this, &frmCustomerContactEntry::dtStartDate_Change);
    connect(dtStart, &QTimeEdit::timeChanged, this, &frmCustomerContactEntry::dtStart_Change);
}

// --- loading and clearing --------------------------------------------------------------------

void frmCustomerContactEntry::Form_Load()
{
    const QDate today = ferrow::clock().today();
    showTimes(QDateTime(today, kDefaultTime), QDateTime(today, kDefaultTime));
    modMain::FillLookup(cmbType, data::lookupTypeList(data::tables::CustomerContactType));
    // Only active employees are offered; a stored inactive one is added back on load through
    // employees_.
    employees_.fill(cmbEmployee, data::activeEmployees());
    modMain::FillLookup(cmbTask, data::lookupTypeList(data::tables::ContactTaskType));
    {
        // Blocked so that no handler reacts while the category list is filled, and none is
        // preselected.
        const QSignalBlocker block(cmbCategory);
        cmbCategory->addItems(data::taskCategories());
        cmbCategory->setCurrentIndex(-1);
    }
    // Status is matched by its exact text when a contact loads, so these three strings are the
    // only values it can show.
    cmbStatus->addItems({"Closed", "Open", "Void"});
    cmbStatus->setCurrentIndex(-1);
    selectLoggedInUser();
    resetTasks({});
    // The snapshot is taken last, so the defaults just set count as unchanged and a window closed
    // untouched asks nothing.
    markUnchanged();
}

void frmCustomerContactEntry::selectLoggedInUser()
{
    // By the user's employee ID: two employees may share a name.
    const QSignalBlocker block(cmbEmployee);
    modMain::SelectLookupID(cmbEmployee, modMain::UserID);
}

void frmCustomerContactEntry::showTimes(const QDateTime& start, const QDateTime& end)
{
    // Set as a whole: the start's change handlers would move the end meanwhile.
    const QSignalBlocker b1(dtStartDate), b2(dtStart), b3(dtEndDate), b4(dtEnd);
    dtStartDate->setDateOrNull(start.date());
    dtEndDate->setDateOrNull(end.date());
    // The pickers show minutes; a stored moment's seconds stay in the stored contact.
    dtStart->setTime(start.isValid() ? QTime(start.time().hour(), start.time().minute()) : kDefaultTime);
    dtEnd->setTime(end.isValid() ? QTime(end.time().hour(), end.time().minute()) : kDefaultTime);
    // Taken while the signals are still blocked, so startMoved later measures a shift from the
    // start actually shown.
    shownStart_ = moment(dtStartDate, dtStart);
}

void frmCustomerContactEntry::showIdentity()
{
    // An ID of 0 or less shows an empty label rather than "0".
    lblContractID->setText(stored_.contractID > 0 ? QString::number(stored_.contractID) : QString());
    lblID->setText(stored_.id > 0 ? QString::number(stored_.id) : QString());
}

void frmCustomerContactEntry::ClearContactFields()
{
    data::ContractRecord blank;
    blank.contractID = stored_.contractID;
    // Only the contract survives; the ID, values and audit of the previous record are gone.
    stored_ = blank;
    showIdentity();
    // Drops an inactive employee entry left by the last load before the choice is cleared.
    employees_.reset(cmbEmployee);
    cmbEmployee->setCurrentIndex(-1);
    const QDate today = ferrow::clock().today();
    showTimes(QDateTime(today, kDefaultTime), QDateTime(today, kDefaultTime));
    txtTravel->setText("0.00");
    cmbType->setCurrentIndex(-1);
    txtLocation->clear();
    txtShort->clear();
    txtDesc->clear();
    cmbStatus->setCurrentIndex(-1);
    lblEntered->clear();
    lblEdited->clear();
    // Empties the task lines as well, so New never carries lines over to a blank contact.
    resetTasks({});
    markUnchanged();
}

void frmCustomerContactEntry::SetContractID(qint64 contractID)
{
    if (!core::mayDropChanges(*this))
        return;
    // A negative contract becomes 0, which save later refuses with the "No Contract" message.
    stored_.contractID = std::max<qint64>(contractID, 0);
    ClearContactFields();
    // Runs after the clear, which leaves the employee empty, so it is preselected here, unlike
    // after New.
    selectLoggedInUser();
    // The snapshot is taken again because the employee changed after ClearContactFields took its
    // own snapshot; otherwise the preselected user would count as an unsaved change.
    markUnchanged();
}

void frmCustomerContactEntry::LoadContact(qint64 id)
{
    // An ID of 0 or less returns before any question, leaving the shown contact untouched.
    if (id <= 0 || !core::mayDropChanges(*this))
        return;
    // Until the whole contact with its lines is on screen no save may write over it.
    stored_.version = -1;
    const std::optional<data::ContractRecord> record = data::readRecord(data::kContactTable, id);
    // The row is missing: the editor is cleared, and it keeps its contract because stored_ still
    // holds it.
    if (!record) {
        ClearContactFields();
        return;
    }
    stored_ = *record;
    // The version is set to -1 again because the copy on the line above brought the stored version
    // with it.
    stored_.version = -1;
    const QVariantMap& v = record->values;
    showIdentity();
    employees_.reset(cmbEmployee);
    const qint64 employeeID = v.value("EmployeeID").toLongLong();
    {
        const QSignalBlocker block(cmbEmployee);
        // Clearing first means an employee ID of 0, or one with no name any more, shows no choice
        // instead of the previous one.
        cmbEmployee->setCurrentIndex(-1);
        if (employeeID > 0 && !modMain::SelectLookupID(cmbEmployee, employeeID))
            employees_.select(cmbEmployee, employeeID, data::employeeName(employeeID));
    }
    showTimes(v.value("StartTime").toDateTime(), v.value("EndTime").toDateTime());
    const QVariant travel = v.value("TravelTime");
    // A NULL travel time shows empty. Otherwise up to 15 significant digits are shown, so 1.5
    // reads "1.5", not "1.50".
    txtTravel->setText(travel.isNull() ? QString() : QString::number(travel.toDouble(), 'g', 15));
    if (!modMain::SelectLookupID(cmbType, v.value("ContactTypeID").toLongLong()))
        cmbType->setCurrentIndex(-1);
    txtShort->setText(v.value("ShortDescription").toString());
    txtDesc->setPlainText(v.value("Description").toString());
    txtLocation->setText(v.value("Location").toString());
    // findText gives -1 for a status not among the three, which leaves no status chosen.
    cmbStatus->setCurrentIndex(cmbStatus->findText(v.value("Status").toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    lblEntered->setText(ui::auditText(record->enteredBy, record->enteredDate));
    lblEdited->setText(ui::auditText(record->editedBy, record->editedDate));
    resetTasks(data::loadContactTasks(record->id));
    // Restored only once the tasks are shown, so the version becomes valid again only with the
    // whole contact on screen.
    stored_.version = record->version;
    markUnchanged();
}

// --- start and end ---------------------------------------------------------------------------

void frmCustomerContactEntry::dtStartDate_Change() { startMoved(false); }

void frmCustomerContactEntry::dtStart_Change() { startMoved(true); }

void frmCustomerContactEntry::startMoved(bool timeChanged)
{
    const QDateTime start = moment(dtStartDate, dtStart);
    const QDateTime end = moment(dtEndDate, dtEnd);
    QDateTime newEnd;
    // The end is proposed as the start plus 15 minutes when there is no earlier start or no end,
    // or when the time moved and the end was not after the old start. Otherwise the end shifts by
    // the same amount: with 9:00 to 10:00, a start moved to 11:00 gives an end of 12:00, and a day
    // later moves the end a day too.
    if (!shownStart_.isValid() || !end.isValid() || (timeChanged && end <= shownStart_))
        newEnd = start.addSecs(kDefaultLengthSeconds);
    else
        newEnd = end.addSecs(shownStart_.secsTo(start));   // the same length, across days too
    shownStart_ = start;
    // An invalid result, as from a start without a day, leaves the end as shown; shownStart_ is
    // still updated above.
    if (!newEnd.isValid())
        return;
    const QSignalBlocker b1(dtEndDate), b2(dtEnd);
    dtEnd->setTime(newEnd.time());
    dtEndDate->setDate(newEnd.date());
}

QDateTime frmCustomerContactEntry::moment(const records::DatePicker* date, const QTimeEdit* time)
{
    // Wall-clock arithmetic: a contact over a change of summer time keeps its length as shown.
    const QDate day = date->dateOrNull();
    // Seconds are dropped and a missing day gives an invalid moment. The UTC spec is used here
    // only for the arithmetic in startMoved.
    return day.isValid() ? QDateTime(day, QTime(time->time().hour(), time->time().minute()), Qt::UTC) : QDateTime();
}

QDateTime frmCustomerContactEntry::composedTime(const records::DatePicker* date, const QTimeEdit* time,
                                                const QDateTime& stored) const
{
    const QDate day = date->dateOrNull();
    if (!day.isValid())
        return QDateTime();
    const QDateTime shown(day, QTime(time->time().hour(), time->time().minute()));
    // When the day, hour and minute match the stored moment, the stored value is returned with its
    // seconds. A stored 9:30:45 shown as 9:30 is written back as 9:30:45, while 9:31 becomes
    // 9:31:00.
    if (stored.isValid() && stored.date() == day && stored.time().hour() == shown.time().hour() &&
        stored.time().minute() == shown.time().minute())
        return stored;
    return shown;
}

// --- commands ----------------------------------------------------------------------------------

void frmCustomerContactEntry::btnNew_Click()
{
    if (!core::mayDropChanges(*this))
        return;
    ClearContactFields();
    // The employee is left empty by the clear, so the cursor goes where the first required choice
    // is missing.
    cmbEmployee->setFocus();
}

void frmCustomerContactEntry::btnSave_Click() { save(); }

bool frmCustomerContactEntry::save()
{
    // The first missing field is named and gets the cursor; what was typed stays.
    QWidget* missing = nullptr;
    // Checked in this order, and only the first empty one is reported.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbEmployee, cmbType, txtShort, cmbStatus}) {
        const auto* combo = qobject_cast<const QComboBox*>(w);
        // txtShort is the only entry here that is not a combo box; a combo with no choice has
        // empty current text.
        if ((combo ? combo->currentText() : txtShort->text()).isEmpty()) {
            missing = w;
            break;
        }
    }
    if (missing) {
        ferrow::msgBox("You must enter an employee, type, short description and status before saving.",
                       ferrow::vbOKOnly, "Required Information");
        // The task tab may be the one showing, so tab 0 is brought forward before the missing
        // field takes the focus.
        SSTab1->setCurrentIndex(0);
        missing->setFocus();
        return false;
    }
    // An empty travel time is none; text that is no number is refused rather than saved as 0.
    double travel = 0;
    // Blank or whitespace-only travel passes this check and is saved as 0 by shownContact.
    if (!txtTravel->text().trimmed().isEmpty() && !readNumberText(txtTravel->text(), &travel)) {
        ferrow::msgBox("Travel Time must be numeric.", ferrow::vbOKOnly, "Required Information");
        SSTab1->setCurrentIndex(0);
        txtTravel->setFocus();
        return false;
    }
    // The contract is checked after the fields, so a contactless window still reports a missing
    // field first.
    if (stored_.contractID <= 0) {
        ferrow::msgBox("This contact belongs to no service contract, so it cannot be saved. Open it from a "
                       "contract in Service Contract Entry/Edit.",
                       ferrow::vbOKOnly, "No Contract", ferrow::vbExclamation);
        return false;
    }
    data::ContractRecord contact = shownContact();
    data::ContactSaveResult result;
    try {
        // The wait cursor lasts only for this block and ends whether the call returns or throws.
        ferrow::WaitCursor wait;
        result = data::saveContact(contact, lines_, lstDelete, modMain::UserName, ferrow::clock().now());
    } catch (const db::DbError& e) {
        // Nothing was written: the contact, its lines and the queue stay on screen as they were.
        core::reportDbError(e, "The contact could not be saved; nothing was written.", core::BusyWith::Record);
        return false;
    }
    // Any outcome other than Saved is reported and leaves the screen and the snapshots as they
    // were.
    if (result.outcome != db::SaveOutcome::Saved) {
        ui::showNotSaved(result.outcome);
        return false;
    }
    // The line the task editor holds keeps its place, and with it the ID it has now, so Update
    // after the save does not add it again.
    for (int i = 0; i < result.lineIDs.size() && i < lines_.size(); ++i) {
        lines_[i].id = result.lineIDs.at(i);
        showLine(i);
    }
    stored_ = contact;
    // Both snapshots now hold what was handed to the save, so hasUnsavedChanges compares against
    // it.
    storedLines_ = lines_;
    showIdentity();
    lblEntered->setText(ui::auditText(contact.enteredBy, contact.enteredDate));
    lblEdited->setText(ui::auditText(contact.editedBy, contact.editedDate));
    lstDelete.clear();
    markUnchanged();
    QString saved = unsavedChangesName();   // as its users know it
    // Capitalises the name used in the question, so "contact of ..." is shown as "Contact of ...
    // saved.".
    saved[0] = saved.at(0).toUpper();
    core::showStatus(saved + QStringLiteral(" saved."));
    // This message follows a save that already succeeded, and the method still returns true.
    if (!result.billedKept.isEmpty())
        ferrow::msgBox("This Task has been Billed. It cannot be deleted.", ferrow::vbOKOnly, "Cannot Delete");
    return true;
}

// --- unsaved changes ---------------------------------------------------------------------------

QVariantList frmCustomerContactEntry::contactControls() const
{
    // No choice yields a null value, so "none" never equals an item's data.
    const auto chosen = [](const QComboBox* c) { return c->currentIndex() < 0 ? QVariant() : c->currentData(); };
    // Travel is compared as text, so changing "1.5" to "1.50" counts as a change.
    return {chosen(cmbEmployee), dtStartDate->dateOrNull(), dtStart->time(), dtEndDate->dateOrNull(), dtEnd->time(),
            txtTravel->text(), chosen(cmbType), txtShort->text(), txtDesc->toPlainText(), txtLocation->text(),
            cmbStatus->currentText()};
}

// Only the contact controls are snapshotted here; the lines' snapshot is storedLines_, set by
// save.
void frmCustomerContactEntry::markUnchanged() { shownAsStored_ = contactControls(); }

bool frmCustomerContactEntry::hasUnsavedChanges() const
{
    // Any one of the four counts as an unsaved change: the contact's controls, the lines, the
    // deletion queue, or edits still in the task editor.
    return contactControls() != shownAsStored_ || lines_ != storedLines_ || !lstDelete.isEmpty() ||
           taskEditorControls() != taskEditorAsShown_;
}

bool frmCustomerContactEntry::saveUnsavedChanges()
{
    // Edits still in the task editor are taken into the lines first; if that fails, nothing is
    // saved and the question's save reports failure.
    if (taskEditorControls() != taskEditorAsShown_) {
        SSTab1->setCurrentIndex(1);
        if (!takeTaskLine())
            return false;
    }
    return save();
}

QString frmCustomerContactEntry::unsavedChangesName() const
{
    const QString noun = records::recordNoun(data::RecordKind::Contact).toLower();
    // A contact not yet saved is named as new, whatever its fields hold.
    if (stored_.id <= 0)
        return QStringLiteral("the new %1").arg(noun);
    // By its day, as the contract's list of contacts shows it.
    const QDate day = db::toDate(stored_.values.value(QStringLiteral("StartTime")));
    // Without a start day the ID names it instead, for example the noun followed by 42.
    return day.isValid() ? QStringLiteral("%1 of %2").arg(noun, db::formatDate(day))
                         : QStringLiteral("%1 %2").arg(noun).arg(stored_.id);
}

data::ContractRecord frmCustomerContactEntry::shownContact() const
{
    // Starting from stored_ keeps the ID, contract, version and audit; only the values are
    // replaced.
    data::ContractRecord contact = stored_;
    const QVariantMap& stored = stored_.values;
    double travel = 0;
    // Text that fails to parse becomes 0 here; save has already refused such text before building
    // the record.
    if (!readNumberText(txtTravel->text(), &travel))
        travel = 0;
    // A combo box with no choice gives a null currentData, so EmployeeID and ContactTypeID are
    // then NULL.
    contact.values = {{"EmployeeID", cmbEmployee->currentData()},
                      {"StartTime", composedTime(dtStartDate, dtStart, stored.value("StartTime").toDateTime())},
                      {"EndTime", composedTime(dtEndDate, dtEnd, stored.value("EndTime").toDateTime())},
                      {"TravelTime", travel},
                      {"ContactTypeID", cmbType->currentData()},
                      {"ShortDescription", txtShort->text()},
                      {"Description", txtDesc->toPlainText()},
                      {"Location", txtLocation->text()},
                      {"Status", cmbStatus->currentText()}};
    return contact;
}

// Closing goes through closeEvent, so Exit asks about unsaved changes too.
void frmCustomerContactEntry::btnExit_Click() { close(); }

void frmCustomerContactEntry::btnPrint_Click()
{
    // Printing goes by the stored ID, so a contact never saved has nothing to print.
    if (stored_.id <= 0) {
        ferrow::msgBox("You must save the Contact before printing.", ferrow::vbOKOnly, "Cannot Print");
        return;
    }
    modReports::PrintContactDetailReport(stored_.id, true);
}

// --- window ----------------------------------------------------------------------------------

void frmCustomerContactEntry::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window is placed only on its first show; later shows keep wherever the user moved it.
    if (placed_)
        return;
    placed_ = true;
    forms::placeAt(this, QPoint(0, 0));
}

void frmCustomerContactEntry::closeEvent(QCloseEvent* e)
{
    if (!core::mayDropChanges(*this)) {
        // Ignoring the event keeps the window open when the question is cancelled or its save
        // fails.
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}


