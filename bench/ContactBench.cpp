// How fast the client contact editor opens a contact with 200 task lines and saves it again
// (the contact row and every line in one transaction), each beside the same SQL run through the
// database's own C interface.
//
//   bench_contact                       a generated SQLite database in a temporary folder
//   bench_contact --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_contact --small               a small firm, for a quick look
#include "GenerateFirm.h"
#include "Harness.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Contacts.h"
#include "records/frmCustomerContactEntry.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLines = 200;

// The queries the editor runs to open and show one contact: its lists, the row, the lines.
QList<db::Sql> openQueries(qint64 contactID, const db::Dialect& d)
{
    return {{"SELECT ID, Name FROM CustomerContactType ORDER BY " + d.ci("Name") + ", ID"},
            {"SELECT ID, COALESCE(LastName, '') || ', ' || COALESCE(FirstName, '') FROM Employee WHERE Inactive = 0 "
             "ORDER BY " + d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", ID"},
            {"SELECT ID, Name FROM ContactTaskType ORDER BY " + d.ci("Name") + ", ID"},
            {"SELECT * FROM CustomerContact WHERE ID = ?", {contactID}},
            {"SELECT T.ID, T.TaskID, T.Qty, T.Category, T.ItemDesc, T.Notes, T.Complete, T.Price, T.InvoiceID, "
             "ContactTaskType.Name AS TaskName FROM CustomerContactTask T "
             "LEFT JOIN ContactTaskType ON T.TaskID = ContactTaskType.ID WHERE T.ContactID = ? ORDER BY " +
                 d.asc(d.ci("ContactTaskType.Name")) + ", " + d.asc(d.ci("T.Category")) + ", " +
                 d.asc(d.ci("T.ItemDesc")) + ", T.ID",
             {contactID}}};
}

void settle() { QCoreApplication::processEvents(); }

// Median of five timed openings after a warm-up; the window is closed between them, untimed.
double timeOpening(const std::function<void()>& open)
{
    QList<double> ms;
    for (int i = 0; i < 6; ++i) {
        forms::closeAll();
        settle();
        QElapsedTimer t;
        t.start();
        open();
        if (i > 0)
            ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString connection;
    bench::FirmSize size;
    if (!bench::readArguments(app.arguments(), "bench_contact", connection, size))
        return 2;
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    const bench::Firm firm = bench::generateFirm(database, size, true);
    modMain::SetUser(firm.adminID, "admin", "Admin");

    // One contact of the big contract with 200 lines on several task types and categories.
    const qint64 contactID =
        database.scalar("SELECT MIN(ID) FROM CustomerContact WHERE ContractID = ?", {firm.bigContractID}).toLongLong();
    if (contactID <= 0) {
        std::fprintf(stderr, "The big contract has no client contact.\n");
        return 1;
    }
    QList<qint64> taskTypes;
    for (const char* name : {"Audit", "Call", "Driver File Review", "Training", "Vehicle Inspection"}) {
        qint64 id = database.scalar("SELECT ID FROM ContactTaskType WHERE Name = ?", {QString::fromLatin1(name)}).toLongLong();
        if (id <= 0)
            id = database.insert("INSERT INTO ContactTaskType (Name, BillableAmount) VALUES (?, ?) RETURNING ID",
                                 {QString::fromLatin1(name), 45.0});
        taskTypes << id;
    }
    database.exec("DELETE FROM CustomerContactTask WHERE ContactID = ?", {contactID});
    {
        const QStringList categories = data::taskCategories();
        QList<QVariantList> rows;
        for (int i = 0; i < kLines; ++i)
            rows.append({contactID, taskTypes[i % taskTypes.size()], 1 + i % 3, categories[i % categories.size()],
                         QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Line %1").arg(i),
                         i % 2, i % 4 ? QVariant(12.5 * (i % 7)) : QVariant()});
        database.execBatch("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, Category, ItemDesc, Notes, "
                           "Complete, Price) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           rows);
    }
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    bench::NativeConnection native(target);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }

    bench::Report report("Client contact editor");
    const QList<db::Sql> queries = openQueries(contactID, database.dialect());
    const double open = timeOpening([&] {
        auto* editor = forms::load<frmCustomerContactEntry>();
        editor->LoadContact(contactID);
        settle();
    });
    int rows = 0;
    const double bareOpen = bench::timeIt([&] {
        rows = 0;
        for (const db::Sql& q : queries)
            rows += native.read(q);
    });
    report.add(bench::Result{QStringLiteral("open a contact with %1 task lines").arg(kLines), rows, open, bareOpen,
                             bench::Bound::Small});

    // Save: the open editor writes the contact and its 200 lines; natively, the same writes.
    auto* editor = forms::load<frmCustomerContactEntry>();
    editor->LoadContact(contactID);
    auto* save = editor->findChild<QPushButton*>("btnSave");
    const double saved = bench::timeIt([&] { save->click(); });
    const QDateTime now = QDateTime::currentDateTime();
    QList<qint64> lineIDs;
    {
        QSqlQuery q = database.query("SELECT ID FROM CustomerContactTask WHERE ContactID = ?", {contactID});
        while (q.next())
            lineIDs << q.value(0).toLongLong();
    }
    const double bareSave = bench::timeIt([&] {
        native.exec({"BEGIN"});
        native.exec({"UPDATE CustomerContact SET EditedBy = ?, EditedDate = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                     {QString("admin"), now.toString("yyyy-MM-dd HH:mm:ss"), contactID}});
        for (qint64 id : lineIDs)
            native.exec({"UPDATE CustomerContactTask SET ContactID = ?, TaskID = ?, Qty = ?, Category = ?, ItemDesc = ?, "
                         "Notes = ?, Complete = ?, Price = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                         {contactID, taskTypes[0], 1.0, QString("Vehicle"), QString("Item"), QString("Line"), 1, 12.5, id}});
        native.exec({"COMMIT"});
    });
    report.add(bench::Result{QStringLiteral("save it (the contact and its %1 lines, one transaction)").arg(kLines),
                             kLines + 1, saved, bareSave, bench::Bound::Small});
    forms::closeAll();
    db::setCurrent(nullptr);
    return report.print();
}
