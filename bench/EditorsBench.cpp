// How fast the record editors open and show a record of the large firm's big contract (the
// accident and inspection editors list its 20,000 drivers and 20,000 vehicles) and the employee
// editor one employee, and how long
// saving a new accident with its automatic issue takes in the accident editor, each up to the
// paint that shows it, beside the statements it ran run natively.
//
//   bench_editors                       a generated SQLite database in a temporary folder
//   bench_editors --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_editors --small               a small firm, for a quick look
//   bench_editors --only TEXT, --runs N, --scale N   as bench_workspace
#include "Harness.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Accidents.h"
#include "records/frmAccidentEntry.h"
#include "records/frmContractNotesEntry.h"
#include "records/frmDriverEntry.h"
#include "records/frmIssueEntry.h"
#include "records/frmRoadsideInspectionEntry.h"
#include "records/frmVehicleEntry.h"
#include "staff/frmEmployeeEntry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <functional>

namespace {

struct EditorOp {
    const char* what;
    const char* table;
    std::function<QWidget*()> load;
};

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!setup.start(app.arguments(), "bench_editors"))
        return setup.exitCode();
    db::Database& database = setup.database;
    modMain::SetUser(setup.firm.adminID, "admin", "Admin");
    const qint64 big = setup.firm.bigContractID;

    const EditorOp ops[] = {
        {"vehicle editor", "Vehicle", [] { return forms::load<frmVehicleEntry>(); }},
        {"driver editor", "Driver", [] { return forms::load<frmDriverEntry>(); }},
        {"contract note editor", "ContractNote", [] { return forms::load<frmContractNotesEntry>(); }},
        {"issue editor", "Issues", [] { return forms::load<frmIssueEntry>(); }},
        {"accident editor", "Accident", [] { return forms::load<frmAccidentEntry>(); }},
        {"roadside inspection editor", "RoadsideInspection", [] { return forms::load<frmRoadsideInspectionEntry>(); }},
    };

    bench::Session s(setup, "Record editors");
    for (const EditorOp& op : ops) {
        const qint64 id =
            database.scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE ContractID = ?").arg(op.table), {big}).toLongLong();
        // A window opening with its record: twice the native time plus two frames, however long its lists.
        s.measure(
            QStringLiteral("open the %1 on a record").arg(op.what), {},
            [&] {
                QWidget* editor = op.load();
                dynamic_cast<core::RecordEditor*>(editor)->LoadRecord(id);
                bench::show(editor);
            },
            bench::closeWindows, bench::Session::Opening);
    }
    bench::closeWindows();

    // The employee editor opened, and an active employee chosen in its picker (every employee,
    // the types, states and permissions; his row, notes, tasks and rights).
    const qint64 employee = database.scalar("SELECT MIN(ID) FROM Employee WHERE Inactive = 0").toLongLong();
    s.measure(
        "open the employee editor on an employee", {},
        [&] {
            auto* editor = forms::load<frmEmployeeEntry>();
            modMain::SelectLookupID(editor->findChild<QComboBox*>("cmbName"), employee);
            bench::show(editor);
        },
        bench::closeWindows, bench::Session::Opening);
    bench::closeWindows();

    // A new recordable accident without a report, saved in the editor, and the issue it raises.
    const QString marker = QStringLiteral("Bench accident");
    auto* accidents = forms::load<frmAccidentEntry>();
    dynamic_cast<core::RecordEditor*>(accidents)->SetContractID(big);
    bench::show(accidents);
    auto* save = accidents->findChild<QPushButton*>("btnSave");
    const QVariant lastIssue = database.scalar("SELECT MAX(ID) FROM Issues");
    auto newAccident = [&] {
        database.exec("DELETE FROM Issues WHERE ID > ?", {lastIssue});
        database.exec("DELETE FROM Accident WHERE Description = ?", {marker});
        accidents->findChild<QPushButton*>("btnNew")->click();
        accidents->findChild<QComboBox*>("cmbDriver")->setCurrentIndex(1);
        accidents->findChild<QCheckBox*>("chkRecordable")->setChecked(true);
        accidents->findChild<QCheckBox*>("chkReport")->setChecked(false);
        accidents->findChild<QPlainTextEdit*>("txtNotes")->setPlainText(marker);
        bench::paint();
    };
    s.measure(
        "save a new accident and its automatic issue in the editor",
        {},
        [&] {
            save->click();
            bench::paint();
        },
        newAccident, bench::Session::Opening);
    newAccident();
    bench::closeWindows();
    modMain::SetUser(0, "", "");
    return s.print();
}
