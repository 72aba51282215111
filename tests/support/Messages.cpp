/*
 * Installs a message handler for the recorder's lifetime. The handler keeps every request and
 * answers from the scripted queue first, then from the default. The destructor puts the previous
 * handler back.
 */
#include "support/Messages.h"

namespace testing_support {

MessageRecorder::MessageRecorder()
{
    previous_ = ferrow::setMessageHandler([this](const ferrow::MessageRequest& r) {
        shown_.append(r);
        if (!answers_.empty()) {
            const int a = answers_.front();
            answers_.pop_front();
            return a;
        }
        if (r.buttons == ferrow::vbYesNo || r.buttons == ferrow::vbYesNoCancel)
            return defaultAnswer_ == ferrow::vbOK ? int(ferrow::vbYes) : defaultAnswer_;
        return defaultAnswer_;
    });
}

MessageRecorder::~MessageRecorder() { ferrow::setMessageHandler(previous_); }

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto& r : shown_)
        out << r.text;
    return out;
}

} // namespace testing_support
