#include "core/Changes.h"

#include "core/Application.h"

#include <exception>

namespace core {

ChangeNotifier& changes()
{
    static ChangeNotifier* notifier = new ChangeNotifier;
    return *notifier;
}

namespace {

// A listener that fails to show the change must not undo what the announcing window does
// next (it has saved; it still has to take in the new IDs), so the failure is only reported.
template <class Fire> void announce(Fire&& fire)
{
    try {
        fire();
    } catch (const std::exception& e) {
        reportUnexpectedError("The change was saved, but a window could not show it.\n\n" +
                              QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

void announceSaved(data::RecordKind kind, qint64 contractID, const QList<qint64>& ids)
{
    announce([&] { emit changes().saved(kind, contractID, ids); });
}

void announceDeleted(data::RecordKind kind, qint64 contractID, const QList<qint64>& ids)
{
    announce([&] { emit changes().deleted(kind, contractID, ids); });
}

} // namespace core
