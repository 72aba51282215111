#include "data/Billing.h"

#include "db/Money.h"
#include "db/Record.h"
#include "db/Values.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace data::billing {

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The month of a month number K (= year * 12 + month - 1) as "March", in SQL.
QString monthNameSql(const QString& k)
{
    QString s = "CASE " + k + " % 12";
    for (int m = 0; m < 12; ++m)
        s += QStringLiteral(" WHEN %1 THEN '%2'").arg(m).arg(QString::fromLatin1(kMonthNames[m]));
    return s + " END";
}

// Months are counted as K = year * 12 + month - 1, so "the next month" is K + 1.
int monthNumber(const QDate& d) { return d.year() * 12 + d.month() - 1; }

db::Sql contractMonthLines(const db::Dialect& d, const QString& userName, const QDate& billThru)
{
    const QString year = "(m.K / 12)";
    const QString period = d.toText(year) + " || '-' || " + d.toText("(m.K % 12 + 1)");
    // The month is due while it lies before the "bill thru" month, or is that month and its
    // day has reached the contract date's day of month.
    const QString text =
        "WITH RECURSIVE c AS ("
        " SELECT sc.ID AS ContractID, sc.CustomerID AS CustomerID, COALESCE(sc.BillAmount, 0) AS Amount,"
        " cu.Name AS CustomerName, COALESCE(bp.InvoiceDesc, '') AS InvoiceDesc,"
        " " + d.yearOf("sc.ContractDate") + " * 12 + " + d.monthOf("sc.ContractDate") + " - 1 AS K0,"
        " " + d.dayOf("sc.ContractDate") + " AS D"
        " FROM ServiceContract sc"
        " JOIN ServiceContractBillPeriod bp ON sc.BillPeriodID = bp.ID"
        " LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
        " WHERE " + d.ci("sc.Status") + " = 'Active' AND " + d.ci("bp.Name") + " = 'Monthly'"
        " AND sc.ContractDate IS NOT NULL),"
        " m (ContractID, K, D) AS ("
        " SELECT ContractID, K0, D FROM c WHERE K0 < ? OR (K0 = ? AND D <= ?)"
        " UNION ALL"
        " SELECT ContractID, K + 1, D FROM m WHERE K + 1 < ? OR (K + 1 = ? AND D <= ?))"
        " INSERT INTO tmpBilling (ItemType, CustomerID, ContractID, CustomerName, Description, Qty,"
        " PriceEach, PriceExt, BillPeriod, QBItemName, UserName)"
        " SELECT 'Contract', c.CustomerID, c.ContractID, c.CustomerName,"
        " '(' || " + monthNameSql("m.K") + " || ' ' || " + d.toText(year) + " || ') ' || c.InvoiceDesc,"
        " 1, c.Amount, c.Amount, " + period + ", 'Service Contract', ?"
        " FROM m JOIN c ON c.ContractID = m.ContractID"
        " WHERE NOT EXISTS (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Contract'"
        " AND ii.ContractID = m.ContractID AND ii.BillPeriod = " + period + ")"
        " ORDER BY c.ContractID, m.K";
    const int k = monthNumber(billThru);
    const int day = billThru.day();
    return db::Sql(text, {k, k, day, k, k, day, userName});
}

// Tests and tasks whose contract is gone are left out (and counted): an invoice needs a
// client and a contract.
db::Sql drugTestLines(const db::Dialect& d, const QString& userName, const QDate& billThru)
{
    // Task type 4 prices and names every test: the client's own price row for it wins even
    // when its price is empty (then 0), else the type's billable amount.
    const QString price = "CASE WHEN cp.CustomerID IS NOT NULL THEN COALESCE(cp.Price, 0)"
                          " ELSE COALESCE(t4.BillableAmount, 0) END";
    const QString text =
        "INSERT INTO tmpBilling (ItemType, CustomerID, ContractID, CustomerName, Description, Qty,"
        " PriceEach, PriceExt, ItemID, QBItemName, UserName)"
        " SELECT 'Drug And Alcohol Test', sc.CustomerID, sc.ID, cu.Name,"
        " COALESCE(t.DriverName, '') || ' - ' || COALESCE(" + d.shortDateText("t.TestDate") + ", '') ||"
        " ' - Drug/Alcohol Test', 1, " + price + ", " + price + ", t.ID,"
        " CASE WHEN COALESCE(t4.QBItemName, '') = '' THEN 'NA' ELSE t4.QBItemName END, ?"
        " FROM DrugAlcoholTest t"
        " JOIN ServiceContract sc ON t.ContractID = sc.ID"
        " LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
        " LEFT JOIN CustomerPricing cp ON cp.CustomerID = sc.CustomerID AND cp.TaskID = 4"
        " LEFT JOIN ContactTaskType t4 ON t4.ID = 4"
        " WHERE " + d.dateOf("t.TestDate") + " <= ? AND t.Billable = 1"
        " AND NOT EXISTS (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Drug And Alcohol Test'"
        " AND ii.ItemID = " + d.toText("t.ID") + ")"
        " ORDER BY t.ID";
    return db::Sql(text, {userName, billThru});
}

