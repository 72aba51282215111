// The employee editor's two lists of the employee shown: work notes (on "Payroll Info", so only
// users who may see payroll reach them) and tasks. Each page is an editor above a grid; choosing
// a grid row puts it in the editor, "Save" adds or changes, "Delete" removes, and both start
// the page afresh.
#include "staff/frmEmployeeEntry.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "data/EmployeeNotes.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using ferrow::FlexGrid;

namespace {

// Column order of the note grid, used both by noteCell and by the hide, type and size calls;
// LoadWorkNoteGrid hides ID and Type, so a note's rating shows only as its row colour.
enum { NoteColID, NoteColDate, NoteColType, NoteColNote, NoteColCount };
// Column order of the task grid; ID and the response stay hidden, and the response shows only in
// the editor once a row is chosen.
enum { TaskColID, TaskColEntered, TaskColDue, TaskColPriority, TaskColStatus, TaskColTask, TaskColResponse,
       TaskColCount };

// Shared by "Bad" work notes and overdue tasks, so both read as the same warning colour.
const QColor kLightRed(255, 192, 192);

// The rating shows only as the row's colour.
QColor noteColour(const QString& type)
{
    // The match is exact and case-sensitive; any other type, empty included, falls through to an
    // invalid QColor, which LoadWorkNoteGrid skips so the row keeps its default background.
    if (type == QLatin1String("Good"))
        return QColor(192, 255, 192);
    if (type == QLatin1String("Ok"))
        return QColor(255, 255, 128);
    if (type == QLatin1String("Bad"))
        return kLightRed;
    return QColor();
}

// A grid of one header row, its columns aligned alike in the header and the cells.
void startGrid(FlexGrid* g, const QStringList& header, int leftAligned)
{
    // Dropping every row first makes each call start an empty grid, which is why ClearWorkNote and
    // ClearTask call this to empty their grids.
    g->setRows(0);
    g->setCols(header.size());
    g->setFixedRows(1);
    // The tab-joined captions fill the single fixed row, so data rows start at grid row 1.
    g->addItem(header.join('\t'));
    for (int c = 0; c < header.size(); ++c) {
        // For the note grid leftAligned is NoteColNote (3): columns 0 to 2 are centred and the
        // free text of column 3 reads from the left.
        const Qt::Alignment a = c == leftAligned ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        g->setColAlignment(c, a);
        g->setFixedAlignment(c, a);
    }
}

// A row stored without a date shows today in the picker, as a new one does.
QDate shownDate(const QDate& d) { return d.isValid() ? d : ferrow::clock().today(); }

// Gives GridRows::show the text of one cell; a column outside the enum yields an empty cell.
QString noteCell(const data::WorkNote& n, int col)
{
    switch (col) {
    case NoteColID:
        return QString::number(n.id);
    case NoteColDate:
        return db::formatDate(n.noteDate);
    case NoteColType:
        return n.noteType;
    case NoteColNote:
        return n.note;
    default:
        return QString();
    }
}

QString taskCell(const data::EmployeeTask& t, int col)
{
    switch (col) {
    case TaskColID:
        return QString::number(t.id);
    case TaskColEntered:
        // The entered stamp is a date-time, shown as its date alone in MM/dd/yyyy; an invalid
        // stamp leaves the cell empty rather than printing a null date.
        return t.enteredDate.isValid() ? t.enteredDate.date().toString("MM/dd/yyyy") : QString("");
    case TaskColDue:
        return db::formatDate(t.taskDue);
    case TaskColPriority:
        return t.priority;
    case TaskColStatus:
        return t.status;
    case TaskColTask:
        return t.task;
    case TaskColResponse:
        return t.taskResponse;
    default:
        return QString();
    }
}

// Shows the message only when something is missing, and hands back the flag so a caller can return
// at once.
bool requiredFields(bool filled, const char* message)
{
    if (!filled)
        ferrow::msgBox(QString::fromLatin1(message), ferrow::vbOKOnly, "Required Fields");
    return filled;
}

} // namespace

// --- the pages ---------------------------------------------------------------------------------

