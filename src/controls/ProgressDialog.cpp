/*
 * Shows a modal Qt progress dialog for long work, but only after 500 ms and only if the work has
 * not already reached its total. setValue does all the work: it returns at once when cancelled or
 * called within 50 ms of its last look. Otherwise it creates the dialog if needed, moves the bar
 * and processes events, and a Cancel press becomes a false return plus one onCancel_ call. A
 * process-wide handler, when set, replaces the dialog: setValue passes it each step, and a false
 * answer cancels. callback wraps setValue and first adopts any new total.
 */
#include "controls/ProgressDialog.h"

#include "controls/Services.h"

#include <QApplication>
#include <QProgressDialog>
#include <limits>

namespace ferrow {
namespace {

constexpr qint64 kShowAfterMs = 500;
constexpr qint64 kLookEveryMs = 50;

ProgressHandler& handler()
{
    // Starts empty, and an empty handler means setValue uses the real dialog.
    static ProgressHandler h;
    return h;
}

// QProgressDialog counts in int: a larger total is scaled down.
int scaled(qint64 v, qint64 total)
{
    constexpr qint64 most = std::numeric_limits<int>::max();
    if (total <= most)
        return int(v);
    // Example: a total of 3 × INT_MAX gives a divisor of 4, so the maximum scaled(total, total) is
    // about 0.75 × INT_MAX, and every value is divided by the same 4.
    return int(v / (total / most + 1));
}

} // namespace

ProgressHandler setProgressHandler(ProgressHandler h)
{
    ProgressHandler old = handler();
    handler() = std::move(h);
    return old;
}

ProgressDialog::ProgressDialog(const QString& label, qint64 total)
    : label_(label), total_(total), startedMs_(clock().monotonicMs())
{
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::setLabel(const QString& label)
{
    label_ = label;
    if (dialog_)
        dialog_->setLabelText(label);
}

void ProgressDialog::setTotal(qint64 total)
{
    total_ = total;
    if (dialog_)
        dialog_->setMaximum(scaled(total, total));
}

void ProgressDialog::show()
{
    dialog_ = std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, scaled(total_, total_),
                                                QApplication::activeWindow());
    dialog_->setObjectName(QStringLiteral("dlgProgress"));
    dialog_->setWindowTitle(QStringLiteral("Ferrow"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // This signal and setValue's wasCanceled check can both see the same press; canceled_ makes
    // onCancel_ run only once. Using the dialog as context object ends the connection when the
    // dialog goes.
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, dialog_.get(), [this] {
        if (canceled_)
            return;
        canceled_ = true;
        if (onCancel_)
            onCancel_();
    });
    dialog_->show();
}

bool ProgressDialog::setValue(qint64 done)
{
    if (canceled_)
        return false;
    if (const ProgressHandler& h = handler()) {
        canceled_ = !h(label_, done, total_);
        if (canceled_ && onCancel_)
            onCancel_();
        return !canceled_;
    }
    const qint64 now = clock().monotonicMs();
    // lastLookMs_ starts at -1, so the first call always looks.
    if (lastLookMs_ >= 0 && now - lastLookMs_ < kLookEveryMs)
        return true;
    lastLookMs_ = now;
    if (!dialog_) {
        // Work that has reached its end shows nothing: the dialog would only flash.
        if (now - startedMs_ < kShowAfterMs || (total_ > 0 && done >= total_))
            return true;
        show();
    }
    // With no total the range stays 0 to 0, which Qt shows as a busy bar.
    dialog_->setValue(scaled(total_ > 0 ? std::min(done, total_) : 0, total_));
    // Modal: the dialog's own events (Cancel) are handled here, nothing else of the program.
    QApplication::processEvents();
    if (dialog_->wasCanceled() && !canceled_) {
        canceled_ = true;
        if (onCancel_)
            onCancel_();
    }
    return !canceled_;
}

std::function<bool(qint64, qint64)> ProgressDialog::callback()
{
    return [this](qint64 done, qint64 total) {
        if (total != total_)
            setTotal(total);
        return setValue(done);
    };
}

} // namespace ferrow
