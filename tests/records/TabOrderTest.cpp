// The windows with date boxes walked by keyboard alone: one Tab per control, date boxes (empty
// or not) included, from the first field to the buttons and back with Shift+Tab; and a date
// typed into an empty box after a Tab is what the record stores.
#include "RecordsTest.h"

#include "records/frmAccidentEntry.h"
#include "records/frmContractNotesEntry.h"
#include "records/frmDriverEntry.h"
#include "records/frmDrugTestEntry.h"
#include "records/frmIssueEntry.h"
#include "records/frmRegDocEntry.h"
#include "records/frmRoadsideInspectionEntry.h"
#include "records/frmSafetyScoreEntry.h"
#include "records/frmVehicleEntry.h"
#include "staff/frmTimeEntry.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <optional>
#include <string>

using namespace records_test;

namespace {

// Fixture for walking focus by keyboard alone. editor<T> packs the opening into a callable, so
// each case opens its window only when its turn in the loop comes.
class TabOrder : public RecordsTest {
protected:
    // The returned lambda captures the fixture and opens T bound to contractA, which gives a new
    // record with any date boxes in their initial state.
    template <class T> std::function<QWidget*()> editor()
    {
        return [this] {
            T* f = open<T>();
            f->SetContractID(contractA);
            return f;
        };
    }
    // Names the focused widget, or a placeholder when nothing has focus, so a lost focus is
    // readable in failure output.
    static std::string focused()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : "(nothing)";
    }
    // Presses key where the focus is; true when the focus went to the control named `to`.
    static bool press(Qt::Key key, const QString& to)
    {
        // Shift is held only for Backtab, matching how Shift+Tab reaches a widget. On a wrong stop
        // the EXPECT records the failure, and the returned false lets the caller stop walking, so
        // one misplaced control does not add a failure for every control after it.
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(focused(), to.toStdString());
        return focused() == to.toStdString();
    }
};

// A date typed into a box that starts empty, reached by Tab from the control before it.
struct TypedDate {
    // Object name of the date box. It must sit in the case's order with a control on each side,
    // because the test tabs in from order[at-1] and out to order[at+1].
    const char* box;
    // Table and column the saved date is read back from through the ID shown in lblID.
    const char* table;
    const char* column;
    // Entries written with enter() before tabbing, so the save is not refused for reasons
    // unrelated to the date.
    QList<QPair<QString, QVariant>> required;   // what the save needs besides the date
};

