#pragma once
// The program's QApplication: an unexpected error thrown out of any handler is shown in a
// message box instead of ending the program; the wait cursor is restored and the window that
// failed stays usable.
#include <QApplication>
#include <functional>

namespace db {
class DbError;
}

namespace core {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What was busy: the record a window saves, or the database under any other action.
enum class BusyWith { Record, Database };

// Runs call; an exception it throws is reported (and false returned) instead of passed on.
// busy: what a lock held past the wait is told as (a window's save: the record).
bool runGuarded(const std::function<bool()>& call, BusyWith busy = BusyWith::Database);

// Shows what failed: the hourglass goes, the message says what the program was doing.
void reportUnexpectedError(const QString& what);

// A database failure told as the user needs it: a condition the program plans for (the database
// cannot be reached, its disk is full, failing or read-only, it is read-only, or busy: a lock
// another user or program held past the wait on the record or the database) is a warning named
// for it, in the database layer's words; any other failure is an unexpected error, what (what
// the program was doing) first. Either way the hourglass goes.
void reportDbError(const db::DbError& e, const QString& what, BusyWith busy = BusyWith::Database);

} // namespace core
