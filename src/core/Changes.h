#pragma once
// What changed in the database, said once the change has committed, so every window that
// shows such records can reload them without knowing which window made the change.
//
// The window that saved or deleted announces it right after the operation returned (the
// transaction is over then):
//
//     const data::SaveResult saved = data::saveContract(...);
//     if (saved.outcome == db::SaveOutcome::Saved)
//         core::announceSaved(data::RecordKind::Contract, saved.id, {saved.id});
//
// and the windows that show such records listen for as long as they live:
//
//     connect(&core::changes(), &core::ChangeNotifier::saved, this,
//             [this](data::RecordKind kind, qint64 contractID, const QList<qint64>& ids) { ... });
//
// Listeners run at once, inside the announcement (a direct connection). A listener that fails
// is reported as an unexpected error and the announcing window goes on.
#include "data/RecordKind.h"

#include <QList>
#include <QObject>

namespace core {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Records of `kind` were written (added or changed). contractID: the service contract
    // they are kept under; 0 for records kept under none (clients, employees, time entries,
    // calendar events, ...). ids: the records written.
    void saved(data::RecordKind kind, qint64 contractID, const QList<qint64>& ids);
    // Records of `kind` were deleted; as above.
    void deleted(data::RecordKind kind, qint64 contractID, const QList<qint64>& ids);
};

// The program's one notifier.
ChangeNotifier& changes();

// Says that records of `kind` under the contract `contractID` (0: none) were saved or
// deleted. Call it only after the change has committed: a listener reads them at once.
void announceSaved(data::RecordKind kind, qint64 contractID, const QList<qint64>& ids);
void announceDeleted(data::RecordKind kind, qint64 contractID, const QList<qint64>& ids);

} // namespace core
