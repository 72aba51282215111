// The one-instance form registry and the central handler of unexpected errors.
#include "CoreFixture.h"
#include "core/Changes.h"

#include "core/Application.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace core_tests;

namespace {

// Shared with frmProbe and reset in each SetUp: created counts constructions, closeHandled counts
// close events and refuseClose makes them be ignored.
int created = 0;
int closeHandled = 0;
bool refuseClose = false;

// A minimal form whose Exit button calls QWidget::close, so a close from inside goes through
// closeEvent like any other.
class frmProbe : public QWidget {
    Q_OBJECT
public:
    frmProbe()
    {
        ++created;
        auto* b = new QPushButton("Exit", this);
        b->setObjectName("btnExit");
        connect(b, &QPushButton::clicked, this, &QWidget::close);
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++closeHandled;
        if (refuseClose)
            e->ignore();
    }
};

// With true each test runs with a shown MDI main window, so forms get subwindow frames; with false
// mdi stays null and the forms stand alone.
class Forms : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        created = closeHandled = 0;
        refuseClose = false;
        if (GetParam()) {
            mdi = new MDI;
            mdi->show();
        }
    }
    void TearDown() override
    {
        // Cleared first so closeAll can close a form a test left refusing; deleting a null mdi
        // does nothing.
        refuseClose = false;
        forms::closeAll();
        delete mdi;
        flushDeletes();
    }
    MDI* mdi = nullptr;
};

TEST_P(Forms, OneInstanceUntilClosedThenANewOne)
{
    frmProbe* first = forms::load<frmProbe>();
    // While the form is open, load returns it without building another (created stays 1).
    EXPECT_EQ(forms::load<frmProbe>(), first);
    EXPECT_EQ(forms::find<frmProbe>(), first);
    EXPECT_EQ(created, 1);
    if (mdi)
        EXPECT_EQ(mdi->mdiArea()->subWindowList().size(), 1);

    // The form's own "Exit" closes it and its frame; its close handling runs once.
    testing_support::click(first, "btnExit");
    EXPECT_EQ(closeHandled, 1);
    EXPECT_EQ(forms::find<frmProbe>(), nullptr) << "gone at once, before it is deleted";
    // The old form may still await deletion, yet the registry already treats it as gone and builds
    // a new one.
    frmProbe* second = forms::load<frmProbe>();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(created, 2) << "the next load runs the load handler anew";
    flushDeletes();
    if (mdi)
        EXPECT_EQ(mdi->mdiArea()->subWindowList().size(), 1) << "the old frame went with its form";

    // Closing from outside (the frame's close box, unload) asks the form once too.
    forms::unload<frmProbe>();
    EXPECT_EQ(closeHandled, 2);
    EXPECT_EQ(forms::find<frmProbe>(), nullptr);
}

TEST_P(Forms, ARefusedCloseKeepsTheForm)
{
    // Once closeEvent ignores the close, neither Exit nor unload removes the form or hides it or
    // its frame, and flushDeletes finds nothing scheduled.
    frmProbe* form = forms::load<frmProbe>();
    refuseClose = true;
    testing_support::click(form, "btnExit");
    forms::unload<frmProbe>();
    flushDeletes();
    EXPECT_EQ(forms::find<frmProbe>(), form);
    EXPECT_TRUE(form->isVisible());
    if (mdi)
        EXPECT_TRUE(forms::frameOf(form)->isVisible());
}

TEST_P(Forms, LoadByNameWithEitherKindOfFactoryAndProperties)
{
    // A factory that just constructs: an unknown name gives null, and the properties are set only
    // on a newly made form.
    forms::registerForm("frmProbe", [] { return new frmProbe; });
    EXPECT_EQ(forms::loadByName("frmNothing"), nullptr);
    QWidget* form = forms::loadByName("frmProbe", {{"viewOnly", true}});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(forms::find<frmProbe>(), form);
    EXPECT_TRUE(form->property("viewOnly").toBool());
    EXPECT_EQ(forms::loadByName("frmProbe", {{"viewOnly", false}}), form);
    EXPECT_TRUE(form->property("viewOnly").toBool()) << "an open form is left as it is";
    forms::unload<frmProbe>();

    // A factory that itself loads through the registry: the form is built once (created reaches 2
    // over both factories) and framed in one subwindow.
    forms::registerForm("frmProbe", [] { return forms::load<frmProbe>(); });
    QWidget* loaded = forms::loadByName("frmProbe");
    EXPECT_EQ(forms::find<frmProbe>(), loaded);
    EXPECT_EQ(created, 2);
    if (mdi)
        EXPECT_EQ(mdi->mdiArea()->subWindowList().size(), 1) << "shown once";
    // Removed so later tests do not find this name registered.
    forms::unregisterForm("frmProbe");
}