QWidget* frmEmployeeEntry::buildWorkNotePage()
{
    auto* page = new QWidget;
    dtWorkNoteDate = ui::datePicker("dtWorkNoteDate");
    cmbWorkNoteType = ui::dropDown("cmbWorkNoteType");
    cmbWorkNoteType->addItems(data::workNoteTypes());
    // No type is chosen at first; saveWorkNote refuses while the index is -1.
    cmbWorkNoteType->setCurrentIndex(-1);
    cmbWorkNoteType->setMinimumWidth(ui::twips(1400));
    btnSaveWorkNote = ui::button("btnSaveWorkNote", "Save");
    btnDeleteWorkNote = ui::button("btnDeleteWorkNote", "Delete");
    txtWorkNote = ui::memo("txtWorkNote");
    txtWorkNote->setMaximumHeight(ui::twips(1200));
    vsfgWorkNote = ui::named(new FlexGrid, "vsfgWorkNote");
    // Binding the list to the grid lets show() fill the rows and at() map a grid row back to its
    // note.
    notes_.setGrid(vsfgWorkNote);
    vsfgWorkNote->setExtendLastCol(true);
    // Holds note_.id for the row in the editor; vsfgWorkNote_RowColChange sets it and
    // ClearWorkNote empties it.
    txtWorkNoteID = ui::hiddenBox("txtWorkNoteID");

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel("Date"));
    line->addWidget(dtWorkNoteDate);
    line->addWidget(new QLabel("Type"));
    line->addWidget(cmbWorkNoteType);
    line->addStretch(1);
    line->addWidget(btnSaveWorkNote);
    line->addWidget(btnDeleteWorkNote);
    auto* note = new QHBoxLayout;
    auto* caption = new QLabel("Note");
    note->addWidget(caption, 0, Qt::AlignTop);
    note->addWidget(txtWorkNote, 1);
    auto* v = new QVBoxLayout(page);
    v->addLayout(line);
    v->addLayout(note);
    v->addWidget(vsfgWorkNote, 1);
    v->addWidget(txtWorkNoteID);

    ui::tabOrder({dtWorkNoteDate, cmbWorkNoteType, btnSaveWorkNote, btnDeleteWorkNote, txtWorkNote, vsfgWorkNote});
    connect(btnSaveWorkNote, &QPushButton::clicked, this, &frmEmployeeEntry::btnSaveWorkNote_Click);
    connect(btnDeleteWorkNote, &QPushButton::clicked, this, &frmEmployeeEntry::btnDeleteWorkNote_Click);
    // When another row is chosen, noteChanges_ is asked about the note in the editor first (keyed
    // by note_.id); then vsfgWorkNote_RowColChange loads the chosen row.
    ui::connectGridPicker(vsfgWorkNote, this, noteChanges_, [this] { return note_.id; },
                          [this] { vsfgWorkNote_RowColChange(); });
    // Filled now for whatever employee the picker names; with none only the header shows.
    LoadWorkNoteGrid();
    return page;
}

