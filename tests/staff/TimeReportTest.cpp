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
    // Two employees share one name, to show that the dialog tells them apart by ID; Cy is made
    // inactive.
    const qint64 ann = addEmployee("Avery", "Ann", "ann");
    const qint64 ann2 = addEmployee("Avery", "Ann", "ann2");
    const qint64 cy = addEmployee("Cole", "Cy", "cy", 0, true);
    auto form = std::make_unique<frmEmployeeTimeReport>();
    // Inactive Cy is not offered; the all-employees item comes first, then employees in name
    // order, both Anns included.
    EXPECT_EQ(itemsOf(child<QComboBox>(form.get(), "cmbEmployee")),
              QStringList({"*** All Employees ***", "Avery, Ann", "Avery, Ann", "Boss, Bea"}));
    EXPECT_FALSE(child<QCheckBox>(form.get(), "chkDetails")->isChecked());
    // The default choice runs from today to today, covers every employee (ID 0) and shows no
    // details.
    frmEmployeeTimeReport::ReportChoice c = form->choice();
    EXPECT_EQ(c.startDate, kToday);
    EXPECT_EQ(c.endDate, kToday);
    EXPECT_EQ(c.employeeID, 0);
    EXPECT_EQ(c.employeeName, "*** All Employees ***");
    EXPECT_FALSE(c.showDetails);

    struct Case {
        const char* what;
        qint64 given;
        qint64 chosen;
    } cases[] = {
        {"the second of two of one name", ann2, ann2},
        {"the first of them", ann, ann},
        {"no employee changes nothing", 0, ann},
        {"one who has left, as the editor shows him", cy, cy},
        {"no such employee: the choice stays", 9999, cy},
    };
    // Each case starts from the choice the one before it left: 0 or an unknown ID keeps that
    // choice, and an inactive employee is still chosen when named by ID.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        form->SetEmployee(k.given);
        c = form->choice();
        EXPECT_EQ(c.employeeID, k.chosen);
    }
    child<QCheckBox>(form.get(), "chkDetails")->setChecked(true);
    child<QDateEdit>(form.get(), "dtStart")->setDate(QDate(2010, 11, 1));
    c = form->choice();
    // Cy's name is given even though he is not in the list.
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
    // With Cy chosen, the report holds only his entry; after every employee is chosen, the same
    // Viewer's report holds both.
    EXPECT_EQ(viewer->report()->data().rows.size(), 1);
    form->findChild<QComboBox*>("cmbEmployee")->setCurrentIndex(0);   // every employee
    click(form.get(), "btnPrint");
    EXPECT_EQ(viewer->report()->data().rows.size(), 2);
}

// The editor hands the employee shown over by his ID: of two employees with one name, the
// second gets his own report.
TEST_F(TimeReport, TheEmployeeEditorOpensItOnTheEmployeeShown)
{
    // Registration lets the editor's button open the report dialog by name.
    registerStaffForms();
    addEmployee("Avery", "Ann", "ann");
    const qint64 second = addEmployee("Avery", "Ann", "ann2");
    frmEmployeeEntry* editor = forms::load<frmEmployeeEntry>();
    // The second of the two same-named employees is loaded, so the dialog must take the ID, not
    // the name, to choose him.
    editor->LoadUser(second);
    click(editor, "btnTimeReport");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    auto* dialog = dynamic_cast<frmEmployeeTimeReport*>(forms::findByClass("frmEmployeeTimeReport"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->choice().employeeID, second);
    // The name shown is the shared one, so only the ID check above tells the two apart.
    EXPECT_EQ(dialog->choice().employeeName, "Avery, Ann");
}

} // namespace
