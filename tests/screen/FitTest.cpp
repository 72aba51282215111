// Every window on a small screen: a laptop's 1366×768, and 1600×1000 at 125 % scaling (1280×800
// device-independent pixels, with fonts and controls as large as at 100 %), and a smaller one
// still, where most windows scroll. A window larger
// than the main window's work area opens fitted to it and scrolls inside itself, so each of its
// controls, Save and Exit among them, can be brought into view.
#include "Demo.h"
#include "app/Register.h"
#include "core/CoreFixture.h"
#include "core/Interfaces.h"
#include "db/Record.h"
#include "grid/FlexGrid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace testing_support;

namespace {

class ScreenFit : public core_tests::CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        app::registerForms();
        messages.setDefaultAnswer(ferrow::vbDiscard);
        const QVariant admin = d().scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {QString("Admin")});
        const qint64 me = db::insertRecord(d(), "Employee", {{"FirstName", QString("Al")}, {"LastName", QString("Admin")},
                                                             {"Username", QString("admin")}, {"UserTypeID", admin},
                                                             {"Inactive", 0}});
        demo::loadDemo(d(), false);
        modMain::SetUser(me, "admin", "Admin");
        contract = d().scalar("SELECT MIN(ID) FROM ServiceContract").toLongLong();
    }

    // The main window as it opens on a screen of that size (it takes the whole screen).
    MDI* mainWindowOn(const QSize& screen)
    {
        auto* mdi = new MDI;
        mdi->setGeometry(QRect(QPoint(0, 0), screen));
        mdi->show();
        mdi->UnlockForUser("admin");
        settle();
        return mdi;
    }

    qint64 contract = 0;
};

// The controls a user reaches: buttons, boxes and lists shown directly on the form (those
// inside a grid or another scrolling control scroll with it).
QList<QWidget*> controlsOf(QWidget* form)
{
    QList<QWidget*> found;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty())
            continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<ferrow::FlexGrid*>(w))
            continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
            inner = inner || qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) ||
                    qobject_cast<QAbstractSpinBox*>(p);
        if (!inner)
            found << w;
    }
    return found;
}

// Scrolls the frame to the control and says whether the control (as much of it as the view can
// hold) is then in view.
bool reachable(QScrollArea* area, QWidget* control)
{
    const QRect inForm(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
    // Its bottom right corner, then its top left, which wins when the control is larger than the view.
    area->ensureVisible(inForm.right(), inForm.bottom(), 1, 1);
    area->ensureVisible(inForm.left(), inForm.top(), 0, 0);
    QWidget* view = area->viewport();
    const QRect r(control->mapTo(view, QPoint(0, 0)), control->size());
    return (r & view->rect()).size() == r.size().boundedTo(view->size());
}

TEST_F(ScreenFit, EveryWindowFitsTheWorkAreaAndEveryControlCanBeReached)
{
    const struct {
        const char* form;
        QStringList buttons;   // its main buttons, which must be there
    } windows[] = {
        {"frmLogin", {"btnLogin", "btnCancel"}},
        {"frmAbout", {"cmdOK"}},
        {"frmCompanyInfo", {"btnSave", "btnExit"}},
        {"frmAutomationServer", {"btnSave", "btnExit"}},
        {"frmVehicleTypeEntry", {"btnNew", "btnSave", "btnDelete", "btnExit"}},
        {"frmCustomerContactTypeEntry", {"btnSave", "btnExit"}},
        {"frmCustomerEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmContractEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmVehicleEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmDriverEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmAccidentEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmRoadsideInspectionEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmDrugTestEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmRegDocEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmSafetyScoreEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmContractNotesEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmIssueEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmCustomerContactEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmOnsiteContract", {"btnSave", "btnExit"}},
        {"frmOnsiteReportTemplate", {"btnSave", "btnExit"}},
        {"frmEmployeeEntry", {"btnDocs", "btnNew", "btnSave", "btnExit"}},
        {"frmTimeEntry", {"btnNew", "btnSave", "btnExit"}},
        {"frmEmployeeTimeNavigator", {"btnRefresh", "btnExit"}},
        {"frmEmployeeTimeReport", {"btnPrint", "btnExit"}},
        {"frmCalendarNavigator", {"btnPrintMonth", "btnExit"}},
        {"frmCalendarEvent", {"btnNew", "btnSave", "btnExit"}},
        {"frmBillingNavigator", {"btnCreateInvoices", "btnExit"}},
        {"frmQBSync", {"btnSendNewInvoices", "btnExit"}},
        {"frmDocManager", {"btnBrowse", "btnUpdateDocument"}},
    };
    const struct {
        const char* name;
        QSize screen;
    } screens[] = {{"1366x768", {1366, 768}},
                   {"1600x1000 at 125%", {1280, 800}},
                   // smaller still: most windows scroll
                   {"1024x600", {1024, 600}}};

    for (const auto& s : screens) {
        MDI* mdi = mainWindowOn(s.screen);
        const QRect work = mdi->mdiArea()->contentsRect();
        for (const auto& w : windows) {
            SCOPED_TRACE(std::string(w.form) + " on " + s.name);
            QWidget* form = forms::loadByName(w.form);
            ASSERT_TRUE(form);
            if (auto* workspace = dynamic_cast<core::ContractWorkspace*>(form))
                workspace->LoadContractByID(contract);
            settle();
            QMdiSubWindow* frame = forms::frameOf(form);
            ASSERT_TRUE(frame);
            EXPECT_TRUE(work.contains(frame->geometry()))
                << "frame " << frame->width() << "x" << frame->height() << " in " << work.width() << "x" << work.height();
            auto* area = qobject_cast<QScrollArea*>(frame->widget());
            ASSERT_TRUE(area);
            for (const QString& name : w.buttons) {
                auto* button = form->findChild<QAbstractButton*>(name);
                ASSERT_TRUE(button && button->isVisible()) << name.toStdString();
                EXPECT_TRUE(reachable(area, button)) << name.toStdString();
            }
            for (QWidget* control : controlsOf(form))
                EXPECT_TRUE(reachable(area, control)) << control->objectName().toStdString();
            const core::ChangesAnswered answered;
            forms::closeAll();
            core_tests::flushDeletes();
        }
        delete mdi;
        core_tests::flushDeletes();
    }
}

// The employee picker keeps clear of the buttons beside it however narrow its frame is made:
// the form then scrolls instead of squeezing its controls over one another.
TEST_F(ScreenFit, TheEmployeePickerKeepsClearOfItsButtonsAtEveryWidth)
{
    mainWindowOn({1366, 768});
    QWidget* form = forms::loadByName("frmEmployeeEntry");
    ASSERT_TRUE(form);
    QMdiSubWindow* frame = forms::frameOf(form);
    auto* picker = child<QComboBox>(form, "cmbName");
    for (int width : {1300, 900, 700, 500, 300}) {
        SCOPED_TRACE(width);
        frame->resize(width, frame->height());
        settle();
        QRect next = child<QWidget>(form, "btnDocs")->geometry();
        EXPECT_LE(picker->geometry().right(), next.left());
        for (const char* name : {"btnNew", "btnSave", "btnExit"}) {
            const QRect button = child<QWidget>(form, name)->geometry();
            EXPECT_LE(next.right(), button.left()) << name;
            next = button;
            EXPECT_TRUE(reachable(qobject_cast<QScrollArea*>(frame->widget()), child<QWidget>(form, name))) << name;
        }
        EXPECT_GE(picker->width(), picker->minimumSizeHint().width());
    }
}

} // namespace
