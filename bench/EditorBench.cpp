// How fast the record editors open and show a record of the large firm's big contract (the
// accident and inspection editors list its 20,000 drivers and vehicles), each beside the time
// of the same queries' bare SQL, and how long the save of an accident with its automatic issue
// takes beside its two bare inserts.
//
//   bench_editors                       a generated SQLite database in a temporary folder
//   bench_editors --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_editors --small               a small firm, for a quick look
#include "BenchTiming.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Accidents.h"
#include "records/frmAccidentEntry.h"
#include "records/frmContractNotesEntry.h"
#include "records/frmDriverEntry.h"
#include "records/frmIssueEntry.h"
#include "records/frmRoadsideInspectionEntry.h"
#include "records/frmVehicleEntry.h"

#include <QApplication>
#include <QDateTime>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// One row of the benchmark: a label, the table whose record is opened, a factory for the editor,
// and the bare statements that stand for the editor's own queries. main casts what `make` returns
// to core::RecordEditor and calls LoadRecord on it, so each factory has to return such an editor.
struct EditorOp {
    const char* what;
    const char* table;
    std::function<QWidget*()> make;
    // The queries the editor runs to open and show one record, the record's own last.
    QList<db::Sql> (*queries)(qint64 contractID, const db::Dialect& d);
};

