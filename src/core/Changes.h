#pragma once
// The windows' side of what the data layer announces (data/Changes.h): every operation that
// writes records says what it wrote once its transaction has committed, and the notifier here
// passes it on to the windows that show such records, so they reload them. No window
// announces anything, and no editor knows which window opened it.
//
// A window that shows records of some kind listens for as long as it lives:
//
//     connect(&core::changes(), &core::ChangeNotifier::saved, this,
//             [this](data::RecordKind kind, qint64 contractID, const QList<qint64>& ids) { ... });
//
// Listeners run at once, inside the commit of the operation that wrote (a direct connection),
// before that operation returns to the window that called it: a listener reads the database as
// committed, never the caller's window. What another thread commits (the Web Connector service
// run in the program's own process in tests) reaches them from the event loop. A listener that
// fails is reported as an unexpected error, and the operation that wrote goes on.
#include "data/Changes.h"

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

// The program's one notifier; the first call installs it as the data layer's sink.
ChangeNotifier& changes();

// Installs the notifier as the data layer's sink (start-up calls it; changes() does too).
void installChangeSink();

// Passes one change to the listeners: the sink. Windows never call it (the data operation
// that wrote announces); a test may, to play a change made elsewhere.
void deliver(const data::Change& change);

} // namespace core
