// How fast the record editors open and show a record of the large firm's big contract (the
// accident and inspection editors list its 20,000 drivers and 20,000 vehicles), and the employee
// editor one employee, each beside the same queries read natively, and how long saving an
// accident with its automatic issue takes beside its two inserts run natively.
//
//   bench_editors                       a generated SQLite database in a temporary folder
//   bench_editors --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_editors --small               a small firm, for a quick look
#include "GenerateFirm.h"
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
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void settle() { QCoreApplication::processEvents(); }

// Median of five openings after one untimed; every editor is closed again, untimed, in between.
double timeOpening(const std::function<void()>& open)
{
    QList<double> ms;
    for (int i = 0; i < 6; ++i) {
        forms::closeAll();
        settle();
        QElapsedTimer t;
        t.start();
        open();
        settle();
        if (i > 0)
            ms << t.nsecsElapsed() / 1e6;
    }
    forms::closeAll();
    settle();
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

db::Sql contractDrivers(qint64 c, const db::Dialect& d)
{
    return {"SELECT ID, FirstName, LastName, MiddleName FROM Driver WHERE ContractID = ? ORDER BY " +
                d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", " + d.asc(d.ci("MiddleName")) + ", ID",
            {c}};
}
db::Sql contractVehicles(qint64 c, const db::Dialect& d)
{
    return {"SELECT ID, Unit FROM Vehicle WHERE ContractID = ? ORDER BY " + d.asc(d.ci("Unit")) + ", ID", {c}};
}

struct EditorOp {
    const char* what;
    const char* table;
    std::function<QWidget*()> load;
    // The lists the editor fills to open and show a record (the record's own query follows).
    std::function<QList<db::Sql>(qint64 contractID, const db::Dialect& d)> lists;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString connection;
    bench::FirmSize size;
    if (!bench::readArguments(app.arguments(), "bench_editors", connection, size))
        return 2;
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    const bench::Firm firm = bench::generateFirm(database, size, true);
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    bench::NativeConnection native(target);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }
    modMain::SetUser(firm.adminID, "admin", "Admin");
    const qint64 big = firm.bigContractID;
    const db::Dialect& d = database.dialect();

    const EditorOp ops[] = {
        {"vehicle editor", "Vehicle", [] { return forms::load<frmVehicleEntry>(); },
         [](qint64, const db::Dialect& d) {
             return QList<db::Sql>{{"SELECT ID, Name FROM VehicleType ORDER BY " + d.ci("Name") + ", ID"}};
         }},
        {"driver editor", "Driver", [] { return forms::load<frmDriverEntry>(); },
         [](qint64, const db::Dialect&) { return QList<db::Sql>{{"SELECT State FROM State ORDER BY State"}}; }},
        {"contract note editor", "ContractNote", [] { return forms::load<frmContractNotesEntry>(); },
         [](qint64, const db::Dialect&) { return QList<db::Sql>{}; }},
        {"issue editor", "Issues", [] { return forms::load<frmIssueEntry>(); },
         [](qint64, const db::Dialect& d) {
             return QList<db::Sql>{{"SELECT ID, Name FROM IssueStatus ORDER BY " + d.asc(d.ci("Name")) + ", ID"},
                                   {"SELECT ID, Name FROM Issuepriority ORDER BY ID"}};
         }},
        {"accident editor", "Accident", [] { return forms::load<frmAccidentEntry>(); },
         [](qint64 c, const db::Dialect& d) { return QList<db::Sql>{contractDrivers(c, d), contractVehicles(c, d)}; }},
        {"roadside inspection editor", "RoadsideInspection", [] { return forms::load<frmRoadsideInspectionEntry>(); },
         [](qint64 c, const db::Dialect& d) { return QList<db::Sql>{contractDrivers(c, d), contractVehicles(c, d)}; }},
    };

    bench::Report report("Record editors");
    for (const EditorOp& op : ops) {
        const qint64 id =
            database.scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE ContractID = ?").arg(op.table), {big}).toLongLong();
        QList<db::Sql> queries = op.lists(big, d);
        queries << db::Sql(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(op.table), {id});
        const double open = timeOpening([&] { dynamic_cast<core::RecordEditor*>(op.load())->LoadRecord(id); });
        int rows = 0;
        const double bare = bench::timeIt([&] {
            rows = 0;
            for (const db::Sql& q : queries)
                rows += native.read(q);
        });
        // A window opening with its record: twice the bare SQL plus 16 ms, however long its lists.
        report.add(bench::Result{QStringLiteral("open the %1 on a record").arg(op.what), rows, open, bare,
                                 bench::Bound::Small});
    }

    // The employee editor opened, and an active employee chosen in its picker (every employee,
    // the types, states and permissions; his row, notes, tasks and rights), beside the
    // statements it runs.
    {
        const qint64 employee = database.scalar("SELECT MIN(ID) FROM Employee WHERE Inactive = 0").toLongLong();
        const auto open = [&] {
            auto* picker = forms::load<frmEmployeeEntry>()->findChild<QComboBox*>("cmbName");
            modMain::SelectLookupID(picker, employee);
        };
        const QList<db::Sql> queries = bench::statementsOf(database, open);
        const double ms = timeOpening(open);
        int rows = 0;
        const double bare = bench::timeIt([&] {
            rows = 0;
            for (const db::Sql& q : queries)
                rows += std::max(native.read(q), 0);
        });
        report.add(bench::Result{"open the employee editor on an employee", rows, ms, bare, bench::Bound::Small});
    }

    // A new recordable accident without a report, and the issue it raises.
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QString marker = QStringLiteral("Bench accident");
        const double save = bench::timeIt([&] {
            data::ContractRecord a;
            a.contractID = big;
            a.values = {{"Recordable", true}, {"AccidentReport", false}, {"DriverName", "Lee, Ann "},
                        {"Description", marker}, {"AccidentDate", now.date()}};
            data::saveAccident(a, "admin", now);
        });
        const QString stamp = now.toString("yyyy-MM-dd HH:mm:ss");
        const QString day = now.date().toString("yyyy-MM-dd");
        const double bare = bench::timeIt([&] {
            native.exec({"BEGIN"});
            native.exec({"INSERT INTO Accident (EnteredBy, EnteredDate, ContractID, EditedBy, EditedDate, AccidentDate, "
                         "Recordable, AccidentReport, DriverName, Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {"admin", stamp, big, "admin", stamp, day, 1, 0, "Lee, Ann ", marker}});
            native.exec({"INSERT INTO Issues (EnteredBy, EnteredDate, ContractID, Category, ItemID, ItemDesc, EditedBy, "
                         "EditedDate, IssueDate, DueDate, Description, Status, Priority) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {"admin", stamp, big, "Accident", 0, "Lee, Ann ", "admin", stamp, day, day,
                          data::kNoAccidentReportIssue, "Open", "Medium"}});
            native.exec({"COMMIT"});
        });
        report.add(bench::Result{"save an accident and its automatic issue", 2, save, bare, bench::Bound::Small});
        database.exec("DELETE FROM Issues WHERE ItemDesc = ? AND Category = ?", {QString("Lee, Ann "), QString("Accident")});
        database.exec("DELETE FROM Accident WHERE Description = ?", {marker});
    }

    const int code = report.print();
    db::setCurrent(nullptr);
    return code;
}
