#include "contracts/Picker.h"

#include <QComboBox>
#include <QTimer>
#include <memory>

namespace contracts {

void connectPicker(QComboBox* picker, QObject* receiver, const std::function<void()>& load)
{
    // A user's choice of another entry signals a change, then the choice itself; only a choice
    // that changed nothing must load here. The mark of a change lasts until the choice has
    // been signalled: it is wiped once control is back in the event loop, and only after the
    // load, which may wait for the user in a message box meanwhile.
    auto changed = std::make_shared<bool>(false);
    QObject::connect(picker, &QComboBox::currentIndexChanged, receiver, [changed, load, receiver] {
        *changed = true;
        struct WipeLater {
            std::shared_ptr<bool> mark;
            QObject* context;
            ~WipeLater() { QTimer::singleShot(0, context, [m = mark] { *m = false; }); }
        } wipe{changed, receiver};
        load();
    });
    QObject::connect(picker, &QComboBox::activated, receiver, [changed, load] {
        if (!std::exchange(*changed, false))
            load();
    });
}

} // namespace contracts