TEST_F(TabOrder, TheKeyboardWalksEachWindowInItsOrder)
{
    // A vehicle type and a document type exist, so the vehicle and registration cases can pick
    // them when saving the typed date.
    vehicleType("Tractor");
    insert("RegistrationDocType", {{"Name", "Permit"}});
    // The three closing buttons common to most windows. The issue editor puts btnDelete before
    // them, and time entry lists its own four.
    const QStringList buttons = {"btnNew", "btnSave", "btnExit"};
    const struct {
        const char* window;
        std::function<QWidget*()> open;
        QStringList order;
        QStringList emptyDates;   // date boxes a new record shows empty
        std::optional<TypedDate> typed;
    } cases[] = {
        {"vehicle", editor<frmVehicleEntry>(),
         QStringList{"txtUnitNumber", "txtYear", "txtMake", "txtModel", "txtVIN", "txtGVWR", "dtPAI", "txtTag", "dtTag",
                     "txtTireSize", "cmbType", "txtLocation", "chkOutofService", "dtNotInService", "txtNotes"} +
             buttons,
         {"dtPAI", "dtTag", "dtNotInService"},
         TypedDate{"dtPAI", "Vehicle", "PAIDue", {{"txtUnitNumber", "T-1"}, {"cmbType", "Tractor"}}}},
        {"note", editor<frmContractNotesEntry>(), QStringList{"dtDate", "txtNote"} + buttons, {}, {}},
        {"driver", editor<frmDriverEntry>(),
         QStringList{"txtFirstName", "txtMiddleName", "txtLastName", "txtSuffix", "txtAddress1", "txtAddress2",
                     "txtCity", "cmbState", "txtZip", "txtPhone1", "txtPhone2", "txtPhone3", "txtEmail", "dtDOB",
                     "txtNotes", "chkCDL", "txtLocation", "txtSSN", "txtPassport", "dtPassport", "txtDL",
                     "cmbDLState", "txtDLClass", "dtDL", "dtMC", "dtMVR", "dtCOV", "dtHire", "chkTerm", "dtTerm",
                     "txtReason", "chkPreEmp", "chkSuspend"} +
             buttons,
         {"dtDOB", "dtPassport", "dtDL", "dtMC", "dtMVR", "dtCOV", "dtHire", "dtTerm"},
         TypedDate{"dtDOB", "Driver", "DOB", {{"txtFirstName", "Ann"}, {"txtLastName", "Lee"}}}},
        {"issue", editor<frmIssueEntry>(),
         QStringList{"dtDate", "dtDue", "cmbStatus", "cmbPriority", "txtDescription", "btnDelete"} + buttons, {}, {}},
        {"accident", editor<frmAccidentEntry>(),
         QStringList{"dtDate", "cmbDriver", "cmbVehicle", "txtCityState", "txtInjured", "txtFatal", "chkTowed",
                     "chkHazmat", "chkReport", "chkRecordable", "txtNotes"} +
             buttons,
         {}, {}},
        {"roadside inspection", editor<frmRoadsideInspectionEntry>(),
         QStringList{"dtDate", "cmbDriver", "cmbVehicle1", "cmbVehicle2", "cmbVehicle3", "chkHaveCopy", "txtNotes"} +
             buttons,
         {}, {}},
        {"registration document", editor<frmRegDocEntry>(), QStringList{"cmbType", "dtDate", "txtNotes"} + buttons,
         {"dtDate"},
         TypedDate{"dtDate", "RegistrationDoc", "ExpDate", {{"cmbType", "Permit"}, {"txtNotes", "renew"}}}},
        {"drug and alcohol test", editor<frmDrugTestEntry>(),
         QStringList{"dtDate", "cmbDriver", "cmbTestType", "chkPositive", "chkBillable", "txtNotes"} + buttons, {}, {}},
        {"safety score", editor<frmSafetyScoreEntry>(),
         QStringList{"dtDate", "txtScore1", "txtScore2", "txtScore3", "txtScore4", "txtScore5", "txtScore6",
                     "txtScore7", "txtScore8", "txtNotes"} +
             buttons,
         {}, {}},
        {"time entry", [this] { return static_cast<QWidget*>(open<frmTimeEntry>()); },
         {"cmbEmployee", "dtStartDate", "txtHours", "cmbType", "txtDesc", "btnDelete", "btnNew", "btnSave", "btnExit"},
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* f = c.open();
        // Keyboard clicks move focus only in the active window. If activation never comes, the
        // ASSERT ends the whole test.
        QApplication::setActiveWindow(f->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f->window()));
        // Date boxes listed as empty must start null on a new record.
        for (const QString& name : c.emptyDates)
            EXPECT_TRUE(w<ferrow::DateBox>(f, name)->isNull()) << name.toStdString();

        // The walk starts by setting focus on the first control directly. Each Tab must then land
        // on the next name, and the first wrong stop ends the forward walk.
        w<QWidget>(f, c.order.first())->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(focused(), c.order.first().toStdString());
        for (qsizetype i = 1; i < c.order.size(); ++i)
            if (!press(Qt::Key_Tab, c.order.at(i)))
                break;
        // The backward walk starts from the last control and expects every earlier name in turn,
        // down to index 0.
        w<QWidget>(f, c.order.last())->setFocus(Qt::OtherFocusReason);
        for (qsizetype i = c.order.size() - 2; i >= 0; --i)
            if (!press(Qt::Key_Backtab, c.order.at(i)))
                break;
        // Walking through changed nothing.
        for (const QString& name : c.emptyDates)
            EXPECT_TRUE(w<ferrow::DateBox>(f, name)->isNull()) << name.toStdString();

        // Only the vehicle, driver and registration cases type a date. The others only check the
        // order.
        if (c.typed) {
            const TypedDate& t = *c.typed;
            for (const auto& e : t.required)
                enter(f, e.first, e.second);
            // Tabbing into the empty box from its predecessor and out to its successor checks that
            // typed digits are accepted and kept when focus leaves.
            const qsizetype at = c.order.indexOf(t.box);
            w<QWidget>(f, c.order.at(at - 1))->setFocus(Qt::OtherFocusReason);
            press(Qt::Key_Tab, t.box);
            // The text is typed in month/day/year form; the stored column must hold that same day
            // after the save.
            QTest::keyClicks(QApplication::focusWidget(), "3/15/2011");
            press(Qt::Key_Tab, c.order.at(at + 1));
            testing_support::click(f, "btnSave");
            EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
            const qint64 id = label(f, "lblID").toLongLong();
            ASSERT_GT(id, 0);
            EXPECT_EQ(db::toDate(row(t.table, id).value(t.column)), QDate(2011, 3, 15));
        }
        // Closing all forms between cases keeps one case's window from taking focus or messages in
        // the next.
        forms::closeAll();
        testing_support::settle();
    }
}

} // namespace
