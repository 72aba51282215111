#pragma once
// The program's QApplication: an unexpected error thrown out of any handler is shown in a
// message box instead of ending the program; the wait cursor is restored and the window that
// failed stays usable.
#include <QApplication>
#include <functional>

namespace core {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs call; an exception it throws is reported (and false returned) instead of passed on.
bool runGuarded(const std::function<bool()>& call);

// Shows what failed: the hourglass goes, the message says what the program was doing.
void reportUnexpectedError(const QString& what);

} // namespace core
