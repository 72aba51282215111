// How fast the contract workspace is on a large firm: opening it (the picker of 5,000
// contracts), loading a contract, and filling every record grid of a contract with 20,000
// vehicles and 20,000 drivers, each beside the time its bare SQL takes on the same database.
//
//   bench_workspace                       a generated SQLite database in a temporary folder
//   bench_workspace --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_workspace --small               a small firm, for a quick look
#include "BenchTiming.h"
#include "GenerateFirm.h"

#include "contracts/frmContractEntry.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "platform/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <cstdio>
#include <memory>

using bench::bareRows;
using bench::Line;
using bench::settle;
using bench::timeIt;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bench::FirmDatabase firmDb;
    if (const int exit = bench::openFirm(app.arguments(), "bench_workspace", firmDb))
        return exit;
    const bench::Firm& firm = firmDb.firm;

    QList<Line> lines;
    std::unique_ptr<frmContractEntry> form;

    // Opening the workspace fills every list; the picker is the one that grows with the firm.
    struct Opener {
        const char* what;
        qint64 user;
        const char* type;
    };
    for (const Opener& o : {Opener{"open the workspace, Admin", firm.adminID, "Admin"},
                            Opener{"open the workspace, manager of every contract", firm.managerID, "User"}}) {
        modMain::SetUser(o.user, o.type, o.type);
        const double open = timeIt([&] {
            form.reset();
            form = std::make_unique<frmContractEntry>();
            form->show();
            settle();
        });
        const db::Sql picker = frmContractEntry::pickerQuery();
        int rows = 0;
        const double bare = timeIt([&] { rows = bareRows(picker); });
        lines << Line{QString::fromLatin1(o.what) + " (picker query)", rows, open, bare};
    }

    // Loading the big contract on the "Client Info" tab.
    modMain::SetUser(firm.adminID, "admin", "Admin");
    form.reset();
    form = std::make_unique<frmContractEntry>();
    form->resize(form->sizeHint());
    form->show();
    settle();
    const QString big = QString::number(firm.bigContractID);
    {
        const double load = timeIt([&] {
            form->LoadContractByID(big);
            settle();
        });
        const double bare = timeIt([&] {
            bareRows({"SELECT * FROM ServiceContract WHERE ID = ?", {firm.bigContractID}});
            bareRows({"SELECT EmployeeID FROM ServiceContractSpecialist WHERE ServiceContractID = ?",
                      {firm.bigContractID}});
        });
        lines << Line{"load a contract (Client Info tab)", 1, load, bare};
    }

    // Every record grid of the big contract, its tab on screen.
    struct GridOp {
        int tab;
        const char* what;
        void (frmContractEntry::*loader)();
    };
    const GridOp grids[] = {
        {frmContractEntry::TabVehicles, "vehicles grid", &frmContractEntry::LoadVehicleGrid},
        {frmContractEntry::TabDrivers, "drivers grid (active only)", &frmContractEntry::LoadDriverGrid},
        {frmContractEntry::TabIssues, "issues grid", &frmContractEntry::LoadIssueGrid},
        {frmContractEntry::TabAccidents, "accidents grid (recordable only)", &frmContractEntry::LoadAccidentGrid},
        {frmContractEntry::TabInspections, "roadside inspections grid", &frmContractEntry::LoadInspectionGrid},
        {frmContractEntry::TabDrugTests, "drug and alcohol tests grid", &frmContractEntry::LoadDrugTestGrid},
        {frmContractEntry::TabRegDocs, "registration documents grid", &frmContractEntry::LoadRegDocsGrid},
        {frmContractEntry::TabScores, "safety scores grid", &frmContractEntry::LoadScoresGrid},
        {frmContractEntry::TabContacts, "client contacts grid", &frmContractEntry::LoadContactsGrid},
        {frmContractEntry::TabNotes, "notes grid", &frmContractEntry::LoadNotesGrid},
        {frmContractEntry::TabReports, "onsite reports grid", &frmContractEntry::LoadOnsiteContractGrid},
        {frmContractEntry::TabBilling, "invoices grid", &frmContractEntry::LoadBillingGrid},
    };
    auto* tabs = form->findChild<QTabWidget*>("SSTab1");
    for (const GridOp& g : grids) {
        tabs->setCurrentIndex(g.tab);
        settle();
        const double fill = timeIt([&] {
            (form.get()->*g.loader)();
            settle();
        });
        const db::Sql sql = form->gridQuery(g.tab);
        const double bare = timeIt([&] { bareRows(sql); });
        lines << Line{QString::fromLatin1(g.what), form->gridOfTab(g.tab)->rows() - 1, fill, bare};
    }

    // Choosing the big contract in the picker while its vehicles are on screen.
    tabs->setCurrentIndex(frmContractEntry::TabVehicles);
    settle();
    {
        const double load = timeIt([&] {
            form->LoadContractByID(big);
            settle();
        });
        const double bare = timeIt([&] {
            bareRows({"SELECT * FROM ServiceContract WHERE ID = ?", {firm.bigContractID}});
            bareRows(form->gridQuery(frmContractEntry::TabVehicles));
        });
        lines << Line{"load a contract on the Vehicles tab", form->gridOfTab(frmContractEntry::TabVehicles)->rows() - 1,
                      load, bare};
    }

    bench::print(lines, "workspace ms");
    form.reset();
    db::setCurrent(nullptr);
    return 0;
}
