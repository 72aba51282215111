#include "core/Changes.h"

#include "core/Application.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace core {

namespace {

ChangeNotifier* notifier()
{
    static ChangeNotifier* one = [] {
        auto* n = new ChangeNotifier;
        // Its listeners are windows: what another thread commits is passed on in their thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            n->moveToThread(app->thread());
        return n;
    }();
    return one;
}

// A listener that fails to show the change must not undo what the writing window does next
// (it has saved; it still has to take in the new IDs), so the failure is only reported.
void tell(const data::Change& change)
{
    try {
        if (change.deleted)
            emit notifier()->deleted(change.kind, change.contractID, change.ids);
        else
            emit notifier()->saved(change.kind, change.contractID, change.ids);
    } catch (const std::exception& e) {
        reportUnexpectedError("The change was saved, but a window could not show it.\n\n" +
                              QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

void deliver(const data::Change& change)
{
    ChangeNotifier* n = notifier();
    if (QThread::currentThread() == n->thread())
        tell(change);
    else
        QMetaObject::invokeMethod(n, [change] { tell(change); }, Qt::QueuedConnection);
}

void installChangeSink()
{
    static const bool installed = [] {
        data::setChangeSink(&deliver);
        return true;
    }();
    Q_UNUSED(installed);
}

ChangeNotifier& changes()
{
    installChangeSink();
    return *notifier();
}

} // namespace core
