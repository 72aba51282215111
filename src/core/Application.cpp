#include "core/Application.h"

#include "db/Database.h"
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
    runGuarded([&] {
        handled = QApplication::notify(receiver, event);
        return handled;
    });
    return handled;
}

bool runGuarded(const std::function<bool()>& call)
{
    try {
        return call();
    } catch (const db::DbError& e) {
        reportUnexpectedError("A database operation failed.\n\n" + e.message());
    } catch (const std::exception& e) {
        reportUnexpectedError(QStringLiteral("An unexpected error occurred.\n\n%1").arg(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

void reportUnexpectedError(const QString& what)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ferrow::msgBox(what, ferrow::vbOKOnly, "Unexpected Error", ferrow::vbCritical);
}

} // namespace core
