/*
 * Wraps every event delivery in runGuarded, so an exception thrown out of any handler becomes a
 * message box and the event counts as not handled. A planned DbError is shown as a warning in the
 * database layer's words; any other failure is shown as an unexpected error. Every override cursor
 * is removed before either box appears.
 */
#include "core/Application.h"

#include "db/Database.h"
#include "db/Record.h"
#include "controls/MessageBox.h"

#include <exception>

namespace core {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("Ferrow");
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    // handled stays false when the call throws, so notify then reports the event as unhandled.
    runGuarded([&] {
        handled = QApplication::notify(receiver, event);
        return handled;
    });
    return handled;
}

bool runGuarded(const std::function<bool()>& call, BusyWith busy)
{
    try {
        return call();
    } catch (const db::DbError& e) {
        reportDbError(e, "A database operation failed.", busy);
    } catch (const std::exception& e) {
        reportUnexpectedError(QStringLiteral("An unexpected error occurred.\n\n%1").arg(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

namespace {
void restoreCursors()
{
    // Override cursors stack and each restore pops one, so the loop also clears nested wait
    // cursors.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
} // namespace

void reportUnexpectedError(const QString& what)
{
    restoreCursors();
    ferrow::msgBox(what, ferrow::vbOKOnly, "Unexpected Error", ferrow::vbCritical);
}

void reportDbError(const db::DbError& e, const QString& what, BusyWith busy)
{
    if (!e.planned()) {
        reportUnexpectedError(what + "\n\n" + e.message());
        return;
    }
    // Not unexpected: a warning named for what happened, in the database layer's words, which
    // say that nothing was saved and what to do.
    restoreCursors();
    if (e.busy() && busy == BusyWith::Record)
        ferrow::msgBox(db::busyRecordMessage(), ferrow::vbOKOnly, "Record Busy", ferrow::vbExclamation);
    else
        ferrow::msgBox(e.message(), ferrow::vbOKOnly, e.title(), ferrow::vbExclamation);
}

} // namespace core
