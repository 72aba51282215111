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
//
// Exits non-zero when an operation is outside its bound.
#include "GenerateFirm.h"
#include "Harness.h"

#include "contracts/frmContractEntry.h"
#include "contracts/frmCustomerEntry.h"
#include "core/modMain.h"
#include "platform/FlexGrid.h"
#include "staff/frmEmployeeEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The offscreen platform warns once per window about size hints it cannot pass on.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The windows on screen (the one measured; an earlier one is closed before the next opens).
QList<QWidget*>& windows()
{
    static QList<QWidget*> list;
    return list;
}

// Runs the events a change left behind (layouts, deferred work), then the paint that shows
// it. A window paints its changes on its next frame, a timer later; here that frame is
// painted at once, so every operation is timed up to the moment its result is on screen.
void paint()
{
    QElapsedTimer T; T.start();
    QCoreApplication::processEvents();
    if (qEnvironmentVariableIsSet("FTRACE")) fprintf(stderr, "events %.2f\n", T.nsecsElapsed()/1e6);
    for (QWidget* w : windows()) {
        if (w->isVisible()) {
            QEvent frame(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(w, &frame);
        }
    }
    if (qEnvironmentVariableIsSet("FTRACE")) fprintf(stderr, "paint %.2f\n", T.nsecsElapsed()/1e6);
}

// Shows a window and paints it: the window the following operations are painted in.
void showWindow(QWidget* window)
{
    windows() = {window};
    window->show();
    paint();
}

class Bench {
public:
    Bench(db::Database& database, bench::NativeConnection& native, QString only)
        : db_(database), native_(native), only_(std::move(only))
    {
    }

    // Times an operation against the native reading of the statements it runs. A list is
    // bound by its length; a window opening and a record load by the small bound.
    enum Kind { List, Opening };
    void measure(const QString& what, const std::function<int()>& rowsShown, const std::function<void()>& run,
                 const std::function<void()>& prepare = {}, Kind kind = List)
    {
        if (!what.contains(only_))
            return;
        if (prepare)
            prepare();
        const QList<db::Sql> statements = bench::statementsOf(db_, run);
        auto native = [&] {
            if (native_.readAll(statements) < 0)
                std::fprintf(stderr, "native: %s\n", qPrintable(native_.error()));
        };
        const bench::Timing t = bench::timeBoth(run, native, prepare, qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 9);
        const int rows = rowsShown();
        if (kind == List)
            report_.add(what, rows, t.program, t.native);
        else
            report_.add(bench::Result{what, rows, t.program, t.native, bench::Bound::Small});
        std::printf("  %-58s %8.1f ms %8.1f ms  (%lld statements)\n", qPrintable(what), t.program, t.native,
                    qlonglong(statements.size()));
        std::fflush(stdout);
    }

    int print() const { return report_.print(); }

private:
    db::Database& db_;
    bench::NativeConnection& native_;
    QString only_;
    bench::Report report_{"Windows on a large firm (program beside the same statements read natively)"};
};

template <class T> T* child(QWidget* w, const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }

// Chooses a picker's entry again: from no choice to that entry, as a user's pick reaches it.
std::function<void()> clearPicker(QComboBox* picker)
{
    return [picker] {
        const QSignalBlocker block(picker);
        picker->setCurrentIndex(-1);
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);

    QString connection, only;
    bench::FirmSize size;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            connection = args[++i];
        } else if (args[i] == "--only" && i + 1 < args.size()) {
            only = args[++i];
        } else if (args[i] == "--small") {
            size.clients = 50;
            size.contracts = 200;
            size.bigContractVehicles = size.bigContractDrivers = 2000;
            size.bigContractIssues = 500;
        } else {
            std::fprintf(stderr, "usage: bench_workspace [--db CONNECTION] [--small] [--only TEXT]\n");
            return 2;
        }
    }
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    const bench::Firm firm = bench::generateFirm(database, size, true);
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    const qint64 big = firm.bigContractID;
    std::printf("%d contracts; the big contract %lld holds %lld vehicles and %lld drivers (%lld active)\n",
                firm.contracts, big,
                database.scalar("SELECT COUNT(*) FROM Vehicle WHERE ContractID = ?", {big}).toLongLong(),
                database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ?", {big}).toLongLong(),
                database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ? AND Terminated = 0", {big})
                    .toLongLong());
    bench::NativeConnection native(target);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }
    Bench b(database, native, only);

    // --- the contract workspace ---------------------------------------------------------------
    std::unique_ptr<frmContractEntry> form;
    // A window closed earlier is gone before the next one opens: its teardown is not part of
    // opening the next.
    auto closeForm = [&form] {
        windows().clear();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        paint();
    };
    auto openForm = [&form] {
        form = std::make_unique<frmContractEntry>();
        showWindow(form.get());
    };
    auto pickerRows = [&form] { return child<QComboBox>(form.get(), "cmbContract")->count(); };
    modMain::SetUser(firm.adminID, "admin", "Admin");
    b.measure("open the workspace as Admin", pickerRows, openForm, closeForm, Bench::Opening);
    modMain::SetUser(firm.managerID, "boss", "User");
    b.measure("open the workspace as the manager of 5,000 contracts", pickerRows, openForm, closeForm,
              Bench::Opening);

    modMain::SetUser(firm.adminID, "admin", "Admin");
    closeForm();
    openForm();
    auto* tabs = child<QTabWidget>(form.get(), "SSTab1");
    auto loadBig = [&] {
        form->LoadContractByID(big);
        paint();
    };
    loadBig();
    b.measure("load a contract on the Client Info tab", [] { return 1; }, loadBig, {}, Bench::Opening);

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
              Bench::Opening);
    closeForm();

    // --- the client editor ------------------------------------------------------------------------
    std::unique_ptr<frmCustomerEntry> clients;
    auto* clientsForm = &clients;
    b.measure(
        "open the client editor", [&] { return child<QComboBox>(clients.get(), "cmbCustomer")->count(); },
        [clientsForm] {
            *clientsForm = std::make_unique<frmCustomerEntry>();
            showWindow(clientsForm->get());
        },
        [clientsForm] {
            windows().clear();
            clientsForm->reset();
            paint();
        },
        Bench::Opening);
    if (!clients) {
        clients = std::make_unique<frmCustomerEntry>();
        showWindow(clients.get());
    }
    {
        auto* picker = child<QComboBox>(clients.get(), "cmbCustomer");
        b.measure(
            "load a client in the client editor", [] { return 1; },
            [picker] {
                picker->setCurrentIndex(picker->count() / 2);
                paint();
            },
            clearPicker(picker), Bench::Opening);
    }
    windows().clear();
    clients.reset();

    // --- the employee editor ----------------------------------------------------------------------
    std::unique_ptr<frmEmployeeEntry> employees;
    auto* employeesForm = &employees;
    b.measure(
        "open the employee editor", [&] { return child<QComboBox>(employees.get(), "cmbName")->count(); },
        [employeesForm] {
            *employeesForm = std::make_unique<frmEmployeeEntry>();
            showWindow(employeesForm->get());
        },
        [employeesForm] {
            windows().clear();
            employeesForm->reset();
            paint();
        },
        Bench::Opening);
    if (!employees) {
        employees = std::make_unique<frmEmployeeEntry>();
        showWindow(employees.get());
    }
    {
        auto* picker = child<QComboBox>(employees.get(), "cmbName");
        const int admin = [&] {
            for (int i = 0; i < picker->count(); ++i)
                if (picker->itemData(i).toLongLong() == firm.adminID)
                    return i;
            return 0;
        }();
        b.measure(
            "load an employee in the employee editor", [] { return 1; },
            [picker, admin] {
                picker->setCurrentIndex(admin);
                paint();
            },
            clearPicker(picker), Bench::Opening);
    }
    windows().clear();
    employees.reset();

    const int code = b.print();
    db::setCurrent(nullptr);
    return code;
}