QWidget* frmEmployeeEntry::buildTaskPage()
{
    auto* page = new QWidget;
    dtTaskDueDate = ui::datePicker("dtTaskDueDate");
    cmbTaskPriority = ui::dropDown("cmbTaskPriority");
    cmbTaskPriority->addItems(data::taskPriorities());
    cmbTaskPriority->setCurrentIndex(-1);
    cmbTaskStatus = ui::dropDown("cmbTaskStatus");
    cmbTaskStatus->addItems(data::taskStatuses());
    cmbTaskStatus->setCurrentIndex(-1);
    for (QComboBox* c : {cmbTaskPriority, cmbTaskStatus})
        c->setMinimumWidth(ui::twips(1600));
    txtTask = ui::memo("txtTask");
    txtTaskResponse = ui::memo("txtTaskResponse");
    // The response is shown only: shownTask never reads it back, so a save carries
    // task_.taskResponse as loaded.
    txtTaskResponse->setReadOnly(true);
    btnSaveTask = ui::button("btnSaveTask", "Save");
    btnDeleteTask = ui::button("btnDeleteTask", "Delete");
    vsfgTask = ui::named(new FlexGrid, "vsfgTask");
    tasks_.setGrid(vsfgTask);
    vsfgTask->setExtendLastCol(true);
    txtTaskID = ui::hiddenBox("txtTaskID");

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel("Due"));
    line->addWidget(dtTaskDueDate);
    line->addWidget(new QLabel("Priority"));
    line->addWidget(cmbTaskPriority);
    line->addWidget(new QLabel("Status"));
    line->addWidget(cmbTaskStatus);
    line->addStretch(1);
    auto* texts = new QGridLayout;
    texts->addWidget(new QLabel("Task"), 0, 0, Qt::AlignTop);
    texts->addWidget(txtTask, 0, 1);
    texts->addWidget(new QLabel("Notes"), 1, 0, Qt::AlignTop);
    texts->addWidget(txtTaskResponse, 1, 1);
    for (QPlainTextEdit* e : {txtTask, txtTaskResponse})
        e->setMaximumHeight(ui::twips(1200));
    auto* v = new QVBoxLayout(page);
    v->addLayout(line);
    v->addLayout(texts);
    v->addLayout(ui::buttonRow({btnSaveTask, btnDeleteTask}));
    v->addWidget(vsfgTask, 1);
    v->addWidget(txtTaskID);

    ui::tabOrder({dtTaskDueDate, cmbTaskPriority, cmbTaskStatus, txtTask, txtTaskResponse, btnSaveTask, btnDeleteTask,
                  vsfgTask});
    connect(btnSaveTask, &QPushButton::clicked, this, &frmEmployeeEntry::btnSaveTask_Click);
    connect(btnDeleteTask, &QPushButton::clicked, this, &frmEmployeeEntry::btnDeleteTask_Click);
    ui::connectGridPicker(vsfgTask, this, taskChanges_, [this] { return task_.id; },
                          [this] { vsfgTask_RowColChange(); });
    LoadTaskGrid();
    return page;
}

// --- work notes ----------------------------------------------------------------------------------

void frmEmployeeEntry::LoadWorkNoteGrid()
{
    FlexGrid* g = vsfgWorkNote;
    startGrid(g, {"ID", "Date", "Type", "Note"}, NoteColNote);
    // The old list goes first so at() never hands out a note of the employee shown before.
    notes_.clear();
    // An ID of 0 (no employee picked) leaves just the header row.
    if (const qint64 employee = pickedEmployeeID()) {
        notes_.show(data::workNotes(employee), &noteCell, [](const data::WorkNote& n) { return n.id; });
        // Row 0 is the header, so colouring starts at 1; at(r) is the note shown in grid row r.
        for (int r = 1; r < g->rows(); ++r) {
            const QColor c = noteColour(notes_.at(r)->noteType);
            if (c.isValid())
                g->setRowBackColor(r, c);
        }
    }
    g->setColHidden(NoteColID, true);
    g->setColHidden(NoteColType, true);
    g->setColDataType(NoteColDate, FlexGrid::TypeDate);
    // Sizes columns 0 to 2 to their contents; the note column is left to take the rest of the
    // width.
    g->autoSize(NoteColID, NoteColType);
    g->viewport()->update();
}

void frmEmployeeEntry::ClearWorkNote()
{
    // The editor returns to a new note dated today with no type chosen.
    dtWorkNoteDate->setDate(ferrow::clock().today());
    cmbWorkNoteType->setCurrentIndex(-1);
    cmbWorkNoteType->setMinimumWidth(ui::twips(1400));
    txtWorkNote->clear();
    // With id 0 the next save adds a note instead of changing one.
    note_ = data::WorkNote();
    txtWorkNoteID->clear();
    // The grid keeps its header row: an empty list still shows what it lists.
    startGrid(vsfgWorkNote, {"ID", "Date", "Type", "Note"}, NoteColNote);
    // Taken last, so the emptied controls are the baseline and the reset itself counts as no
    // change.
    markNoteUnchanged();
}

void frmEmployeeEntry::markNoteUnchanged() { unchangedNote_ = shownNote(); }

