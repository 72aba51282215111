// The real progress dialog behind ferrow::ProgressDialog: up only once work has taken half a
// second and is still going, and its Cancel stops the work.
#include "controls/ProgressDialog.h"
#include "controls/Services.h"

#include <QApplication>
#include <QProgressDialog>
#include <gtest/gtest.h>

namespace {

class SteppedClock : public ferrow::Clock {
public:
    qint64 monotonicMs() const override { return ms; }
    qint64 ms = 1000;
};

QProgressDialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = new SteppedClock;
        ferrow::setClock(std::unique_ptr<ferrow::Clock>(clock));
    }
    void TearDown() override { ferrow::setClock(nullptr); }
    SteppedClock* clock = nullptr;
};

TEST_F(ProgressDialogTest, ShowsOnlyForWorkStillGoingAfterHalfASecondAndCancelStopsIt)
{
    const struct {
        const char* what;
        qint64 ms;      // how long the work has run at its step
        qint64 done;    // of 10
        bool shown;
    } cases[] = {
        {"quick work", 400, 5, false},
        {"work that ends just after half a second", 600, 10, false},
        {"work still going after half a second", 600, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ferrow::ProgressDialog progress("Working...", 10);
        clock->ms += c.ms;
        EXPECT_TRUE(progress.setValue(c.done));
        QProgressDialog* dialog = shownDialog();
        ASSERT_EQ(dialog != nullptr, c.shown);
        if (!dialog)
            continue;
        EXPECT_EQ(dialog->labelText(), "Working...");
        dialog->cancel();
        clock->ms += 100;
        EXPECT_FALSE(progress.setValue(c.done + 1));
        EXPECT_TRUE(progress.wasCanceled());
    }
}

} // namespace