// Builds the driver list the accident and inspection editors fill for one contract, with c as the
// only bound value. Rows are ordered by last, first and middle name through the dialect's
// case-insensitive ascending form, and ID comes last so drivers with equal names keep a fixed
// order.
db::Sql contractDrivers(qint64 c, const db::Dialect& d)
{
    return {"SELECT ID, FirstName, LastName, MiddleName FROM Driver WHERE ContractID = ? ORDER BY " +
                d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", " + d.asc(d.ci("MiddleName")) + ", ID",
            {c}};
}
// Builds the contract's vehicle list, ordered case-insensitively by Unit with ID as the tiebreak,
// the same way contractDrivers orders names.
db::Sql contractVehicles(qint64 c, const db::Dialect& d)
{
    return {"SELECT ID, Unit FROM Vehicle WHERE ContractID = ? ORDER BY " + d.asc(d.ci("Unit")) + ", ID", {c}};
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display the editors are created on the offscreen platform; a platform the caller
    // has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::FirmDatabase firmDb;
    // A nonzero result from bench::openFirm ends the program with that code; zero means firmDb
    // holds the firm and its open database.
    if (const int exit = bench::openFirm(app.arguments(), "bench_editors", firmDb))
        return exit;
    const bench::Firm& firm = firmDb.firm;
    db::Database& database = firmDb.database;
    // The editors and the save below run as the firm's admin, whose ID generateFirm looked up by
    // the username "admin".
    modMain::SetUser(firm.adminID, "admin", "Admin");
    // In a generated firm the lowest-ID contract, the one holding the many drivers and vehicles.
    const qint64 big = firm.bigContractID;

    // The contract note editor lists nothing, so its bare side is only the record's own row, which
    // the loop appends to every list.
    const EditorOp ops[] = {
        {"vehicle editor", "Vehicle", [] { return forms::load<frmVehicleEntry>(); },
         [](qint64, const db::Dialect& d) {
             // The vehicle types are sorted case-insensitively through d.ci, with ID as the
             // tiebreak.
             return QList<db::Sql>{{"SELECT ID, Name FROM VehicleType ORDER BY " + d.ci("Name") + ", ID"}};
         }},
        {"driver editor", "Driver", [] { return forms::load<frmDriverEntry>(); },
         [](qint64, const db::Dialect&) { return QList<db::Sql>{{"SELECT State FROM State ORDER BY State"}}; }},
        {"contract note editor", "ContractNote", [] { return forms::load<frmContractNotesEntry>(); },
         [](qint64, const db::Dialect&) { return QList<db::Sql>{}; }},
        {"issue editor", "Issues", [] { return forms::load<frmIssueEntry>(); },
         [](qint64, const db::Dialect& d) {
             // The issue editor's two lookups: the statuses by name and the priorities in ID
             // order.
             return QList<db::Sql>{{"SELECT Name FROM IssueStatus ORDER BY " + d.ci("Name") + ", ID"},
                                   {"SELECT Name FROM Issuepriority ORDER BY ID"}};
         }},
        {"accident editor (contract's drivers, vehicles)", "Accident", [] { return forms::load<frmAccidentEntry>(); },
         [](qint64 c, const db::Dialect& d) { return QList<db::Sql>{contractDrivers(c, d), contractVehicles(c, d)}; }},
        {"inspection editor (contract's drivers, vehicles)", "RoadsideInspection",
         [] { return forms::load<frmRoadsideInspectionEntry>(); },
         [](qint64 c, const db::Dialect& d) { return QList<db::Sql>{contractDrivers(c, d), contractVehicles(c, d)}; }},
    };

    QList<bench::Line> lines;
    for (const EditorOp& op : ops) {
        // The record opened is the contract's lowest-ID row of the table. If the contract has
        // none, MIN gives NULL and toLongLong turns it into 0.
        const qint64 id =
            database.scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE ContractID = ?").arg(op.table), {big}).toLongLong();
        QList<db::Sql> queries = op.queries(big, database.dialect());
        // The record's own row goes last, after the editor's lists.
        queries << db::Sql(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(op.table), {id});
        // The first function is timed: it builds the editor and loads the record. The second
        // closes every form and settles, undoing what the first one opened.
        const double open = bench::timeIt(
            [&] {
                auto* editor = dynamic_cast<core::RecordEditor*>(op.make());
                editor->LoadRecord(id);
                // Called inside the timed function, so whatever it processes counts toward the
                // open time.
                bench::settle();
            },
            [] {
                forms::closeAll();
                bench::settle();
            });
        int rows = 0;
        const double bare = bench::timeIt([&] {
            // Reset on each run so that rows holds one pass over the queries, not the sum over all
            // of timeIt's runs. For the accident editor on a big contract of 20,000 drivers and
            // 20,000 vehicles this gives 40,001 rows.
            rows = 0;
            for (const db::Sql& q : queries)
                rows += bench::bareRows(q);
        });
        lines << bench::Line{QStringLiteral("open the %1 on a record").arg(op.what), rows, open, bare};
    }
    // The save below runs with no editor window left open.
    forms::closeAll();

    // A new recordable accident without a report, and the issue it raises.
    {
        // Taken once, so every saved and every bare-inserted row carries the same time.
        const QDateTime now = QDateTime::currentDateTime();
        const double save = bench::timeIt([&] {
            data::ContractRecord a;
            a.contractID = big;
            // A recordable accident without a report is the case that raises the automatic issue,
            // as the bare side's issue text shows.
            a.values = {{"Recordable", true}, {"AccidentReport", false}, {"DriverName", "Lee, Ann "},
                        {"Description", "Bench accident"}, {"AccidentDate", now.date()}};
            data::saveAccident(a, "admin", now);
        });
        // The bare side makes the same two inserts in one transaction. The issue's ItemID is the
        // accident ID that RETURNING gives back.
        const double bare = bench::timeIt([&] {
            db::Transaction tx(database);
            const qint64 id = database.insert(
                "INSERT INTO Accident (EnteredBy, EnteredDate, ContractID, EditedBy, EditedDate, AccidentDate, "
                "Recordable, AccidentReport, DriverName, Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID",
                {"admin", now, big, "admin", now, now.date(), 1, 0, "Lee, Ann ", "Bench accident"});
            database.insert("INSERT INTO Issues (EnteredBy, EnteredDate, ContractID, Category, ItemID, ItemDesc, "
                            "EditedBy, EditedDate, IssueDate, DueDate, Description, Status, Priority) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID",
                            {"admin", now, big, "Accident", id, "Lee, Ann ", "admin", now, now.date(), now.date(),
                             "No Accident Report for this Recordable Accident. (Auto Added)", "Open", "Medium"});
            tx.commit();
        });
        // Two rows per save: the accident and its issue.
        lines << bench::Line{"save an accident and its automatic issue", 2, save, bare};
        // Both sides leave rows behind on every run. The issues are removed by their item text and
        // category first, then the accidents by their description.
        database.exec("DELETE FROM Issues WHERE ItemDesc = ? AND Category = ?", {QString("Lee, Ann "), QString("Accident")});
        database.exec("DELETE FROM Accident WHERE Description = ?", {QString("Bench accident")});
    }

    bench::print(lines, "editor ms");
    // Clears the current-database pointer before firmDb is destroyed at the end of main.
    db::setCurrent(nullptr);
    return 0;
}
