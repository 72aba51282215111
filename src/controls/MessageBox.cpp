#include "controls/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace ferrow {
namespace {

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
