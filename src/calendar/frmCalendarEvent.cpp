/*
 * Builds the calendar event editor window and keeps its pickers and description in step with one
 * event. The constructor lays out the widgets, connects the buttons and the two start pickers,
 * then clears to a new event. event_ holds the event as read or last saved, unchanged_ the shown
 * values at the last load, clear or save, and start_ the start before the latest picker change,
 * which startMoved uses to carry the end along. Clearing, New, Delete of an unsaved event and
 * loading first pass through core::mayDropChanges, and save writes shownEvent() and takes back its
 * ID and audit values.
 */
#include "calendar/frmCalendarEvent.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "db/Values.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// A new event starts and ends at this time, so its length is zero and the first start move gives
// it the default length.
const QTime kDefaultTime(8, 0);
// 900 seconds, used by followingEnd when the event has no positive length.
constexpr qint64 kDefaultLengthSeconds = 15 * 60;

// Whole minutes: the pickers show no seconds, so none are kept.
QTime minutes(const QTime& t) { return QTime(t.hour(), t.minute()); }

} // namespace

frmCalendarEvent::frmCalendarEvent(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmCalendarEvent");
    setWindowTitle("Calendar Event Entry/Edit");

    lblID = ui::plainLabel("lblID", this);
    dtStartDate = ui::datePicker("dtStartDate", this, "MM/dd/yyyy");
    dtStart = ui::timePicker("dtStart", this);
    dtEndDate = ui::datePicker("dtEndDate", this, "MM/dd/yyyy");
    dtEnd = ui::timePicker("dtEnd", this);
    txtDesc = new QPlainTextEdit(this);
    txtDesc->setObjectName("txtDesc");
    txtDesc->setTabChangesFocus(true);
    lblEntered = ui::plainLabel("lblEntered", this);
    lblEdited = ui::plainLabel("lblEdited", this);
    btnSave = ui::button("btnSave", "Save", this);
    btnNew = ui::button("btnNew", "New", this);
    btnDelete = ui::button("btnDelete", "Delete", this);
    btnExit = ui::button("btnExit", "Exit", this);

    auto* grid = new QGridLayout;
    grid->addWidget(ui::label("Label1", "ID:", this), 0, 0);
    grid->addWidget(lblID, 0, 1, 1, 2);
    grid->addWidget(ui::label("Label2", "Start:", this), 1, 0);
    grid->addWidget(dtStartDate, 1, 1);
    grid->addWidget(dtStart, 1, 2);
    grid->addWidget(ui::label("Label3", "End:", this), 2, 0);
    grid->addWidget(dtEndDate, 2, 1);
    grid->addWidget(dtEnd, 2, 2);
    grid->addWidget(ui::label("Label4", "Description:", this), 3, 0, Qt::AlignTop);
    grid->addWidget(txtDesc, 3, 1, 1, 3);
    grid->addWidget(ui::label("Label5", "Entered:", this), 4, 0);
    grid->addWidget(lblEntered, 4, 1, 1, 3);
    grid->addWidget(ui::label("Label6", "Edited:", this), 5, 0);
    grid->addWidget(lblEdited, 5, 1, 1, 3);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnSave, btnNew, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &frmCalendarEvent::btnSave_Click);
    connect(btnNew, &QPushButton::clicked, this, &frmCalendarEvent::btnNew_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmCalendarEvent::btnDelete_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmCalendarEvent::btnExit_Click);
    // Only the start pickers are connected, both to startMoved; changing the end pickers by hand
    // moves nothing.
    connect(dtStart, &QTimeEdit::timeChanged, this, &frmCalendarEvent::dtStart_Change);
    connect(dtStartDate, &QDateEdit::dateChanged, this, &frmCalendarEvent::dtStartDate_Change);

    // Form_Load: a new event, today at 08:00.
    resize(520, 300);
    // ClearForm sets start_ and the unchanged_ snapshot, so it must run after every widget above
    // exists.
    ClearForm();
}

QDateTime frmCalendarEvent::followingEnd(const QDateTime& from, const QDateTime& to, const QDateTime& end)
{
    // Example: from 09:00, end 10:30 gives 5400 seconds; a move to 11:00 puts the end at 12:30. An
    // end equal to or before `from` gives 0 or less, so the end becomes `to` plus 15 minutes.
    const qint64 length = from.secsTo(end);
    return to.addSecs(length > 0 ? length : kDefaultLengthSeconds);
}

void frmCalendarEvent::dtStart_Change() { startMoved(); }

void frmCalendarEvent::dtStartDate_Change() { startMoved(); }

void frmCalendarEvent::startMoved()
{
    // start_ still holds the old start here and is overwritten only after followingEnd has used
    // it.
    const QDateTime start(dtStartDate->date(), minutes(dtStart->time()));
    const QDateTime end = followingEnd(start_, start, QDateTime(dtEndDate->date(), minutes(dtEnd->time())));
    start_ = start;
    // The end pickers have no handlers of their own: setting them moves nothing else.
    dtEndDate->setDate(end.date());
    dtEnd->setTime(end.time());
}

void frmCalendarEvent::ClearForm()
{
    event_ = data::CalendarEvent();
    lblID->clear();
    const QDate today = ferrow::clock().today();
    dtStartDate->setDate(today);
    dtStart->setTime(kDefaultTime);
    dtEndDate->setDate(today);
    dtEnd->setTime(kDefaultTime);
    // The date and time setters above already fire startMoved and move the end; the end setters
    // run after them and start_ is set last, so the result does not depend on what those calls
    // did.
    start_ = QDateTime(today, kDefaultTime);
    txtDesc->clear();
    lblEntered->clear();
    lblEdited->clear();
    markUnchanged();
}