db::Sql taskLines(const db::Dialect& d, const QString& userName)
{
    const QString text =
        "INSERT INTO tmpBilling (ItemType, CustomerID, ContractID, CustomerName, Description, Qty,"
        " PriceEach, PriceExt, ItemID, QBItemName, UserName)"
        " SELECT COALESCE(tt.Name, ''), sc.CustomerID, sc.ID, cu.Name,"
        " COALESCE(" + d.paddedDateText("c.StartTime") + ", '') || ' - ' || COALESCE(tt.Name, '') || ' - ' ||"
        " COALESCE(k.ItemDesc, ''),"
        " COALESCE(k.Qty, 0), COALESCE(k.Price, cp.Price, tt.BillableAmount, 0),"
        " COALESCE(k.Price, cp.Price, tt.BillableAmount, 0) * COALESCE(k.Qty, 0),"
        " k.ID, COALESCE(tt.QBItemName, 'NA'), ?"
        " FROM CustomerContactTask k"
        " JOIN CustomerContact c ON k.ContactID = c.ID"
        " JOIN ServiceContract sc ON c.ContractID = sc.ID"
        " LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
        " LEFT JOIN ContactTaskType tt ON k.TaskID = tt.ID"
        " LEFT JOIN CustomerPricing cp ON cp.CustomerID = cu.ID AND cp.TaskID = k.TaskID"
        " WHERE k.Complete = 1 AND k.InvoiceID IS NULL"
        " ORDER BY k.ID";
    return db::Sql(text, {userName});
}

db::Sql orphanCount(const QDate& billThru, const db::Dialect& d)
{
    return db::Sql("SELECT (SELECT COUNT(*) FROM CustomerContactTask k"
                   " LEFT JOIN CustomerContact c ON k.ContactID = c.ID"
                   " LEFT JOIN ServiceContract sc ON c.ContractID = sc.ID"
                   " WHERE k.Complete = 1 AND k.InvoiceID IS NULL AND sc.ID IS NULL)"
                   " + (SELECT COUNT(*) FROM DrugAlcoholTest t LEFT JOIN ServiceContract sc ON t.ContractID = sc.ID"
                   " WHERE sc.ID IS NULL AND t.Billable = 1 AND " + d.dateOf("t.TestDate") + " <= ?"
                   " AND NOT EXISTS (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Drug And Alcohol Test'"
                   " AND ii.ItemID = " + d.toText("t.ID") + "))",
                   {billThru});
}

db::Sql listQuery(const db::Dialect& d, const QString& userName)
{
    return db::Sql("SELECT ItemType, CustomerID, ContractID, CustomerName, Description, Qty, PriceEach, PriceExt,"
                   " BillPeriod, ItemID, QBItemName FROM tmpBilling WHERE UserName = ?"
                   " ORDER BY " + d.ci("CustomerName") + ", CustomerID, ContractID, " + d.ci("ItemType") + ", ID",
                   {userName});
}

} // namespace

QString GetMonthName(const QString& month)
{
    bool ok = false;
    const int m = month.trimmed().toInt(&ok);
    return ok && m >= 1 && m <= 12 ? QString::fromLatin1(kMonthNames[m - 1]) : QStringLiteral("NA");
}

QList<db::Sql> candidateQueries(const db::Dialect& dialect, const QString& userName, const QDate& billThru)
{
    return {contractMonthLines(dialect, userName, billThru), drugTestLines(dialect, userName, billThru),
            taskLines(dialect, userName), listQuery(dialect, userName)};
}

RefillResult refill(db::Database& database, const QString& userName, const QDate& billThru)
{
    const db::Dialect& d = database.dialect();
    RefillResult result;
    db::Transaction tx(database);
    database.exec("DELETE FROM tmpBilling WHERE UserName = ?", {userName});
    const db::Sql months = contractMonthLines(d, userName, billThru);
    database.exec(months.text, months.params);
    const db::Sql tests = drugTestLines(d, userName, billThru);
    database.exec(tests.text, tests.params);
    const db::Sql tasks = taskLines(d, userName);
    database.exec(tasks.text, tasks.params);
    const db::Sql orphans = orphanCount(billThru, d);
    result.orphansSkipped = database.scalar(orphans.text, orphans.params).toInt();

    QSqlQuery q = database.query(listQuery(d, userName));
    while (q.next()) {
        Line l;
        l.itemType = db::toText(q.value(0));
        l.customerID = db::toId(q.value(1));
        l.contractID = db::toId(q.value(2));
        l.customerName = db::toText(q.value(3));
        l.description = db::toText(q.value(4));
        l.qty = db::toDouble(q.value(5));
        l.priceEach = db::toDouble(q.value(6));
        l.priceExt = db::toDouble(q.value(7));
        l.billPeriod = db::toText(q.value(8));
        l.itemID = q.value(9).isNull() ? QString() : QString::number(db::toId(q.value(9)));
        l.qbItemName = db::toText(q.value(10));
        result.lines.append(l);
    }
    tx.commit();
    return result;
}

