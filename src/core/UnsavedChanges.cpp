/*
 * Applies the rule for dropping unsaved edits and shows the main window's status line.
 * mayDropChanges picks the question from the window's state, mayClose wraps it for a close event,
 * and mayCloseAllWindows asks each sub-window in turn. While any ChangesAnswered object lives, its
 * counter makes every check pass without asking. showStatus keeps its text for lastStatus.
 */
#include "core/UnsavedChanges.h"

#include "controls/MessageBox.h"
#include "core/Forms.h"
#include "core/MDI.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace core {
namespace {

constexpr int kStatusMs = 5000;

QString& last()
{
    static QString text;
    return text;
}

// A counter rather than a flag, so nested ChangesAnswered scopes stay in effect until the
// outermost one ends.
int answeredForAll = 0;

} // namespace

bool mayDropChanges(UnsavedChanges& window)
{
    if (answeredForAll > 0 || !window.hasUnsavedChanges())
        return true;
    if (!window.canSaveUnsavedChanges())
        return ferrow::msgBox(QStringLiteral("Discard your changes to %1?").arg(window.unsavedChangesName()),
                              ferrow::vbOKCancel, QStringLiteral("Unsaved Changes"), ferrow::vbQuestion) == ferrow::vbOK;
    switch (ferrow::msgBox(QStringLiteral("Save changes to %1?").arg(window.unsavedChangesName()),
                           ferrow::vbSaveDiscardCancel, QStringLiteral("Unsaved Changes"), ferrow::vbQuestion)) {
    case ferrow::vbSave: return window.saveUnsavedChanges();
    case ferrow::vbDiscard: return true;
    default: return false;
    }
}

bool mayClose(UnsavedChanges& window, QCloseEvent* e)
{
    if (mayDropChanges(window))
        return true;
    e->ignore();
    return false;
}

bool mayCloseAllWindows()
{
    MDI* mdi = MDI::current();
    if (!mdi)
        return true;
    for (QMdiSubWindow* sub : mdi->mdiArea()->subWindowList()) {
        auto* window = dynamic_cast<UnsavedChanges*>(forms::formIn(sub));
        if (!window)
            continue;
        // The window with unsaved changes is brought to the front first, so the user sees the
        // record the question names.
        if (window->hasUnsavedChanges())
            mdi->mdiArea()->setActiveSubWindow(sub);
        if (!mayDropChanges(*window))
            return false;
    }
    return true;
}

ChangesAnswered::ChangesAnswered() { ++answeredForAll; }
ChangesAnswered::~ChangesAnswered() { --answeredForAll; }

void showStatus(const QString& text)
{
    last() = text;
    if (MDI* mdi = MDI::current())
        mdi->statusBar()->showMessage(text, kStatusMs);
}

QString lastStatus()
{
    return last();
}

} // namespace core
