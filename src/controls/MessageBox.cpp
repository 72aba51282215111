#include "controls/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>

namespace ferrow {
namespace {

// A box's standard buttons get icons made anew for every box, and Qt keeps the pixmaps it paints
// from an icon in its pixmap cache under that icon's own key: every box shown added some 4 KB
// that stayed, filling the cache's 10 MB before anything was dropped, and a little more after.
// Each kind of button keeps the icon it first had, so its pixmaps are cached once.
void reuseButtonIcons(QMessageBox& box)
{
    static QHash<int, QIcon> icons;
    for (QAbstractButton* button : box.buttons()) {
        const int which = box.standardButton(button);
        auto icon = icons.find(which);
        if (icon == icons.end())
            icon = icons.insert(which, button->icon());
        button->setIcon(*icon);
    }
}

int showQt(const MessageRequest& r)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(r.title.isEmpty() ? QStringLiteral("Ferrow") : r.title);
    // Messages quote what users typed (a unit, a name, a price); it is shown as typed, never
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    switch (r.icon) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (r.buttons) {
    case vbOKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case vbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case vbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case vbSaveDiscardCancel:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    reuseButtonIcons(box);
    switch (box.exec()) {
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    case QMessageBox::Cancel: return vbCancel;
    case QMessageBox::Save: return vbSave;
    case QMessageBox::Discard: return vbDiscard;
    default: return vbOK;
    }
}

MessageHandler& handler()
{
    static MessageHandler h = showQt;
    return h;
}

} // namespace

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = handler();
    handler() = h ? std::move(h) : MessageHandler(showQt);
    return old;
}

int msgBox(const QString& text, int buttons, const QString& title, int icon)
{
    return handler()(MessageRequest{text, title, buttons, icon});
}

} // namespace ferrow
