#pragma once
// The helpers every window builds its controls with: a control with its name, a caption
// beside its control, a row of buttons, the tab order, and the few ways a drop-down list shows
// and gives back a stored text. One place, so the windows look and behave alike.
#include "db/Permissions.h"
#include "db/Record.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace ferrow {
class FlexGrid;
class FormattedTextBox;
}
namespace core {
class UnsavedChanges;
}

namespace ui {

// Sizes of the window designs are in twips: 15 to the pixel.
constexpr int twips(int t) { return t / 15; }

// Gives w its control name and returns it.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A text box; a maxLength of 0 leaves the length free.
QLineEdit* lineEdit(const char* name, int maxLength = 0, QWidget* parent = nullptr);
// A text box of several lines in which Tab moves on instead of typing a tab.
QPlainTextEdit* memo(const char* name, QWidget* parent = nullptr);
// A drop-down list the user chooses from (no typing of new entries).
QComboBox* dropDown(const char* name, QWidget* parent = nullptr);
// A drop-down list as wide as `chars` characters, however long its entries (sizing to the
// longest of thousands would measure every one), that searches as the user types.
QComboBox* pickList(const char* name, int chars, QWidget* parent = nullptr);
QCheckBox* checkBox(const char* name, const QString& caption, QWidget* parent = nullptr);
// A push button; Return never presses it for having the focus (the form's default button
// takes Return, see forms::setDefaultButton).
QPushButton* button(const char* name, const QString& caption, QWidget* parent = nullptr);
// A box shown through a display format while it has no focus ("(###) ###-####", money).
ferrow::FormattedTextBox* formatted(const char* name, const QString& format, QWidget* parent = nullptr);
// A label that shows stored text as it is, never read as markup.
QLabel* plainLabel(const char* name, QWidget* parent = nullptr);
// A box kept out of sight that shows a key the window holds (an ID); nothing reads it back.
QLineEdit* hiddenBox(const char* name, QWidget* parent = nullptr);
// A caption with a name of its own.
QLabel* label(const char* name, const QString& caption, QWidget* parent = nullptr);
// A read-only box showing a stored value (an ID, who entered a record), framed like a text
// box; its text can be selected and copied, never edited or read as markup.
QLabel* dataLabel(const char* name, QWidget* parent = nullptr, int minimumWidth = 0);
// A date picker with a calendar, showing 12/2/2010 (or `format`), starting on today: a
// ferrow::DateBox that is never empty, so its keys are those of every date box.
QDateEdit* datePicker(const char* name, QWidget* parent = nullptr, const char* format = "M/d/yyyy");
// A time of day in hours and minutes, "08:00 AM" (a ferrow::TimeBox).
QTimeEdit* timePicker(const char* name, QWidget* parent = nullptr);

// A caption in column col and its control in the column after it.
void addRow(QGridLayout* grid, int row, int col, const QString& caption, QWidget* field);
// A row of buttons, pushed to the right.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);
// Tab moves through the widgets in this order.
void tabOrder(std::initializer_list<QWidget*> widgets);

// Chooses the entry whose text equals value; an empty value leaves no choice. A stored value
// the list does not offer is added, so that showing and saving the record keeps it.
void chooseText(QComboBox* combo, const QString& value);
// Chooses the entry whose text equals value; nothing when it is empty or not listed.
void selectText(QComboBox* combo, const QString& value);
// The chosen entry's text, empty when nothing is chosen.
QString chosenText(const QComboBox* combo);

// A record picker: load runs whenever the chosen entry changes (in code too), and also when
// the user chooses the entry already shown, so choosing a record again shows it as stored now
// (after another user changed it). Runs once per choice, also when the load waits for the
// user in a message box.
void connectPicker(QComboBox* picker, QObject* context, const std::function<void()>& load);
// A picker's choice is about to replace a record on screen: with unsaved changes, the picker
// names the record on screen (shownID, 0 for a new one) while "Save changes to ...?" is asked.
// True when the choice may be loaded (the picker names it again, found anew since a save may
// have refilled the list); false when the record on screen stays, named by the picker.
bool mayLeaveForChoice(QComboBox* picker, core::UnsavedChanges& window, qint64 shownID);
// Whether the user may save what a window edits: a window whose changes cannot be saved does
// not offer to save them. A failure to ask counts as yes, so the question is asked rather than
// the changes dropped.
bool maySave(perm::Name permission);

// The picker of the record a window edits: as above, and before the chosen record is loaded
// the window's unsaved changes are asked about (core::mayDropChanges). shownId gives the ID of
// the record on screen (0: a new one). Cancel, or a save that did not go through, puts the
// picker back on that record and loads nothing; after a save the chosen record is chosen again
// by its ID (the save may have refilled the list) and loaded. A choice the window makes in
// code is asked about only while the window has unsaved changes: New, a save or a delete
// resets the form before it moves the picker.
void connectPicker(QComboBox* picker, QWidget* window, core::UnsavedChanges& changes,
                   const std::function<qint64()>& shownId, const std::function<void()>& load);
// The same for a grid whose rows are the records a window edits (FlexGrid::rowId), on each
// move of its current cell. A move within the record shown, or onto no record (the header, a
// grid being refilled), asks nothing and loads nothing.
void connectGridPicker(ferrow::FlexGrid* grid, QWidget* window, core::UnsavedChanges& changes,
                       const std::function<qint64()>& shownId, const std::function<void()>& load);

// Tells the user that a save wrote nothing because another user changed or deleted the record
// (call it once the transaction is over, so no lock waits on the user).
void showNotSaved(db::SaveOutcome outcome);

// The text with its first letter in capitals: what the status line says begins a sentence
// ("vehicle type Tractor saved." -> "Vehicle type Tractor saved.").
QString sentence(const QString& text);

// "name - 12/2/2010 3:04:05 PM" for the entered and edited labels; either side is empty when
// not known.
QString auditText(const QString& by, const QDateTime& when);

} // namespace ui
