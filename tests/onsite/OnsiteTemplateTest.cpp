// The template editor: the user's own template, user 1's as a starting point, or nothing.
#include "onsite/OnsiteFixture.h"
#include "support/CpuTime.h"
#include "app/Register.h"

#include "core/MDI.h"
#include "richtext/RichTextEditor.h"
#include "reports/frmOnsiteContract.h"
#include "reports/frmOnsiteReportTemplate.h"

#include <QAction>
#include <QToolBar>

using namespace onsite_tests;
using testing_support::child;
using testing_support::click;
using testing_support::type;

namespace {

class OnsiteTemplateTest : public OnsiteTest {
protected:
    frmOnsiteReportTemplate* open()
    {
        auto* form = forms::load<frmOnsiteReportTemplate>();
        testing_support::settle();
        return form;
    }
    QString text(QWidget* form) { return child<ferrow::RichTextEditor>(form, "rtbLease")->text(); }
    QString stored(qint64 user)
    {
        return d().scalar("SELECT ReportData FROM OnsiteContractTemplate WHERE UserID = ?", {user}).toString();
    }
};

TEST_F(OnsiteTemplateTest, StartsFromTheUsersOwnThenUserOnesThenAnEmptyDocument)
{
    // Neither the user nor user 1 has one: an empty document, not a failure.
    frmOnsiteReportTemplate* f = open();
    EXPECT_EQ(text(f), "");
    EXPECT_TRUE(messages.empty());
    f->close();
    flushDeletes();

    addTemplate(1, "{\\rtf1 Dear [COMP_CONTACT_INFO]}");
    f = open();
    EXPECT_EQ(text(f), "Dear [COMP_CONTACT_INFO]");
    // Saving the borrowed template makes it the user's own; user 1's stays as it was.
    type(f, "txtDocument", "My own [CURRENT_DATE]");
    click(f, "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(stored(1), "{\\rtf1 Dear [COMP_CONTACT_INFO]}");
    EXPECT_TRUE(stored(5).startsWith("{\\rtf1"));
    f->close();
    flushDeletes();

    f = open();
    EXPECT_EQ(text(f), "My own [CURRENT_DATE]");
    // An empty template cannot be stored.
    type(f, "txtDocument", "");
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "You must enter some text before saving.");
    EXPECT_EQ(messages.last().title, "Required Fields");
    f->close();
    flushDeletes();
    f = open();
    EXPECT_EQ(text(f), "My own [CURRENT_DATE]");
}

// A template too large for Qt to lay out is refused at once, in the template editor (which
// then starts empty, so saving replaces it) and for a new report (which starts empty).
TEST_F(OnsiteTemplateTest, ATemplateTooLargeToShowIsRefusedAtOnce)
{
    addTemplate(5, "{\\rtf1 " + QString("\\par").repeated(2000000) + "}");
    const QString message = "This document is too large to be shown: it holds more than 20,000 paragraphs. It may be "
                            "damaged. It was not opened, and nothing was changed.";
    testing_support::CpuTime cpu;
    frmOnsiteReportTemplate* f = open();
    EXPECT_LT(cpu.elapsedMs(), 5000) << "refused without being laid out";
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, message);
    EXPECT_EQ(text(f), "");
    type(f, "txtDocument", "A fresh start");
    click(f, "btnSave");
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(stored(5).contains("A fresh start"));
    f->close();
    flushDeletes();

    addTemplate(6, "{\\rtf1 " + QString("\\par").repeated(2000000) + "}");
    modMain::SetUser(6, "kim", "User");
    messages.clear();
    auto* report = forms::load<frmOnsiteContract>();
    report->SetContractID(7);
    cpu.restart();
    report->CreateNewLease();
    EXPECT_LT(cpu.elapsedMs(), 5000) << "refused without being laid out";
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, message);
    EXPECT_EQ(child<ferrow::RichTextEditor>(report, "rtbLease")->text(), "");
}

// The template prints as the onsite report does: without a printer it says so; a print sent
// is a job named for the template and is said to be sent.
TEST_F(OnsiteTemplateTest, PrintsAsAJobOfItsOwnAndSaysWhatWasSent)
{
    printers->names.clear();
    frmOnsiteReportTemplate* f = open();
    click(f, "btnPrint");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "No printer is set up on this computer, so the onsite report template was not printed.");
    EXPECT_TRUE(printers->jobs.isEmpty());
    f->close();
    flushDeletes();

    printers->names = QStringList{"Office Laser", "Front Desk"};
    messages.clear();
    f = open();
    type(f, "txtDocument", "Dear [COMP_CONTACT_INFO]");
    click(f, "btnPrint");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    ASSERT_EQ(printers->jobs.size(), 1);
    EXPECT_EQ(printers->jobs[0].title, "Onsite Contract Template");
    EXPECT_EQ(core::lastStatus(), "The onsite report template was sent to the printer Front Desk.");
}

TEST_F(OnsiteTemplateTest, TheMenuOpensIt)
{
    modMain::SetUser(5, "jdoe", "Admin");
    app::registerForms();
    auto* mdi = new MDI;
    mdi->show();
    mdi->UnlockForUser("jdoe");
    click(mdi, "OnsiteContractReportTemplate");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("|").toStdString();
    auto* f = forms::find<frmOnsiteReportTemplate>();
    ASSERT_NE(f, nullptr);
    // The template's toolbar has no page setup; "Setup" beside "Print" does it.
    auto* bar = child<ferrow::RichTextEditor>(f, "rtbLease")->toolBar();
    QStringList words;
    for (QAction* a : bar->actions())
        words << (a->isSeparator() ? QString("Bar") : a->objectName());
    EXPECT_EQ(words.join(' ').toStdString(), "Find Cut Copy Paste Bar Undo Redo Bar IndentLeft IndentRight Bar Object");
    forms::closeAll();
    flushDeletes();
    delete mdi;
}

} // namespace
