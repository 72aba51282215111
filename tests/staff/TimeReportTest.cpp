// The employee time report dialog: what it opens with, every employee or one, and the
// employee editor's "Time Report" button that opens it on the employee shown.
#include "TimeFixture.h"
#include "staff/Register.h"

#include "staff/frmEmployeeEntry.h"
#include "reports/Viewer.h"
#include "staff/frmEmployeeTimeReport.h"
#include "support/Widgets.h"

#include <QCheckBox>
#include <QDateEdit>

using namespace testing_support;
using namespace time_fixture;


namespace {

using TimeReport = TimeFixture;

TEST_F(TimeReport, AllEmployeesOrOne)
{
    const qint64 ann = addEmployee("Avery", "Ann", "ann");
    addEmployee("Avery", "Ann", "ann2");
    const qint64 cy = addEmployee("Cole", "Cy", "cy", 0, true);
    auto form = std::make_unique<frmEmployeeTimeReport>();
    EXPECT_EQ(itemsOf(child<QComboBox>(form.get(), "cmbEmployee")),
              QStringList({"*** All Employees ***", "Avery, Ann", "Avery, Ann", "Boss, Bea"}));
    EXPECT_FALSE(child<QCheckBox>(form.get(), "chkDetails")->isChecked());
    frmEmployeeTimeReport::ReportChoice c = form->choice();
    EXPECT_EQ(c.startDate, kToday);
    EXPECT_EQ(c.endDate, kToday);
    EXPECT_EQ(c.employeeID, 0);
    EXPECT_EQ(c.employeeName, "*** All Employees ***");
    EXPECT_FALSE(c.showDetails);

    struct Case {
        const char* name;
        qint64 id;
    } cases[] = {
        {"Avery, Ann", ann},   // the first of two of that name
        {"", ann},             // no name changes nothing
        {"Cole, Cy", cy},      // the editor also shows employees who have left
        {"Nobody, Known", cy},   // no such employee: the choice stays
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        form->SetEmployee(k.name);
        c = form->choice();
        EXPECT_EQ(c.employeeID, k.id);
    }
    child<QCheckBox>(form.get(), "chkDetails")->setChecked(true);
    child<QDateEdit>(form.get(), "dtStart")->setDate(QDate(2010, 11, 1));
    c = form->choice();
    EXPECT_EQ(c.employeeName, "Cole, Cy");
    EXPECT_EQ(c.startDate, QDate(2010, 11, 1));
    EXPECT_TRUE(c.showDetails);

    // "Print" previews the report of that choice.
    entry(cy, QDate(2010, 11, 5), 3, work, "Cy's day");
    entry(ann, QDate(2010, 11, 5), 4, work, "Ann's day");
    click(form.get(), "btnPrint");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    auto* viewer = dynamic_cast<Viewer*>(forms::findByClass("Viewer"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->report(), nullptr);
    EXPECT_EQ(viewer->report()->layoutName(), "crptEmployeeTimeReport");
    EXPECT_EQ(viewer->report()->data().rows.size(), 1);
    form->findChild<QComboBox*>("cmbEmployee")->setCurrentIndex(0);   // every employee
    click(form.get(), "btnPrint");
    EXPECT_EQ(viewer->report()->data().rows.size(), 2);
}

TEST_F(TimeReport, TheEmployeeEditorOpensItOnTheEmployeeShown)
{
    registerStaffForms();
    const qint64 ann = addEmployee("Avery", "Ann", "ann");
    frmEmployeeEntry* editor = forms::load<frmEmployeeEntry>();
    editor->LoadUser(QString::number(ann));
    click(editor, "btnTimeReport");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    auto* dialog = dynamic_cast<frmEmployeeTimeReport*>(forms::findByClass("frmEmployeeTimeReport"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->choice().employeeID, ann);
    EXPECT_EQ(dialog->choice().employeeName, "Avery, Ann");
}

} // namespace
