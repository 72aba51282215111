#pragma once
// Records every message box the code under test shows and answers it from a script.
#include "controls/MessageBox.h"

#include <QList>
#include <deque>

namespace testing_support {

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    // Answers for the next boxes, in order; once used up every box answers defaultAnswer.
    void answer(std::initializer_list<int> answers) { for (int a : answers) answers_.push_back(a); }
    void setDefaultAnswer(int a) { defaultAnswer_ = a; }
    const QList<ferrow::MessageRequest>& shown() const { return shown_; }
    bool empty() const { return shown_.isEmpty(); }
    const ferrow::MessageRequest& last() const { return shown_.last(); }
    void clear() { shown_.clear(); }
    // The texts shown, for readable failure output.
    QStringList texts() const;

private:
    QList<ferrow::MessageRequest> shown_;
    std::deque<int> answers_;
    int defaultAnswer_ = ferrow::vbOK;
    ferrow::MessageHandler previous_;
};

} // namespace testing_support
