#pragma once
// Every message the program shows goes through ferrow::msgBox so tests can answer
// and record it. Button and icon values follow the classic message-box constants.
#include <QString>
#include <functional>

class QWidget;

namespace ferrow {

enum MsgButtons { vbOKOnly = 0, vbOKCancel = 1, vbYesNoCancel = 3, vbYesNo = 4,
                  // Save / Discard / Cancel, asked before unsaved changes would be dropped.
                  vbSaveDiscardCancel = 100 };
enum MsgIcon { vbNoIcon = 0, vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64 };
enum MsgResult { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7, vbSave = 100, vbDiscard = 101 };

struct MessageRequest {
    QString text;
    QString title;
    int buttons = vbOKOnly;
    int icon = vbNoIcon;
};

// Replaces the message-box implementation (tests); returns the previous one.
using MessageHandler = std::function<int(const MessageRequest&)>;
MessageHandler setMessageHandler(MessageHandler handler);

// Shows a message box and returns the button pressed (vbOK, vbYes, ...).
int msgBox(const QString& text, int buttons = vbOKOnly, const QString& title = QString(),
           int icon = vbNoIcon);

} // namespace ferrow
