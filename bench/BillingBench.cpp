// How fast the billing list is on a large firm: the refill beside the same SQL run natively,
// beside the plain per-row way (a query per contract month, an INSERT per line), and the
// creation of 5,000 invoice lines.
//
//   bench_billing                       a generated SQLite database in a temporary folder
//   bench_billing --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_billing --small               a small firm, for a quick look
#include "GenerateFirm.h"
#include "Harness.h"

#include "data/Billing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QString kUser = QStringLiteral("bench");

// A real firm invoices its months as they come: every month of every contract up to half a
// year ago is invoiced, and each client contact carries two completed tasks, one of them
// invoiced already.
void addBillingHistory(db::Database& d, const QDate& invoicedThru)
{
    if (d.scalar("SELECT COUNT(*) FROM InvoiceItems").toLongLong() > 0)
        return;
    std::printf("  invoiced months and contact tasks...\n");
    std::fflush(stdout);
    db::Transaction tx(d);
    QList<QVariantList> items;
    {
        QSqlQuery q = d.query("SELECT ID, ContractDate FROM ServiceContract");
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            for (QDate m = q.value(1).toDate(); m <= invoicedThru; m = m.addMonths(1))
                items << QVariantList{1, id, QString("Contract"), QStringLiteral("%1-%2").arg(m.year()).arg(m.month()),
                                      QString(""), 250.0};
        }
    }
    d.execBatch("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID, PriceExt)"
                " VALUES (?, ?, ?, ?, ?, ?)",
                items);
    d.exec("INSERT INTO ContactTaskType (Name, BillableAmount, QBItemName) VALUES ('Site Visit', 85, 'Visit')");
    d.exec("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, ItemDesc, Complete, Price, InvoiceID)"
           " SELECT ID, 4, 1, 'Random test', 1, NULL, NULL FROM CustomerContact");
    d.exec("INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, ItemDesc, Complete, Price, InvoiceID)"
           " SELECT ID, 4, 2, 'Follow-up', 1, 40, 1 FROM CustomerContact");
    tx.commit();
}

// The list the plain way: per contract a query per month, per line an INSERT.
void plainRefill(db::Database& d, const QDate& thru)
{
    db::Transaction tx(d);
    d.exec("DELETE FROM tmpBilling WHERE UserName = ?", {kUser});
    QList<QVariantList> contracts;
    {
        QSqlQuery c = d.query("SELECT sc.ID, sc.CustomerID, sc.ContractDate, sc.BillAmount, cu.Name, bp.Name, bp.InvoiceDesc"
                              " FROM ServiceContract sc LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
                              " LEFT JOIN ServiceContractBillPeriod bp ON sc.BillPeriodID = bp.ID WHERE sc.Status = 'Active'");
        while (c.next())
            contracts << QVariantList{c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5), c.value(6)};
    }
    for (const QVariantList& c : contracts) {
        if (c[5].toString() != "Monthly")
            continue;
        const QDate start = c[2].toDate();
        int y = start.year(), m = start.month();
        while (y < thru.year() || (y == thru.year() && m < thru.month()) ||
               (y == thru.year() && m == thru.month() && thru.day() >= start.day())) {
            const QString key = QStringLiteral("%1-%2").arg(y).arg(m);
            if (!d.query("SELECT ID FROM InvoiceItems WHERE ItemType = 'Contract' AND ContractID = ? AND BillPeriod = ?",
                         {c[0], key})
                     .next())
                d.exec("INSERT INTO tmpBilling (ItemType, CustomerID, ContractID, CustomerName, Description, Qty,"
                       " PriceEach, PriceExt, BillPeriod, QBItemName, UserName) VALUES ('Contract', ?, ?, ?, ?, 1, ?, ?, ?,"
                       " 'Service Contract', ?)",
                       {c[1], c[0], c[4],
                        "(" + data::billing::GetMonthName(QString::number(m)) + " " + QString::number(y) + ") " +
                            c[6].toString(),
                        c[3], c[3], key, kUser});
            if (++m > 12)
                m = 1, ++y;
        }
    }
    tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString connection;
    bench::FirmSize size;
    if (!bench::readArguments(app.arguments(), "bench_billing", connection, size))
        return 2;
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    bench::generateFirm(database, size, true);
    const QDate thru(2026, 12, 12);
    addBillingHistory(database, thru.addMonths(-6));
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    bench::NativeConnection native(target);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }

    bench::Report report("Billing navigator");
    int lines = 0;
    const double refill = bench::timeIt([&] { lines = int(data::billing::refill(database, kUser, thru).lines.size()); });
    // The same statements, natively: delete the user's rows, gather the three kinds, read the list.
    const QList<db::Sql> candidates = data::billing::candidateQueries(database.dialect(), kUser, thru);
    const double bare = bench::timeIt([&] {
        native.exec({"BEGIN"});
        native.exec({"DELETE FROM tmpBilling WHERE UserName = ?", {kUser}});
        for (const db::Sql& sql : candidates)
            if (native.read(sql) < 0)
                std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        native.exec({"COMMIT"});
    });
    report.add(bench::Result{"Refresh (the billing list)", lines, refill, bare, bench::Bound::Factor15});

    QElapsedTimer plain;
    plain.start();
    plainRefill(database, thru);
    report.add(bench::Result{"Refresh the plain per-row way (contract months only)", lines,
                             double(plain.nsecsElapsed()) / 1e6, bare, bench::Bound::None});

    // Creating 5,000 invoice lines, in one transaction, then undone for the next run.
    const QList<data::billing::Line> list = data::billing::refill(database, kUser, thru).lines.mid(0, 5000);
    QElapsedTimer create;
    double createMs = 0;
    {
        create.start();
        const auto result = data::billing::createInvoices(database, list, thru, kUser, QDateTime::currentDateTime());
        createMs = double(create.nsecsElapsed()) / 1e6;
        db::Transaction tx(database);
        for (qint64 id : result.invoiceIDs) {
            database.exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {id});
            database.exec("UPDATE DrugAlcoholTest SET InvoiceID = NULL WHERE InvoiceID = ?", {id});
            database.exec("UPDATE CustomerContactTask SET InvoiceID = NULL WHERE InvoiceID = ?", {id});
            database.exec("DELETE FROM Invoice WHERE ID = ?", {id});
        }
        tx.commit();
    }
    report.add(bench::Result{"Create Invoices (5,000 lines)", int(list.size()), createMs, 0, bench::Bound::None});

    const int code = report.print();
    db::setCurrent(nullptr);
    return code;
}
