#include "db/InvoicedRuns.h"
#include "db/BoundLists.h"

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
    if (database.dialect().isPostgres())
        database.exec("LOCK TABLE InvoiceItems IN SHARE ROW EXCLUSIVE MODE");
    else
        database.exec("DELETE FROM tmpBillingReport WHERE 1 = 0");   // takes SQLite's write lock
}

void extend(Database& database, const QList<qint64>& contractIDs)
{
    db::forEachIdSlice(contractIDs, kChunk, [&](const QString& marks, const QVariantList& values) {
        walk(database, "sc.ID IN (" + marks + ")", values);
    });
}

void rebuild(Database& database, const QList<qint64>& contractIDs)
{
    db::forEachIdSlice(contractIDs, kChunk, [&](const QString& marks, const QVariantList& values) {
        database.exec("DELETE FROM ContractInvoicedRun WHERE ContractID IN (" + marks + ")", values);
        walk(database, "sc.ID IN (" + marks + ")", values);
    });
}

void extendAll(Database& database) { walk(database, "1 = 1", {}); }

} // namespace db::invoicedRuns