data::WorkNote frmEmployeeEntry::shownNote() const
{
    // Starting from note_ keeps the id and any field without a control; only date, type and text
    // come from the editor.
    data::WorkNote n = note_;
    n.noteDate = dtWorkNoteDate->date();
    n.noteType = ui::chosenText(cmbWorkNoteType);
    n.note = txtWorkNote->toPlainText();
    return n;
}

void frmEmployeeEntry::vsfgWorkNote_RowColChange()
{
    // at() gives null for a row outside the list, such as the header, and the editor is then left
    // as it was.
    const data::WorkNote* n = notes_.at(vsfgWorkNote->row());
    if (!n)
        return;
    note_ = *n;
    txtWorkNoteID->setText(QString::number(n->id));
    // A note stored without a date shows today; the baseline below already holds today, so this
    // alone is no change, but saving the note then writes today's date.
    dtWorkNoteDate->setDate(shownDate(n->noteDate));
    ui::chooseText(cmbWorkNoteType, n->noteType);
    txtWorkNote->setPlainText(n->note);
    // Taken after every control is filled, so the row just loaded counts as unchanged.
    markNoteUnchanged();
}

void frmEmployeeEntry::btnSaveWorkNote_Click() { saveWorkNote(); }

bool frmEmployeeEntry::saveWorkNote()
{
    const qint64 employee = pickedEmployeeID();
    // Text of only spaces passes, since only emptiness is checked; the employee is the one the
    // picker names.
    if (!requiredFields(employee != 0 && cmbWorkNoteType->currentIndex() >= 0 && !txtWorkNote->toPlainText().isEmpty(),
                        "You must select an employee, Note Type, and enter a note before saving."))
        return false;
    // Taken before the save, so the status line still has the date after ClearWorkNote empties the
    // editor.
    const data::WorkNote n = shownNote();
    data::NoteSaveResult saved;
    // Nothing is written on a failure; the note stays as typed.
    if (!core::runGuarded(
            [&] {
                // Each save is stamped with the signed-in user name and the current time.
                saved = data::saveWorkNote(employee, n, modMain::UserName, ferrow::clock().now());
                return true;
            },
            core::BusyWith::Record))
        return false;
    if (saved.outcome != db::SaveOutcome::Saved) {
        // The typing stays; the list shows the note as it is stored now, to be chosen again.
        ui::showNotSaved(saved.outcome);
        LoadWorkNoteGrid();
        return false;
    }
    // Clearing empties the grid and resets note_, then the reload refills the list with the saved
    // note in it.
    ClearWorkNote();
    LoadWorkNoteGrid();
    core::showStatus("Work note of " + db::formatDate(n.noteDate) + " saved.");
    return true;
}

void frmEmployeeEntry::btnDeleteWorkNote_Click()
{
    // A copy, because ClearWorkNote resets note_ and the status line still needs its date.
    const data::WorkNote n = note_;
    // A new note (id 0) is never sent to the database; the editor is cleared either way, and the
    // status line shows only after a delete that succeeded.
    const bool deleted = n.id > 0 && data::deleteWorkNote(pickedEmployeeID(), n.id);
    ClearWorkNote();
    LoadWorkNoteGrid();
    if (deleted)
        core::showStatus("Work note of " + db::formatDate(n.noteDate) + " deleted.");
}

// --- tasks ---------------------------------------------------------------------------------------

void frmEmployeeEntry::LoadTaskGrid()
{
    FlexGrid* g = vsfgTask;
    startGrid(g, {"ID", "Date", "Due", "Priority", "Status", "Task", "Repsonse"}, TaskColTask);
    tasks_.clear();
    if (const qint64 employee = pickedEmployeeID()) {
        // Taken once, so every row is judged overdue against the same day.
        const QDate today = ferrow::clock().today();
        tasks_.show(data::employeeTasks(employee), &taskCell, [](const data::EmployeeTask& t) { return t.id; });
        for (int r = 1; r < g->rows(); ++r)
            if (data::taskOverdue(*tasks_.at(r), today))
                g->setRowBackColor(r, kLightRed);
    }
    g->setColHidden(TaskColID, true);
    g->setColHidden(TaskColResponse, true);
    g->setColDataType(TaskColEntered, FlexGrid::TypeDate);
    g->setColDataType(TaskColDue, FlexGrid::TypeDate);
    // Sizes columns 0 to 4 (ID to Status, TaskColTask - 1); the task text gets the remaining
    // width.
    g->autoSize(TaskColID, TaskColTask - 1);
    g->viewport()->update();
}