INSTANTIATE_TEST_SUITE_P(Shown, Forms, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "InMainWindow" : "OnItsOwn"); });

TEST(UnexpectedErrors, AreShownWithTheCursorRestored)
{
    testing_support::MessageRecorder messages;
    // runGuarded catches the DbError, shows it and returns false. Both override cursors, the
    // WaitCursor's and the stray one, are gone afterwards, so more than one level is cleared.
    const bool result = core::runGuarded([] {
        ferrow::WaitCursor wait;
        QApplication::setOverrideCursor(Qt::WaitCursor); // one left over by a handler without a guard
        throw db::DbError("The database could not carry out the request.", "no such column: x");
        // Never reached; it gives the lambda a bool return type.
        return true;
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(messages.shown().size(), 1);
    // The user is told what failed in plain words; the driver's text is for the log only.
    EXPECT_TRUE(messages.last().text.contains("The database could not carry out the request."));
    EXPECT_FALSE(messages.last().text.contains("no such column"));
    EXPECT_EQ(messages.last().title, "Unexpected Error");
    EXPECT_EQ(messages.last().icon, ferrow::vbCritical);

    // A body that returns normally shows nothing and passes its true through.
    EXPECT_TRUE(core::runGuarded([] { return true; }));
    EXPECT_EQ(messages.shown().size(), 1);
}

// What the program plans for (the database out of reach, its disk full, read-only or failing,
// busy) is a warning named for it in the database layer's words; only what it did not plan for
// is told as an unexpected error.
TEST(UnexpectedErrors, PlannedDatabaseFailuresAreWarningsNamedForWhatFailed)
{
    using Kind = db::DbError::Kind;
    // Each kind thrown, with the title and icon its message box must carry.
    const struct {
        Kind kind;
        const char* title;
        int icon;
    } cases[] = {
        {Kind::Unreachable, "Database Not Available", ferrow::vbExclamation},
        {Kind::ConnectionLost, "Connection Lost", ferrow::vbExclamation},
        {Kind::DiskFull, "Disk Full", ferrow::vbExclamation},
        {Kind::ReadOnly, "Database Read-Only", ferrow::vbExclamation},
        {Kind::DiskReadOnly, "Disk Read-Only", ferrow::vbExclamation},
        {Kind::DiskFailed, "Disk Error", ferrow::vbExclamation},
        {Kind::Busy, "Database Busy", ferrow::vbExclamation},
        {Kind::Failed, "Unexpected Error", ferrow::vbCritical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        testing_support::MessageRecorder messages;
        // Declared -> bool because the body only throws; the shown text must hold
        // failureText(kind) but never the driver text.
        core::runGuarded([&]() -> bool { throw db::DbError(db::failureText(c.kind), "driver text", c.kind); });
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().title, c.title);
        EXPECT_EQ(messages.last().icon, c.icon);
        EXPECT_TRUE(messages.last().text.contains(db::failureText(c.kind)));
        EXPECT_FALSE(messages.last().text.contains("driver text"));
    }
}

TEST(Changes, AreHeardAtOnceAndAListenerThatFailsIsReportedWhileTheAnnouncerGoesOn)
{
    testing_support::MessageRecorder messages;
    // The listener is called synchronously inside deliver, since heard is filled as soon as
    // deliver returns.
    QObject listener;
    QList<qint64> heard;
    QObject::connect(&core::changes(), &core::ChangeNotifier::deleted, &listener,
                     [&heard](data::RecordKind kind, qint64 contractID, const QList<qint64>& ids) {
                         if (kind == data::RecordKind::Issue)
                             throw db::DbError("The list could not be read again.");
                         heard << contractID << ids;
                     });
    core::deliver({true, data::RecordKind::Vehicle, 7, {70, 71}});
    EXPECT_EQ(heard, QList<qint64>({7, 70, 71}));
    EXPECT_TRUE(messages.empty());

    // The listener throws for Issue; the error is caught and reported as an Unexpected Error, and
    // deliver still returns to the test.
    core::deliver({true, data::RecordKind::Issue, 7, {72}});
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Unexpected Error");
    EXPECT_TRUE(messages.last().text.contains("The list could not be read again."));
}

} // namespace

#include "FormsTest.moc"
