#pragma once
// Long work the user watches and may cancel: Qt's progress dialog, shown only once the work
// has taken about half a second, so quick work shows nothing but the wait cursor. While it is
// up, it is modal: the user can press Cancel and nothing else. It redraws and looks at the
// events at most every 50 ms, so calling setValue for every row costs next to nothing.
//
// Tests replace the dialog with a handler that sees each step and says when to cancel.
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;

namespace ferrow {

class ProgressDialog {
public:
    // total 0: the bar moves without a known end.
    explicit ProgressDialog(const QString& label, qint64 total = 0);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    void setLabel(const QString& label);
    void setTotal(qint64 total);
    // Moves the bar; false once the user has pressed Cancel.
    bool setValue(qint64 done);
    // The same as a callback for the data layer's db::Progress.
    std::function<bool(qint64 done, qint64 total)> callback();
    bool wasCanceled() const { return canceled_; }
    // Called as soon as Cancel is pressed, also while the work waits between two steps (for an
    // answer from elsewhere, say) instead of at the next setValue.
    void onCancel(std::function<void()> f) { onCancel_ = std::move(f); }

private:
    void show();
    QString label_;
    qint64 total_ = 0;
    qint64 startedMs_ = 0;
    qint64 lastLookMs_ = -1;
    bool canceled_ = false;
    std::unique_ptr<QProgressDialog> dialog_;
    std::function<void()> onCancel_;
};

// What a test sees of a progress dialog: its label, the step and the total; the handler
// returns false to press Cancel. Returns the previous handler; an empty one restores the dialog.
using ProgressHandler = std::function<bool(const QString& label, qint64 done, qint64 total)>;
ProgressHandler setProgressHandler(ProgressHandler handler);

} // namespace ferrow