namespace {

// Holds the invoicing lock until the transaction ends: two users creating invoices at the same
// moment take turns, so the check that a charge is still uninvoiced stays true until it is
// billed.
void lockInvoicing(db::Database& database)
{
    if (database.dialect().isPostgres())
        database.exec("LOCK TABLE InvoiceItems IN SHARE ROW EXCLUSIVE MODE");
    else
        database.exec("DELETE FROM tmpBillingReport WHERE 1 = 0");   // takes SQLite's write lock
}

bool stillUninvoiced(db::Database& database, const Line& line)
{
    if (line.itemType == QLatin1String(kContractType))
        return !database
                    .query("SELECT 1 FROM InvoiceItems WHERE ItemType = 'Contract' AND ContractID = ? AND BillPeriod = ?",
                           {line.contractID, line.billPeriod})
                    .next();
    if (line.itemID.isEmpty())
        return true;
    if (line.itemType == QLatin1String(kDrugTestType))
        return !database
                    .query("SELECT 1 FROM InvoiceItems WHERE ItemType = 'Drug And Alcohol Test' AND ItemID = ?",
                           {line.itemID})
                    .next();
    QSqlQuery q = database.query("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {line.itemID.toLongLong()});
    return q.next() && q.value(0).isNull();
}

} // namespace

CreateResult createInvoices(db::Database& database, const QList<Line>& ticked, const QDate& invoiceDate,
                            const QString& userName, const QDateTime& now)
{
    CreateResult result;
    db::Transaction tx(database);
    lockInvoicing(database);

    QList<QVariantList> items, testMarks, taskMarks;
    qint64 invoiceID = 0;
    qint64 lastCustomer = -1, lastContract = -1;
    db::Money sum;
    int row = 0;
    auto finish = [&] {
        if (invoiceID > 0)
            database.exec("UPDATE Invoice SET Subtotal = ?, Tax = 0, Total = ? WHERE ID = ?",
                          {sum.toDouble(), sum.toDouble(), invoiceID});
    };
    for (const Line& line : ticked) {
        if (!stillUninvoiced(database, line)) {
            ++result.staleSkipped;
            continue;
        }
        if (invoiceID == 0 || line.customerID != lastCustomer || line.contractID != lastContract) {
            finish();
            invoiceID = db::insertRecord(database, "Invoice",
                                         {{"CustomerID", line.customerID},
                                          {"InvoiceDate", invoiceDate},
                                          {"ContractID", line.contractID},
                                          {"PONumber", QString("")},
                                          {"DueDate", invoiceDate},
                                          {"Subtotal", 0.0},
                                          {"Tax", 0.0},
                                          {"Total", 0.0},
                                          {"Paid", 0.0},
                                          {"EnteredBy", userName},
                                          {"EnteredDate", now},
                                          {"EditedBy", userName},
                                          {"EditedDate", now}});
            result.invoiceIDs.append(invoiceID);
            sum = db::Money();
            row = 0;
        }
        ++row;
        items.append({invoiceID, row, line.description, line.qty, line.priceEach, line.priceExt, line.contractID,
                      line.itemType, line.billPeriod, line.itemID, line.qbItemName});
        sum += db::Money::fromDouble(line.priceExt);
        if (line.itemType == QLatin1String(kDrugTestType))
            testMarks.append({invoiceID, line.itemID.toLongLong()});
        else if (line.itemType != QLatin1String(kContractType) && !line.itemID.isEmpty())
            taskMarks.append({invoiceID, line.itemID.toLongLong()});
        lastCustomer = line.customerID;
        lastContract = line.contractID;
    }
    finish();
    if (!items.isEmpty())
        database.execBatch("INSERT INTO InvoiceItems (InvoiceID, Row, Description, Qty, PriceEach, PriceExt,"
                           " ContractID, ItemType, BillPeriod, ItemID, QBItemName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           items);
    if (!testMarks.isEmpty())
        database.execBatch("UPDATE DrugAlcoholTest SET InvoiceID = ? WHERE ID = ?", testMarks);
    if (!taskMarks.isEmpty())
        database.execBatch("UPDATE CustomerContactTask SET InvoiceID = ? WHERE ID = ?", taskMarks);
    tx.commit();
    return result;
}

void writeReportRows(db::Database& database, qint64 userID, const QList<Line>& lines)
{
    db::Transaction tx(database);
    database.exec("DELETE FROM tmpBillingReport WHERE UserID = ?", {userID});
    QList<QVariantList> rows;
    rows.reserve(lines.size());
    for (const Line& l : lines)
        rows.append({l.itemType, l.customerID, l.customerName, l.contractID, l.description, l.qty, l.priceEach,
                     l.priceExt, l.billPeriod, l.itemID.isEmpty() ? QVariant() : QVariant(l.itemID.toLongLong()),
                     l.qbItemName, userID});
    if (!rows.isEmpty())
        database.execBatch("INSERT INTO tmpBillingReport (ItemType, CustomerID, CustomerName, ContractID, Description,"
                           " Qty, PriceEach, PriceExt, BillPeriod, ItemID, QBItemName, UserID)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           rows);
    tx.commit();
}

} // namespace data::billing
