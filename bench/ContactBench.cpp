// How fast the client contact editor opens a contact with 200 task lines and saves it again
// (the contact row and every line in one transaction), each up to the paint that shows it,
// beside the statements it ran run through the database's own C interface (the lines' writes
// on one prepared statement per kind, as the program writes them).
//
//   bench_contact                       a generated SQLite database in a temporary folder
//   bench_contact --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_contact --small               a small firm, for a quick look
//   bench_contact --only TEXT, --runs N, --scale N   as bench_workspace
#include "Harness.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Contacts.h"
#include "records/frmCustomerContactEntry.h"

#include <QApplication>
#include <QPushButton>
#include <cstdio>

namespace {

constexpr int kLines = 200;

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!setup.start(app.arguments(), "bench_contact"))
        return setup.exitCode();
    db::Database& database = setup.database;
    const bench::Firm& firm = setup.firm;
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

    bench::Session s(setup, "Client contact editor");
    s.measure(
        QStringLiteral("open a contact with %1 task lines").arg(kLines), {},
        [&] {
            auto* editor = forms::load<frmCustomerContactEntry>();
            editor->LoadContact(contactID);
            bench::show(editor);
        },
        bench::closeWindows, bench::Session::Opening);

    // Save: the open editor writes the contact and its 200 lines again.
    bench::closeWindows();
    auto* editor = forms::load<frmCustomerContactEntry>();
    editor->LoadContact(contactID);
    bench::show(editor);
    auto* save = editor->findChild<QPushButton*>("btnSave");
    s.measure(
        QStringLiteral("save it (the contact and its %1 lines, one transaction)").arg(kLines), [] { return kLines + 1; },
        [&] {
            save->click();
            bench::paint();
        },
        {}, bench::Session::Opening);
    bench::closeWindows();
    modMain::SetUser(0, "", "");
    return s.print();
}
