#pragma once
// A window that edits a record knows whether what it shows differs from what is stored, and
// asks before that would be dropped: on its close box and Exit, on New, on choosing another
// record in its picker, and when the program ends with it open. Save that fails (a refusal, a
// conflict) keeps the window as it was.
#include <QString>

class QCloseEvent;
class QWidget;

namespace core {

class UnsavedChanges {
public:
    virtual ~UnsavedChanges() = default;
    // True while what the window shows differs from what is stored (for a new record: from
    // the blank form).
    virtual bool hasUnsavedChanges() const = 0;
    // What the question names after "Save changes to ": "vehicle 307", "the new driver".
    virtual QString unsavedChangesName() const = 0;
    // Saves what is shown, as the window's Save does (with its messages); false when nothing
    // was saved.
    virtual bool saveUnsavedChanges() = 0;
    // False for a window whose edits have nowhere to be stored (a list the user adjusts before
    // acting on it): it is asked "Discard your changes to <name>?" with OK / Cancel instead.
    virtual bool canSaveUnsavedChanges() const { return true; }
};

// Asks "Save changes to <name>?" (Save / Discard / Cancel) when the window has unsaved
// changes, or "Discard your changes to <name>?" (OK / Cancel) when it cannot save them. True
// when the caller may go on: nothing was changed, the changes were saved, or the user
// discarded them. False when the user cancelled or the save did not go through.
bool mayDropChanges(UnsavedChanges& window);
// The same for a window's close event: when the window stays, the event is ignored.
bool mayClose(UnsavedChanges& window, QCloseEvent* e);

// Every open window of the main window that has unsaved changes is asked in turn; false as soon
// as one of them keeps the program open.
bool mayCloseAllWindows();

// While one lives, mayDropChanges lets every window go without asking: the user has just
// answered for all of them (mayCloseAllWindows), and the windows are closing.
class ChangesAnswered {
public:
    ChangesAnswered();
    ~ChangesAnswered();
    ChangesAnswered(const ChangesAnswered&) = delete;
    ChangesAnswered& operator=(const ChangesAnswered&) = delete;
};

// A line in the main window's status bar for a few seconds ("Vehicle 307 saved."), after a
// save, a delete or a batch action. The last one is kept for tests.
void showStatus(const QString& text);
QString lastStatus();

} // namespace core
