// How fast the contract workspace is on a large firm: opening it (the picker of 5,000
// contracts), loading a contract, and filling every record grid of a contract with 20,000
// vehicles and 20,000 drivers, each beside the time its bare SQL takes on the same database.
//
//   bench_workspace                       a generated SQLite database in a temporary folder
//   bench_workspace --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_workspace --small               a small firm, for a quick look
#include "GenerateFirm.h"

#include "contracts/frmContractEntry.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "db/ConnectionString.h"
#include "db/Schema.h"
#include "platform/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRuns = 5;

// Median of kRuns timed runs after one untimed warm-up, in milliseconds.
double timeIt(const std::function<void()>& run)
{
    run();
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms[kRuns / 2];
}

// The query alone: executed and every value of every row read.
int bareRows(const db::Sql& sql)
{
    QSqlQuery q = db::current().query(sql);
    const int cols = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            (void)q.value(c);
        ++rows;
    }
    return rows;
}

void settle() { QCoreApplication::processEvents(); }

struct Line {
    QString operation;
    int rows;
    double workspace;
    double bare;
};

void print(const QList<Line>& lines)
{
    std::printf("\n%-52s %7s %14s %12s %7s\n", "operation", "rows", "workspace ms", "bare SQL ms", "ratio");
    for (const Line& l : lines)
        std::printf("%-52s %7d %14.1f %12.1f %7.2f\n", qPrintable(l.operation), l.rows, l.workspace, l.bare,
                    l.bare > 0 ? l.workspace / l.bare : 0.0);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString connection;
    bench::FirmSize size;
    if (!bench::readArguments(app.arguments(), "bench_workspace", connection, size))
        return 2;
    QTemporaryDir tmp;
    if (connection.isEmpty())
        connection = "Driver=SQLite;Database=" + tmp.filePath("bench.db");

    db::ConnectionSpec target;
    QString error;
    if (!db::parseConnectionString(connection, target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    db::Database database;
    if (!database.open(target, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    db::setCurrent(&database);
    db::schema::createOrUpgrade(database);
    std::printf("Database: %s\n", qPrintable(db::describe(target)));
    const bench::Firm firm = bench::generateFirm(database, size, true);
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    std::printf("%d contracts; the big contract %lld holds %lld vehicles and %lld drivers\n", firm.contracts,
                firm.bigContractID,
                database.scalar("SELECT COUNT(*) FROM Vehicle WHERE ContractID = ?", {firm.bigContractID}).toLongLong(),
                database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ?", {firm.bigContractID}).toLongLong());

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
    const qint64 big = firm.bigContractID;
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

    print(lines);
    form.reset();
    db::setCurrent(nullptr);
    return 0;
}
