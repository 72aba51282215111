// How fast the client contact editor opens a contact with 200 task lines and saves it again
// (the contact row and every line in one transaction), each beside the bare SQL of the same
// queries and writes.
//
//   bench_contact                       a generated SQLite database in a temporary folder
//   bench_contact --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_contact --small               a small firm, for a quick look
#include "BenchTiming.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Contacts.h"
#include "records/frmCustomerContactEntry.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int kLines = 200;

// The queries the editor runs to open and show one contact: its lists, the row, the lines.
QList<db::Sql> openQueries(qint64 contactID, const db::Dialect& d)
{
    return {{"SELECT ID, Name FROM CustomerContactType ORDER BY " + d.asc(d.ci("Name")) + ", ID"},
            {"SELECT ID, COALESCE(LastName, '') || ', ' || COALESCE(FirstName, '') FROM Employee WHERE Inactive = 0 "
             "ORDER BY " + d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", ID"},
            {"SELECT ID, Name FROM ContactTaskType ORDER BY " + d.asc(d.ci("Name")) + ", ID"},
            {"SELECT * FROM CustomerContact WHERE ID = ?", {contactID}},
            {"SELECT T.ID, T.TaskID, T.Qty, T.Category, T.ItemDesc, T.Notes, T.Complete, T.Price, T.InvoiceID, "
             "ContactTaskType.Name AS TaskName FROM CustomerContactTask T "
             "LEFT JOIN ContactTaskType ON T.TaskID = ContactTaskType.ID WHERE T.ContactID = ? ORDER BY " +
                 d.asc(d.ci("ContactTaskType.Name")) + ", " + d.asc(d.ci("T.Category")) + ", " +
                 d.asc(d.ci("T.ItemDesc")) + ", T.ID",
             {contactID}}};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::FirmDatabase firmDb;
    if (const int exit = bench::openFirm(app.arguments(), "bench_contact", firmDb))
        return exit;
    const bench::Firm& firm = firmDb.firm;
    db::Database& database = firmDb.database;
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

    QList<bench::Line> lines;
    const QList<db::Sql> queries = openQueries(contactID, database.dialect());
    const double open = bench::timeIt(
        [&] {
            auto* editor = forms::load<frmCustomerContactEntry>();
            editor->LoadContact(contactID);
            bench::settle();
        },
        [] {
            forms::closeAll();
            bench::settle();
        });
    int rows = 0;
    const double bareOpen = bench::timeIt([&] {
        rows = 0;
        for (const db::Sql& q : queries)
            rows += bench::bareRows(q);
    });
    lines << bench::Line{QStringLiteral("open a contact with %1 task lines").arg(kLines), rows, open, bareOpen};

    // Save: the open editor writes the contact and its 200 lines.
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
        db::Transaction tx(database);
        database.exec("UPDATE CustomerContact SET EditedBy = ?, EditedDate = ?, RowVersion = RowVersion + 1 WHERE ID = ?",
                      {QString("admin"), now, contactID});
        QSqlQuery q(database.handle());
        q.prepare("UPDATE CustomerContactTask SET ContactID = ?, TaskID = ?, Qty = ?, Category = ?, ItemDesc = ?, "
                  "Notes = ?, Complete = ?, Price = ?, RowVersion = RowVersion + 1 WHERE ID = ?");
        for (qint64 id : lineIDs) {
            const QVariantList values = {contactID, taskTypes[0], 1.0, QString("Vehicle"), QString("Item"),
                                         QString("Line"), 1, 12.5, id};
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            q.exec();
        }
        tx.commit();
    });
    lines << bench::Line{QStringLiteral("save it (contact and %1 lines, one transaction)").arg(kLines), kLines + 1, saved,
                         bareSave};
    forms::closeAll();

    bench::print(lines, "editor ms");
    db::setCurrent(nullptr);
    return 0;
}