void frmEmployeeEntry::ClearTask()
{
    dtTaskDueDate->setDate(ferrow::clock().today());
    cmbTaskPriority->setCurrentIndex(-1);
    cmbTaskStatus->setCurrentIndex(-1);
    for (QComboBox* c : {cmbTaskPriority, cmbTaskStatus})
        c->setMinimumWidth(ui::twips(1600));
    txtTask->clear();
    txtTaskResponse->clear();
    // Id 0 again marks a new task for the next save.
    task_ = data::EmployeeTask();
    txtTaskID->clear();
    startGrid(vsfgTask, {"ID", "Date", "Due", "Priority", "Status", "Task", "Repsonse"}, TaskColTask);
    // As for notes, the baseline is the cleared editor, so clearing leaves nothing unsaved.
    markTaskUnchanged();
}

void frmEmployeeEntry::markTaskUnchanged() { unchangedTask_ = shownTask(); }

data::EmployeeTask frmEmployeeEntry::shownTask() const
{
    // Priority, status, due date and text come from the controls; the id and response stay as in
    // task_.
    data::EmployeeTask t = task_;
    t.taskDue = dtTaskDueDate->date();
    t.priority = ui::chosenText(cmbTaskPriority);
    t.status = ui::chosenText(cmbTaskStatus);
    t.task = txtTask->toPlainText();
    return t;
}

void frmEmployeeEntry::vsfgTask_RowColChange()
{
    const data::EmployeeTask* t = tasks_.at(vsfgTask->row());
    if (!t)
        return;
    task_ = *t;
    txtTaskID->setText(QString::number(t->id));
    // A task without a due date shows today, so saving it unchanged stores today as its due date.
    dtTaskDueDate->setDate(shownDate(t->taskDue));
    ui::chooseText(cmbTaskPriority, t->priority);
    ui::chooseText(cmbTaskStatus, t->status);
    txtTask->setPlainText(t->task);
    txtTaskResponse->setPlainText(t->taskResponse);
    markTaskUnchanged();
}

void frmEmployeeEntry::btnSaveTask_Click() { saveTask(); }

bool frmEmployeeEntry::saveTask()
{
    const qint64 employee = pickedEmployeeID();
    // Both drop-downs must have a choice (index -1 means none) and the task text must not be
    // empty.
    if (!requiredFields(employee != 0 && cmbTaskPriority->currentIndex() >= 0 && cmbTaskStatus->currentIndex() >= 0 &&
                            !txtTask->toPlainText().isEmpty(),
                        "You must select an employee, Priority, Status, and enter a task before saving."))
        return false;
    // Kept for the status line, which runs after ClearTask has reset the editor.
    const data::EmployeeTask t = shownTask();
    data::NoteSaveResult saved;
    // Nothing is written on a failure; the task stays as typed.
    if (!core::runGuarded(
            [&] {
                saved = data::saveEmployeeTask(employee, t, modMain::UserName, ferrow::clock().now());
                return true;
            },
            core::BusyWith::Record))
        return false;
    // The typed task stays in the editor while the grid reloads to show the task as it is stored
    // now.
    if (saved.outcome != db::SaveOutcome::Saved) {
        ui::showNotSaved(saved.outcome);
        LoadTaskGrid();
        return false;
    }
    ClearTask();
    LoadTaskGrid();
    core::showStatus("Task due " + db::formatDate(t.taskDue) + " saved.");
    return true;
}

void frmEmployeeEntry::btnDeleteTask_Click()
{
    const data::EmployeeTask t = task_;
    // Deletes only a task already stored (id above 0), under the employee the picker names; any
    // other case just clears the editor.
    const bool deleted = t.id > 0 && data::deleteEmployeeTask(pickedEmployeeID(), t.id);
    ClearTask();
    LoadTaskGrid();
    if (deleted)
        core::showStatus("Task due " + db::formatDate(t.taskDue) + " deleted.");
}
