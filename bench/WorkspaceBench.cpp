// How fast the windows users work in all day are on a large firm, each operation beside the
// same statements read through the database's own C interface (SQLite's C API, libpq) with
// every value read, in the same run and on the same database:
//  - opening the contract workspace, as Admin and as the manager of 5,000 contracts, up to its
//    first paint with the picker filled, beside every statement the opening runs;
//  - loading a contract on the Client Info tab and on the Vehicles tab;
//  - every one of the twelve record grids of a contract with 20,000 vehicles and 20,000
//    drivers (18,000 of them active), its tab on screen, up to the paint that shows it;
//  - opening the client and the employee editor, and loading a record in each.
// The statements of each operation are recorded while it runs, so the native figure reads
// exactly what the program read.
//
//   bench_workspace                       a generated SQLite database in a temporary folder
//   bench_workspace --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_workspace --small               a small firm, for a quick look
//   bench_workspace --only TEXT           only the operations whose name holds TEXT
//   bench_workspace --runs N              the median of at least N runs of each (5 or more; 9 unless
//                                         given), more for a quick one until it ran half a second
//   bench_workspace --scale N             the firm N times over (its copies under new IDs), to see how
//                                         each operation grows with the firm
//
// Exits non-zero when an operation is outside its bound.
#include "Harness.h"

#include "contracts/frmContractEntry.h"
#include "contracts/frmCustomerEntry.h"
#include "core/modMain.h"
#include "grid/FlexGrid.h"
#include "staff/frmEmployeeEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using bench::paint;
using bench::Session;

template <class T> T* child(QWidget* w, const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }

// Chooses a picker's entry again: from no choice to that entry, as a user's pick reaches it.
std::function<void()> clearPicker(QComboBox* picker)
{
    return [picker] {
        const QSignalBlocker block(picker);
        picker->setCurrentIndex(-1);
    };
}

// Opening an editor (a window of class W), then loading a record in it by choosing the
// entry of its picker that `entry` names.
template <class W>
void editor(Session& b, const QString& window, const char* pickerName, const QString& record,
            const std::function<int(QComboBox*)>& entry)
{
    std::unique_ptr<W> w;
    auto open = [&w] {
        w = std::make_unique<W>();
        bench::show(w.get());
    };
    auto close = [&w] {
        w.reset();
        paint();
    };
    b.measure(
        "open the " + window, [&] { return child<QComboBox>(w.get(), pickerName)->count(); }, open, close,
        Session::Opening);
    if (!w)
        open();
    QComboBox* picker = child<QComboBox>(w.get(), pickerName);
    const int chosen = entry(picker);
    b.measure(
        "load " + record + " in the " + window, [] { return 1; },
        [picker, chosen] {
            picker->setCurrentIndex(chosen);
            paint();
        },
        clearPicker(picker), Session::Opening);
}

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!setup.start(app.arguments(), "bench_workspace"))
        return setup.exitCode();
    db::Database& database = setup.database;
    const bench::Firm& firm = setup.firm;
    const qint64 big = firm.bigContractID;
    std::printf("%d contracts; the big contract %lld holds %lld vehicles and %lld drivers (%lld active)\n",
                firm.contracts, big,
                database.scalar("SELECT COUNT(*) FROM Vehicle WHERE ContractID = ?", {big}).toLongLong(),
                database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ?", {big}).toLongLong(),
                database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ? AND Terminated = 0", {big})
                    .toLongLong());
    Session b(setup, firm.scale > 1 ? QStringLiteral("Windows on a large firm, %1 times over (program beside the same "
                                                     "statements run natively)")
                                          .arg(firm.scale)
                                    : QStringLiteral("Windows on a large firm (program beside the same statements run "
                                                     "natively)"));

    // --- the contract workspace ---------------------------------------------------------------
    std::unique_ptr<frmContractEntry> form;
    // A window closed earlier is gone before the next one opens: its teardown is not part of
    // opening the next.
    auto closeForm = [&form] {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        paint();
    };
    auto openForm = [&form] {
        form = std::make_unique<frmContractEntry>();
        bench::show(form.get());
    };
    auto pickerRows = [&form] { return child<QComboBox>(form.get(), "cmbContract")->count(); };
    modMain::SetUser(firm.adminID, "admin", "Admin");
    b.measure("open the workspace as Admin", pickerRows, openForm, closeForm, Session::Opening);
    modMain::SetUser(firm.managerID, "boss", "User");
    b.measure(QStringLiteral("open the workspace as the manager of %L1 contracts").arg(firm.contracts), pickerRows,
              openForm, closeForm, Session::Opening);

    modMain::SetUser(firm.adminID, "admin", "Admin");
    closeForm();
    openForm();
    auto* tabs = child<QTabWidget>(form.get(), "SSTab1");
    auto loadBig = [&] {
        form->LoadContractByID(big);
        paint();
    };
    loadBig();
    b.measure("load a contract on the Client Info tab", [] { return 1; }, loadBig, {}, Session::Opening);

    // Every record grid of the big contract, its tab on screen.
    struct GridOp {
        int tab;
        const char* what;
        void (frmContractEntry::*loader)();
    };
    const GridOp grids[] = {
        {frmContractEntry::TabVehicles, "vehicles grid", &frmContractEntry::LoadVehicleGrid},
        {frmContractEntry::TabDrivers, "drivers grid (active only)", &frmContractEntry::LoadDriverGrid},
        {frmContractEntry::TabAccidents, "accidents grid (recordable only)", &frmContractEntry::LoadAccidentGrid},
        {frmContractEntry::TabInspections, "roadside inspections grid", &frmContractEntry::LoadInspectionGrid},
        {frmContractEntry::TabDrugTests, "drug and alcohol tests grid", &frmContractEntry::LoadDrugTestGrid},
        {frmContractEntry::TabRegDocs, "registration documents grid", &frmContractEntry::LoadRegDocsGrid},
        {frmContractEntry::TabScores, "safety scores grid", &frmContractEntry::LoadScoresGrid},
        {frmContractEntry::TabContacts, "client contacts grid", &frmContractEntry::LoadContactsGrid},
        {frmContractEntry::TabNotes, "notes grid", &frmContractEntry::LoadNotesGrid},
        {frmContractEntry::TabBilling, "invoices grid", &frmContractEntry::LoadBillingGrid},
        {frmContractEntry::TabIssues, "issues grid", &frmContractEntry::LoadIssueGrid},
        {frmContractEntry::TabReports, "onsite reports grid", &frmContractEntry::LoadOnsiteContractGrid},
    };
    for (const GridOp& g : grids) {
        tabs->setCurrentIndex(g.tab);
        paint();
        b.measure(
            QString::fromLatin1(g.what), [&] { return form->gridOfTab(g.tab)->rows() - 1; },
            [&] {
                (form.get()->*g.loader)();
                paint();
            });
    }

    tabs->setCurrentIndex(frmContractEntry::TabVehicles);
    paint();
    b.measure("load a contract on the Vehicles tab",
              [&] { return form->gridOfTab(frmContractEntry::TabVehicles)->rows() - 1; }, loadBig, {},
              Session::Opening);
    closeForm();

    // --- the client and the employee editor ------------------------------------------------------
    editor<frmCustomerEntry>(b, "client editor", "cmbCustomer", "a client",
                             [](QComboBox* picker) { return picker->count() / 2; });
    editor<frmEmployeeEntry>(b, "employee editor", "cmbName", "an employee", [&firm](QComboBox* picker) {
        for (int i = 0; i < picker->count(); ++i)
            if (picker->itemData(i).toLongLong() == firm.adminID)
                return i;
        return 0;
    });

    return b.print();
}
