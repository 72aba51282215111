// Plays the user at QB Sync in the walk-through "Trying it without QuickBooks" (run by
// tests/install/walkthrough.sh), whose window the test cannot click:
//   walkthrough-qbsync queue CONFIG    what "Select All" and "Send New Invoices To QB" do with
//                                      Transport=WebConnector: one run of every invoice not sent
//                                      yet, queued for the service; prints the run's ID
//   walkthrough-qbsync check CONFIG RUN  exits 0 when that run has finished with every row
//                                      "Successful" and a QB Ref Number, and nothing is left to send
#include "accounting/QBSyncRuns.h"
#include "data/QBSync.h"
#include "data/QBSyncQueue.h"
#include "db/ConfigFile.h"
#include "db/ConnectionString.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || (args[0] != "queue" && !(args[0] == "check" && args.size() == 3))) {
        err << "usage: walkthrough-qbsync queue CONFIG | check CONFIG RUN\n";
        return 2;
    }
    db::ConfigFile config;
    db::ConnectionSpec target;
    db::Database database;
    QString error;
    if (!db::readConfigFile(args[1], config, error) ||
        !db::parseConnectionString(config.connectionString, target, error, QFileInfo(args[1]).absolutePath()) ||
        !database.open(target, error)) {
        err << error << "\n";
        return 1;
    }
    try {
        if (args[0] == "queue") {
            QList<data::SyncRunRowInput> rows;
            for (const data::SyncListInvoice& invoice : data::invoicesToSend(database))
                rows.append({invoice.id, QString()});
            out << data::queueSyncRun(data::SyncRunKind::Send, rows, "admin", QDateTime::currentDateTime(), database)
                << "\n";
            return rows.isEmpty() ? 1 : 0;
        }
        const qint64 runId = args[2].toLongLong();
        const std::optional<data::SyncRun> run = data::syncRun(runId, database);
        if (!run || run->status != data::SyncRunStatus::Finished) {
            err << "run " << runId << " has not finished: " << (run ? run->message : QString("no such run")) << "\n";
            return 1;
        }
        int failed = 0;
        const QList<data::SyncRunRow> rows = data::syncRunRows(runId, database);
        for (const data::SyncRunRow& row : rows) {
            if (row.result != ferrow::qb::kSuccessful || row.qbRef.isEmpty()) {
                err << "invoice " << row.invoiceId << ": " << row.result << "\n";
                ++failed;
            }
        }
        const qsizetype left = data::invoicesToSend(database).size();
        out << rows.size() - failed << " of " << rows.size() << " invoices sent; " << left << " left to send\n";
        return failed == 0 && left == 0 && !rows.isEmpty() ? 0 : 1;
    } catch (const db::DbError& e) {
        err << e.message() << "\n";
        return 1;
    }
}
