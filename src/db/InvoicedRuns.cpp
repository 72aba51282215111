#include "db/InvoicedRuns.h"
#include "db/BoundLists.h"

#include <QSqlQuery>

#include <algorithm>

namespace db::invoicedRuns {

namespace {

// IDs go into IN lists of at most this many values.
constexpr qsizetype kChunk = 500;

// The runs of the contracts that `where` picks (a condition on ServiceContract sc, with its
// values), extended month by month while the next month is invoiced, written in one
// statement. A contract whose first month lies inside its run or just after it walks on from
// the run's end; any other starts again at its first month. A contract without a date has no
// first month and gets no run.
void walk(Database& database, const QString& where, const QVariantList& params)
{
    const Dialect& d = database.dialect();
    // A look-up of the one month in the index, row by row. Written as EXISTS, PostgreSQL may
    // join each step of the walk to the whole table instead: 5,000 contracts' years took minutes.
    auto invoiced = [&d](const QString& contract, const QString& month) {
        return "(SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Contract' AND ii.ContractID = " + contract +
               " AND ii.BillPeriod = " + periodKeySql(d, month) + " LIMIT 1) = 1";
    };
    const QString keeps = "r.FromMonth <= c.K0 AND c.K0 <= r.ThruMonth + 1";
    const QString text =
        "WITH RECURSIVE c AS ("
        " SELECT sc.ID AS ContractID, " + monthNumberSql(d, "sc.ContractDate") + " AS K0"
        " FROM ServiceContract sc WHERE sc.ContractDate IS NOT NULL AND (" + where + ")),"
        " s AS ("
        " SELECT c.ContractID, CASE WHEN " + keeps + " THEN r.FromMonth ELSE c.K0 END AS FromMonth,"
        " CASE WHEN " + keeps + " THEN r.ThruMonth + 1 ELSE c.K0 END AS Next"
        " FROM c LEFT JOIN ContractInvoicedRun r ON r.ContractID = c.ContractID),"
        " w (ContractID, K) AS ("
        " SELECT s.ContractID, s.Next FROM s WHERE " + invoiced("s.ContractID", "s.Next") +
        " UNION ALL"
        " SELECT w.ContractID, w.K + 1 FROM w WHERE " + invoiced("w.ContractID", "w.K + 1") + ")"
        " INSERT INTO ContractInvoicedRun (ContractID, FromMonth, ThruMonth)"
        " SELECT s.ContractID, s.FromMonth, COALESCE(e.K, s.Next - 1)"
        " FROM s LEFT JOIN (SELECT ContractID, MAX(K) AS K FROM w GROUP BY ContractID) e ON e.ContractID = s.ContractID"
        // SQLite reads ON CONFLICT after a join as the join's condition unless a WHERE ends it.
        " WHERE 1 = 1"
        " ON CONFLICT (ContractID) DO UPDATE SET FromMonth = excluded.FromMonth, ThruMonth = excluded.ThruMonth";
    database.exec(text, params);
}


} // namespace

QString monthNumberSql(const Dialect& d, const QString& dateExpr)
{
    return "(" + d.yearOf(dateExpr) + " * 12 + " + d.monthOf(dateExpr) + " - 1)";
}

QString periodKeySql(const Dialect& d, const QString& monthExpr)
{
    return d.toText("((" + monthExpr + ") / 12)") + " || '-' || " + d.toText("((" + monthExpr + ") % 12 + 1)");
}

void lockInvoicing(Database& database)
{
    // SHARE ROW EXCLUSIVE conflicts with the ROW EXCLUSIVE lock every INSERT, UPDATE and DELETE
    // takes, so whoever else writes invoice lines (an older release, a statement typed by hand)
    // waits for this transaction, or this one for it: a walk never reads lines a writer is
    // still changing.
    if (database.dialect().isPostgres())
        database.exec("LOCK TABLE InvoiceItems IN SHARE ROW EXCLUSIVE MODE");
    else
        database.exec("DELETE FROM tmpBillingReport WHERE 1 = 0");   // takes SQLite's write lock
}

void createGuard(Database& database)
{
    const Dialect& d = database.dialect();
    // Only a line of a contract month can hold a month of a run; a line changed in another
    // column (its price, its invoice) never touches one.
    const QString changed = d.isSQLite()
                                ? "NEW.ItemType IS NOT OLD.ItemType OR NEW.ContractID IS NOT OLD.ContractID"
                                  " OR NEW.BillPeriod IS NOT OLD.BillPeriod"
                                : "NEW.ItemType IS DISTINCT FROM OLD.ItemType OR NEW.ContractID IS DISTINCT FROM"
                                  " OLD.ContractID OR NEW.BillPeriod IS DISTINCT FROM OLD.BillPeriod";
    const QString monthLine = "OLD.ItemType = 'Contract' AND OLD.ContractID IS NOT NULL";
    // The run ends before month k, the month the line held. A month still held by a second line
    // is cut all the same: checking for it would let two transactions each deleting one of the
    // two lines both leave the month in the run. A shorter run only costs the next walk time.
    // The contract's run row is written whether or not the month lies in it (the range test is
    // in the SET, not the WHERE): under REPEATABLE READ or SERIALIZABLE a run another
    // transaction extended after this one's snapshot would not match a WHERE that tests the
    // range, and would be skipped without a word; written, it raises a serialization error and
    // this transaction rolls back instead of committing a run that claims the deleted month.
    auto cut = [&d](const QString& k, const QString& period, const QString& contract) {
        return "UPDATE ContractInvoicedRun SET ThruMonth = CASE WHEN FromMonth <= " + k + " AND " + k +
               " <= ThruMonth AND " + periodKeySql(d, k) + " = " + period + " THEN " + k +
               " - 1 ELSE ThruMonth END WHERE ContractID = " + contract;
    };
    if (d.isSQLite()) {
        // The month a period key names; a text that is not one gives a month whose key differs
        // from it, and the cut's key test leaves the run alone.
        auto month = [](const QString& period) {
            return "(CAST(substr(" + period + ", 1, instr(" + period + ", '-') - 1) AS INTEGER) * 12"
                   " + CAST(substr(" + period + ", instr(" + period + ", '-') + 1) AS INTEGER) - 1)";
        };
        const QString oldCut = cut(month("OLD.BillPeriod"), "OLD.BillPeriod", "OLD.ContractID");
        database.exec("DROP TRIGGER IF EXISTS TR_InvoiceItems_Delete_Run");
        database.exec("CREATE TRIGGER TR_InvoiceItems_Delete_Run AFTER DELETE ON InvoiceItems FOR EACH ROW WHEN " +
                      monthLine + " BEGIN " + oldCut + "; END");
        database.exec("DROP TRIGGER IF EXISTS TR_InvoiceItems_Update_Run");
        database.exec("CREATE TRIGGER TR_InvoiceItems_Update_Run AFTER UPDATE OF ItemType, ContractID, BillPeriod"
                      " ON InvoiceItems FOR EACH ROW WHEN " + monthLine + " AND (" + changed + ") BEGIN " + oldCut +
                      "; END");
        // REPLACE (INSERT OR REPLACE, UPDATE OR REPLACE) deletes the line whose ID the written
        // line takes without running delete triggers unless recursive_triggers is on. The line
        // about to be replaced is cut before it goes; where no line gives way (a plain insert
        // that then fails, INSERT OR IGNORE) the cut only shortens the run. ID is the lines'
        // only unique key.
        const QString taken = "(SELECT o.%1 FROM InvoiceItems o WHERE o.ID = NEW.ID)";
        const QString takenPeriod = taken.arg("BillPeriod");
        const QString takenCut = cut(month(takenPeriod), takenPeriod, taken.arg("ContractID"));
        const QString takesMonthLine = "EXISTS (SELECT 1 FROM InvoiceItems o WHERE o.ID = NEW.ID"
                                       " AND o.ItemType = 'Contract' AND o.ContractID IS NOT NULL)";
        database.exec("DROP TRIGGER IF EXISTS TR_InvoiceItems_Replace_Run");
        database.exec("CREATE TRIGGER TR_InvoiceItems_Replace_Run BEFORE INSERT ON InvoiceItems FOR EACH ROW WHEN " +
                      takesMonthLine + " BEGIN " + takenCut + "; END");
        database.exec("DROP TRIGGER IF EXISTS TR_InvoiceItems_Renumber_Run");
        database.exec("CREATE TRIGGER TR_InvoiceItems_Renumber_Run BEFORE UPDATE OF ID ON InvoiceItems FOR EACH ROW"
                      " WHEN NEW.ID IS NOT OLD.ID AND " + takesMonthLine + " BEGIN " + takenCut + "; END");
        // SQLite has no TRUNCATE: a DELETE without WHERE runs the delete trigger for every row.
        return;
    }
    // A text that is not a period key is left alone before it is read as numbers (a failing
    // cast would refuse the delete).
    database.exec("CREATE OR REPLACE FUNCTION ferrow_cut_invoiced_run() RETURNS trigger LANGUAGE plpgsql AS $$"
                  " DECLARE k integer;"
                  " BEGIN"
                  " IF OLD.BillPeriod ~ '^[0-9]{1,6}-[0-9]{1,2}$' THEN"
                  " k := split_part(OLD.BillPeriod, '-', 1)::integer * 12 + split_part(OLD.BillPeriod, '-', 2)::integer - 1;"
                  " " + cut("k", "OLD.BillPeriod", "OLD.ContractID") + ";"
                  " END IF;"
                  " RETURN NULL;"
                  " END $$");
    database.exec("CREATE OR REPLACE FUNCTION ferrow_clear_invoiced_runs() RETURNS trigger LANGUAGE plpgsql"
                  " AS $$ BEGIN DELETE FROM ContractInvoicedRun; RETURN NULL; END $$");
    // The functions find the runs in the schema the tables are made in, whatever search path
    // the session that deletes has.
    database.exec("DO $$ BEGIN"
                  " EXECUTE format('ALTER FUNCTION ferrow_cut_invoiced_run() SET search_path = %I', current_schema());"
                  " EXECUTE format('ALTER FUNCTION ferrow_clear_invoiced_runs() SET search_path = %I', current_schema());"
                  " END $$");
    database.exec("DROP TRIGGER IF EXISTS tr_invoiceitems_delete_run ON InvoiceItems");
    database.exec("CREATE TRIGGER tr_invoiceitems_delete_run AFTER DELETE ON InvoiceItems FOR EACH ROW WHEN (" +
                  monthLine + ") EXECUTE FUNCTION ferrow_cut_invoiced_run()");
    database.exec("DROP TRIGGER IF EXISTS tr_invoiceitems_update_run ON InvoiceItems");
    database.exec("CREATE TRIGGER tr_invoiceitems_update_run AFTER UPDATE OF ItemType, ContractID, BillPeriod"
                  " ON InvoiceItems FOR EACH ROW WHEN (" + monthLine + " AND (" + changed +
                  ")) EXECUTE FUNCTION ferrow_cut_invoiced_run()");
    // TRUNCATE deletes no single row, so no row trigger sees it.
    database.exec("DROP TRIGGER IF EXISTS tr_invoiceitems_truncate_runs ON InvoiceItems");
    database.exec("CREATE TRIGGER tr_invoiceitems_truncate_runs AFTER TRUNCATE ON InvoiceItems"
                  " FOR EACH STATEMENT EXECUTE FUNCTION ferrow_clear_invoiced_runs()");
}

void extend(Database& database, const QList<qint64>& contractIDs)
{
    db::forEachIdSlice(contractIDs, kChunk, [&](const QString& marks, const QVariantList& values) {
        walk(database, "sc.ID IN (" + marks + ")", values);
    });
}

void extendAll(Database& database) { walk(database, "1 = 1", {}); }

void fillAll(Database& database, const Progress& progress)
{
    // Without statistics PostgreSQL may look each month up through the index on ItemType,
    // whose one value "Contract" matches nearly every line: minutes on a large firm instead of
    // seconds. Analysing samples the tables (a fraction of a second) and takes effect at once.
    if (database.dialect().isPostgres())
        database.exec("ANALYZE InvoiceItems, ServiceContract, ContractInvoicedRun");
    database.exec("DELETE FROM ContractInvoicedRun");
    QList<qint64> contracts;
    {
        QSqlQuery q = database.query("SELECT ID FROM ServiceContract WHERE ContractDate IS NOT NULL ORDER BY ID");
        while (q.next())
            contracts << q.value(0).toLongLong();
    }
    // Slices of contracts by ID: each statement is short, and how far the fill has come can be told.
    constexpr qsizetype kFillSlice = 1000;
    const qint64 total = contracts.size();
    db::step(progress, 0, total);
    for (qsizetype from = 0; from < contracts.size(); from += kFillSlice) {
        const qsizetype last = std::min(from + kFillSlice, contracts.size()) - 1;
        walk(database, "sc.ID >= ? AND sc.ID <= ?", {contracts[from], contracts[last]});
        db::step(progress, last + 1, total);
    }
}

} // namespace db::invoicedRuns