void frmCalendarEvent::LoadEvent(qint64 id)
{
    // An ID of 0 returns without asking about unsaved changes; a Cancel in that prompt leaves the
    // shown event untouched.
    if (id == 0 || !core::mayDropChanges(*this))
        return;
    const std::optional<data::CalendarEvent> e = data::readCalendarEvent(id);
    if (!e) {
        // The user has already agreed to drop changes above, so clearing here asks nothing more.
        ClearForm();
        return;
    }
    event_ = *e;
    lblID->setText(QString::number(e->id));
    dtStartDate->setDate(e->start.date());
    dtStart->setTime(minutes(e->start.time()));
    dtEndDate->setDate(e->end.date());
    dtEnd->setTime(minutes(e->end.time()));
    // Set after all pickers, since the start setters above run startMoved against the previous
    // start_.
    start_ = QDateTime(e->start.date(), minutes(e->start.time()));
    txtDesc->setPlainText(e->description);
    showAudit();
    markUnchanged();
}

void frmCalendarEvent::showAudit()
{
    lblEntered->setText(ui::auditText(event_.enteredBy, event_.enteredDate));
    lblEdited->setText(ui::auditText(event_.editedBy, event_.editedDate));
}

// Changes are found by comparing the shown values with this snapshot, so an edit typed and then
// undone counts as no change.
void frmCalendarEvent::markUnchanged() { unchanged_ = shownEvent(); }

bool frmCalendarEvent::hasUnsavedChanges() const { return shownEvent() != unchanged_; }

QString frmCalendarEvent::unsavedChangesName() const
{
    // Saved events are named by ID in the unsaved-changes prompt; new ones (ID 0) get a generic
    // name.
    return event_.id > 0 ? QStringLiteral("calendar event %1").arg(event_.id) : QStringLiteral("the new calendar event");
}

void frmCalendarEvent::closeEvent(QCloseEvent* e)
{
    // The base handler runs only when mayClose allows the close.
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

data::CalendarEvent frmCalendarEvent::shownEvent() const
{
    data::CalendarEvent e = event_;
    // Seconds are dropped on both sides of the comparison, so a stored time with seconds does not
    // read as a change.
    e.start = QDateTime(dtStartDate->date(), minutes(dtStart->time()));
    e.end = QDateTime(dtEndDate->date(), minutes(dtEnd->time()));
    e.description = txtDesc->toPlainText();
    return e;
}

void frmCalendarEvent::btnSave_Click() { save(); }

bool frmCalendarEvent::save()
{
    // Only an empty description blocks saving; text of spaces alone passes this check.
    if (txtDesc->toPlainText().isEmpty()) {
        ferrow::msgBox("You must enter a Description before saving.", ferrow::vbOKOnly, "Required Information");
        txtDesc->setFocus();
        return false;
    }
    data::CalendarEvent e = shownEvent();
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    try {
        // The wait cursor lives only inside the try block, so it is gone before any error message
        // appears.
        ferrow::WaitCursor wait;
        outcome = data::writeCalendarEvent(e, modMain::UserName, ferrow::clock().now());
    } catch (const db::DbError& error) {
        // A lock held past the wait, a full disk, a database out of reach: the event stays on
        // screen to be saved once that has passed.
        if (!error.planned())
            throw;
        core::reportDbError(error, QString(), core::BusyWith::Record);
        return false;
    }
    // Any outcome other than Saved leaves event_ and the snapshot as they were, so the changes
    // still count as unsaved.
    if (outcome != db::SaveOutcome::Saved) {
        ui::showNotSaved(outcome);
        return false;
    }
    // The event carries what was written: its ID and audit values.
    event_ = e;
    lblID->setText(QString::number(e.id));
    showAudit();
    markUnchanged();
    core::showStatus(QStringLiteral("Calendar event %1 saved.").arg(e.id));
    return true;
}

void frmCalendarEvent::btnDelete_Click()
{
    if (event_.id == 0) {
        // Nothing stored to delete: as "New", the typed event is asked about first.
        if (core::mayDropChanges(*this))
            ClearForm();
        return;
    }
    // The right is asked first, so a user without it is not asked to confirm a deletion that
    // cannot happen; a refusal or "No" leaves the event on screen as it was.
    if (!modMain::HasPermission(perm::DeleteCalendarEvent)) {
        ferrow::msgBox("You do not have permission to delete this record.", ferrow::vbOKOnly, "Invalid Permission",
                       ferrow::vbExclamation);
        return;
    }
    if (ferrow::msgBox("Are you sure you want to permanently delete the selected Event?", ferrow::vbYesNo,
                       "Delete Confirmation") != ferrow::vbYes)
        return;
    // The ID is copied because ClearForm resets event_ to ID 0 before the status text is built.
    const qint64 id = event_.id;
    const bool deleted = data::deleteCalendarEvent(id);
    // The editor is cleared whether or not a row was deleted; only the status message depends on
    // the result.
    ClearForm();
    if (deleted)
        core::showStatus(QStringLiteral("Calendar event %1 deleted.").arg(id));
}

void frmCalendarEvent::btnNew_Click()
{
    if (!core::mayDropChanges(*this))
        return;
    ClearForm();
    dtStart->setFocus();
}

void frmCalendarEvent::btnExit_Click() { close(); }

void frmCalendarEvent::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window is placed only on its first show; later shows keep wherever the user moved it.
    if (placed_)
        return;
    placed_ = true;
    forms::placeAt(this, QPoint(0, 0));
}


