#include "data/Billing.h"

#include "data/Changes.h"
#include "db/InvoicedRuns.h"
#include "db/Money.h"
#include "db/BoundLists.h"
#include "db/Record.h"
#include "db/TextRows.h"
#include "db/Values.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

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

// Whether month k (an SQL expression, counted as monthNumber counts) of a contract whose date
// has day of month `day` is due by the "bill thru" date: while it lies before the "bill thru"
// month, or is that month and its day has reached the contract date's day of month. The
// condition and its values.
db::Sql dueSql(const QString& k, const QString& day, const QDate& billThru)
{
    const int thru = monthNumber(billThru);
    return db::Sql("(" + k + " < ? OR (" + k + " = ? AND " + day + " <= ?))", {thru, thru, billThru.day()});
}

// The contract month lines: each active monthly contract's months from its first (the month
// of its contract date) that are due by billThru (dueSql) and have no invoice line. With
// afterRuns each contract's walk starts after its run of invoiced months where that run reaches
// its first month (db/InvoicedRuns.h): the months skipped have invoice lines, so the lines are
// the same.
db::Sql contractMonthLines(const db::Dialect& d, const QString& userName, const QDate& billThru, bool afterRuns)
{
    const QString period = db::invoicedRuns::periodKeySql(d, "m.K");
    const db::Sql due = dueSql("K", "D", billThru);
    const db::Sql dueNext = dueSql("K + 1", "D", billThru);
    const QString first = afterRuns ? QStringLiteral("CASE WHEN r.FromMonth <= c.K0 AND c.K0 <= r.ThruMonth + 1"
                                                     " THEN r.ThruMonth + 1 ELSE c.K0 END")
                                    : QStringLiteral("c.K0");
    const QString text =
        "WITH RECURSIVE c AS ("
        " SELECT sc.ID AS ContractID, sc.CustomerID AS CustomerID, COALESCE(sc.BillAmount, 0) AS Amount,"
        " cu.Name AS CustomerName, COALESCE(bp.InvoiceDesc, '') AS InvoiceDesc,"
        " " + db::invoicedRuns::monthNumberSql(d, "sc.ContractDate") + " AS K0,"
        " " + d.dayOf("sc.ContractDate") + " AS D"
        " FROM ServiceContract sc"
        " JOIN ServiceContractBillPeriod bp ON sc.BillPeriodID = bp.ID"
        " LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
        " WHERE " + d.ci("sc.Status") + " = 'Active' AND " + d.ci("bp.Name") + " = 'Monthly'"
        " AND sc.ContractDate IS NOT NULL),"
        " s AS (SELECT c.ContractID, c.CustomerID, c.Amount, c.CustomerName, c.InvoiceDesc, " + first +
        " AS K, c.D FROM c" + (afterRuns ? " LEFT JOIN ContractInvoicedRun r ON r.ContractID = c.ContractID" : "") +
        "),"
        " m (ContractID, CustomerID, Amount, CustomerName, InvoiceDesc, K, D) AS ("
        " SELECT ContractID, CustomerID, Amount, CustomerName, InvoiceDesc, K, D FROM s"
        " WHERE " + due.text +
        " UNION ALL"
        " SELECT ContractID, CustomerID, Amount, CustomerName, InvoiceDesc, K + 1, D FROM m"
        " WHERE " + dueNext.text + "),"
        // The walk gives every contract's first month, then every contract's second, and so on:
        // looked up in that order, the index page that holds a contract's months is fetched again
        // for each of them, from disk once the history outgrows the database's cache. Sorted by
        // contract, a contract's months are looked up one after the other in the same page.
        " o AS MATERIALIZED (SELECT * FROM m ORDER BY ContractID, K)"
        " INSERT INTO tmpBilling (ItemType, CustomerID, ContractID, CustomerName, Description, Qty,"
        " PriceEach, PriceExt, BillPeriod, QBItemName, UserName)"
        " SELECT 'Contract', m.CustomerID, m.ContractID, m.CustomerName,"
        " '(' || " + monthNameSql("m.K") + " || ' ' || " + d.toText("(m.K / 12)") + " || ') ' || m.InvoiceDesc,"
        " 1, m.Amount, m.Amount, " + period + ", 'Service Contract', ?"
        " FROM o m"
        // Each month is looked up in the index: as NOT EXISTS, PostgreSQL joins the months
        // against every invoice line of the firm's history, and the list takes longer the
        // more years a firm has invoiced.
        " WHERE (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Contract'"
        " AND ii.ContractID = m.ContractID AND ii.BillPeriod = " + period + " LIMIT 1) IS NULL"
        " ORDER BY m.ContractID, m.K";
    return db::Sql(text, due.params + dueNext.params + QVariantList{userName});
}

// Tests and tasks whose contract is gone are left out (and counted): an invoice needs a
// client and a contract.
db::Sql drugTestLines(const db::Dialect& d, const QString& userName, const QDate& billThru)
{
    // The drug test's task type prices and names every test: the client's own price row for it
    // wins even when its price is empty (then 0), else the type's billable amount.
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
        " LEFT JOIN CustomerPricing cp ON cp.CustomerID = sc.CustomerID AND cp.TaskID = ?"
        " LEFT JOIN ContactTaskType t4 ON t4.ID = ?"
        " WHERE " + d.dateOf("t.TestDate") + " <= ? AND t.Billable = 1"
        " AND NOT EXISTS (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Drug And Alcohol Test'"
        " AND ii.ItemID = " + d.toText("t.ID") + ")"
        " ORDER BY t.ID";
    return db::Sql(text, {userName, kDrugTestTaskType, kDrugTestTaskType, billThru});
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

// The text of a value that repeats from line to line (a line's kind, its client's name, bill
// period and item name, a month line's description): a value equal to one of the last few read
// shares their text instead of getting a copy of its own. A list of a million lines then holds
// a few allocations a line instead of six, and making it and letting it go at the next refresh
// cost that much less.
class RepeatedText {
public:
    QString operator()(QByteArrayView utf8)
    {
        // The lines come in client order, so the text of the line before is the likeliest.
        if (kept_[last_].utf8 == utf8)
            return kept_[last_].text;
        for (size_t i = 0; i < kept_.size(); ++i)
            if (kept_[i].utf8 == utf8) {
                last_ = i;
                return kept_[i].text;
            }
        last_ = next_++ % kept_.size();
        Kept& slot = kept_[last_];
        slot.utf8 = utf8.toByteArray();
        slot.text = QString::fromUtf8(utf8);
        return slot.text;
    }

private:
    struct Kept {
        QByteArray utf8;
        QString text;
    };
    std::array<Kept, 8> kept_;
    size_t next_ = 0, last_ = 0;
};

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

db::Sql contractMonthsFromFirstMonth(const db::Dialect& dialect, const QString& userName, const QDate& billThru)
{
    return contractMonthLines(dialect, userName, billThru, false);
}

RefillResult refill(db::Database& database, const QString& userName, const QDate& billThru,
                    const db::Progress& progress)
{
    const db::Dialect& d = database.dialect();
    RefillResult result;
    // Each statement is one step: the list is built set-based, a few statements in all.
    constexpr int kSteps = 6;
    // The whole firm's due lines: on a large firm's server this rightly takes longer than the
    // wait for another user's lock, which bounds each of its lock waits instead.
    db::Transaction tx(database, db::Access::LongChange);
    db::step(progress, 0, kSteps);
    database.exec("DELETE FROM tmpBilling WHERE UserName = ?", {userName});
    db::step(progress, 1, kSteps);
    const db::Sql months = contractMonthLines(d, userName, billThru, true);
    // The lines the three statements add are the list's lines: counted, the list is made
    // that long at once instead of growing (and being copied) a dozen times on the way.
    qsizetype listed = database.exec(months.text, months.params);
    db::step(progress, 2, kSteps);
    const db::Sql tests = drugTestLines(d, userName, billThru);
    listed += database.exec(tests.text, tests.params);
    db::step(progress, 3, kSteps);
    const db::Sql tasks = taskLines(d, userName);
    listed += database.exec(tasks.text, tasks.params);
    db::step(progress, 4, kSteps);
    const db::Sql orphans = orphanCount(billThru, d);
    result.orphansSkipped = database.scalar(orphans.text, orphans.params).toInt();
    db::step(progress, 5, kSteps);

    // The list is read as the database's client gives it: tens of thousands of lines.
    db::TextRows rows(database, listQuery(d, userName));
    auto number = [&rows](int col) {
        const db::TextRows::Value v = rows.value(col);
        return v.isNumber ? v.number : v.utf8.toDouble();
    };
    RepeatedText itemType, customerName, monthDescription, billPeriod, qbItemName;
    result.lines.reserve(std::max<qsizetype>(listed, 0));
    while (rows.next()) {
        Line l;
        l.itemType = itemType(rows.utf8(0));
        l.customerID = rows.integer(1);
        l.contractID = rows.integer(2);
        l.customerName = customerName(rows.utf8(3));
        l.description = l.itemType == QLatin1String(kContractType) ? monthDescription(rows.utf8(4)) : rows.text(4);
        l.qty = number(5);
        l.priceEach = number(6);
        l.priceExt = number(7);
        l.billPeriod = billPeriod(rows.utf8(8));
        l.itemID = rows.text(9);
        l.qbItemName = qbItemName(rows.utf8(10));
        result.lines.append(std::move(l));
    }
    db::step(progress, kSteps, kSteps);
    tx.commit();
    return result;
}

InvoiceTotals totalsOf(const QList<Line>& lines)
{
    InvoiceTotals totals;
    QSet<qint64> clients;
    const Line* last = nullptr;
    for (const Line& l : lines) {
        // A run of lines of one client and contract is one invoice, as createInvoices groups them.
        if (!last || last->customerID != l.customerID || last->contractID != l.contractID)
            ++totals.invoices;
        clients.insert(l.customerID);
        totals.total += db::Money::fromDouble(l.priceExt);
        last = &l;
    }
    totals.clients = int(clients.size());
    return totals;
}

namespace {

// How many rows of valuesPerRow values one statement carries: SQLite, whose statements cost no
// round trip, gets short ones (longer ones measured no faster); PostgreSQL long ones, as each
// is a round trip to the server. The statements run through the client library itself
// (db::TextRows), which binds thousands of values for what Qt's drivers take to bind hundreds.
int rowsPerStatement(const db::Database& database, int valuesPerRow)
{
    const int values = database.dialect().isSQLite() ? 250 : 5000;
    return std::max(1, values / valuesPerRow);
}

// What became of a ticked line's charge since the list was filled.
enum class Verdict { Billable, InvoicedMeanwhile, Changed };

// How each kind of charge is checked again: the values of a line that identify its charge,
// the columns of the VALUES list they fill (v.column1 is the line's index), and the query's
// two flags over it: invoiced meanwhile, and still a charge the list would show.
struct ChargeCheck {
    const char* valuesRow;
    QString invoiced;
    db::Sql stillDue;
    QString joins;
};

// Asks the database once per kind (in statements of rowsPerStatement lines) what became of each
// line's charge.
void checkCharges(db::Database& database, const ChargeCheck& check, const QList<QPair<int, QVariantList>>& lines,
                  QList<Verdict>& verdicts)
{
    if (lines.isEmpty())
        return;
    const int chunk = rowsPerStatement(database, 1 + int(lines.first().second.size()));
    for (int from = 0; from < lines.size(); from += chunk) {
        const int count = int(std::min<qsizetype>(chunk, lines.size() - from));
        QVariantList values = check.stillDue.params;
        for (int i = from; i < from + count; ++i)
            values << lines[i].first << lines[i].second;
        db::TextRows q(database, db::Sql("SELECT v.column1, CASE WHEN " + check.invoiced + " THEN 1 ELSE 0 END,"
                                         " CASE WHEN " + check.stillDue.text + " THEN 1 ELSE 0 END"
                                         " FROM (VALUES " +
                                             db::repeatedRows(QString::fromLatin1(check.valuesRow), count) + ") AS v" +
                                             check.joins,
                                         values));
        while (q.next()) {
            Verdict& v = verdicts[q.integer(0)];
            v = q.integer(1) != 0   ? Verdict::InvoicedMeanwhile
                : q.integer(2) != 0 ? Verdict::Billable
                                    : Verdict::Changed;
        }
    }
}

// The month number of a period key as the list writes it ("2010-3"); none for any other text.
std::optional<int> monthOfPeriod(const QString& period)
{
    const qsizetype dash = period.indexOf(QLatin1Char('-'));
    bool yearOk = false, monthOk = false;
    const int year = period.left(dash).toInt(&yearOk);
    const int month = period.mid(dash + 1).toInt(&monthOk);
    if (dash < 0 || !yearOk || !monthOk || month < 1 || month > 12 ||
        period != QStringLiteral("%1-%2").arg(year).arg(month))
        return std::nullopt;
    return year * 12 + month - 1;
}

// Every ticked line's verdict. A charge ticked twice is billed once. A contract month is still
// due by the rule the list was made by, for the "bill thru" date it was listed for.
QList<Verdict> verdictsOf(db::Database& database, const QList<Line>& ticked, const QDate& listedThru)
{
    const db::Dialect& d = database.dialect();
    QList<Verdict> verdicts(ticked.size(), Verdict::Changed);
    QList<QPair<int, QVariantList>> months, tests, tasks;
    QSet<QString> seen;
    for (int i = 0; i < ticked.size(); ++i) {
        const Line& l = ticked[i];
        const bool month = l.itemType == QLatin1String(kContractType);
        if (!month && l.itemID.isEmpty()) {
            verdicts[i] = Verdict::Billable;   // nothing identifies a charge to check
            continue;
        }
        const QString key = month ? QStringLiteral("C %1 %2").arg(l.contractID).arg(l.billPeriod)
                                  : l.itemType + QLatin1Char(' ') + l.itemID;
        if (seen.contains(key)) {
            verdicts[i] = Verdict::InvoicedMeanwhile;
            continue;
        }
        seen.insert(key);
        bool ok = true;
        const qint64 id = month ? 0 : l.itemID.toLongLong(&ok);
        const std::optional<int> k = month ? monthOfPeriod(l.billPeriod) : std::nullopt;
        if (!ok || (month && !k))
            continue;   // no such record, no such month: Changed
        if (month)
            months.append({i, {l.contractID, l.billPeriod, *k}});
        else if (l.itemType == QLatin1String(kDrugTestType))
            tests.append({i, {id}});
        else
            tasks.append({i, {id}});
    }
    // A month stays due while its contract is active and monthly and has a date, and the month
    // is not before the contract's first and is due by listedThru: a contract date moved since
    // the list was made takes months out of it.
    const db::Sql dueMonth = dueSql("v.column4", d.dayOf("sc.ContractDate"), listedThru);
    checkCharges(database,
                 {"(CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS INTEGER))",
                  "EXISTS (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Contract' AND ii.ContractID = v.column2"
                  " AND ii.BillPeriod = v.column3)",
                  db::Sql(d.ci("sc.Status") + " = 'Active' AND " + d.ci("bp.Name") + " = 'Monthly' AND sc.ContractDate"
                          " IS NOT NULL AND " + db::invoicedRuns::monthNumberSql(d, "sc.ContractDate") +
                          " <= v.column4 AND " + dueMonth.text,
                          dueMonth.params),
                  " LEFT JOIN ServiceContract sc ON sc.ID = v.column2"
                  " LEFT JOIN ServiceContractBillPeriod bp ON bp.ID = sc.BillPeriodID"},
                 months, verdicts);
    // A test stays due while it exists, is billable and its contract exists.
    checkCharges(database,
                 {"(CAST(? AS INTEGER), CAST(? AS INTEGER))",
                  "EXISTS (SELECT 1 FROM InvoiceItems ii WHERE ii.ItemType = 'Drug And Alcohol Test'"
                  " AND ii.ItemID = " + d.toText("v.column2") + ")",
                  db::Sql("t.Billable = 1 AND sc.ID IS NOT NULL"),
                  " LEFT JOIN DrugAlcoholTest t ON t.ID = v.column2 LEFT JOIN ServiceContract sc ON sc.ID = t.ContractID"},
                 tests, verdicts);
    // A task stays due while it exists, is complete and its contact and contract exist.
    checkCharges(database,
                 {"(CAST(? AS INTEGER), CAST(? AS INTEGER))", "k.InvoiceID IS NOT NULL",
                  db::Sql("k.Complete = 1 AND sc.ID IS NOT NULL"),
                  " LEFT JOIN CustomerContactTask k ON k.ID = v.column2 LEFT JOIN CustomerContact c ON c.ID = k.ContactID"
                  " LEFT JOIN ServiceContract sc ON sc.ID = c.ContractID"},
                 tasks, verdicts);
    return verdicts;
}

// One invoice: a run of billable lines of one client and contract.
struct Run {
    qint64 customerID = 0;
    qint64 contractID = 0;
    QList<int> lines;   // indexes into the ticked lines
    db::Money sum;
    qint64 invoiceID = 0;
};

// Writes the runs' invoices, with their totals, and reads their IDs back. A statement holds
// at most rowsPerStatement invoices and never two of one client and contract, so each row it returns
// names its run. Each invoice is a step of progress (of steps in all).
void insertInvoices(db::Database& database, QList<Run>& runs, const QDate& invoiceDate, const QString& userName,
                    const QDateTime& now, const db::Progress& progress, qint64 steps)
{
    const QString columns = "INSERT INTO Invoice (CustomerID, InvoiceDate, ContractID, PONumber, DueDate, Subtotal, Tax,"
                            " Total, Paid, EnteredBy, EnteredDate, EditedBy, EditedDate) VALUES ";
    const int chunk = rowsPerStatement(database, 13);
    int from = 0;
    while (from < runs.size()) {
        QSet<QPair<qint64, qint64>> keys;
        int to = from;
        for (; to < runs.size() && to - from < chunk; ++to) {
            const QPair<qint64, qint64> key{runs[to].customerID, runs[to].contractID};
            if (keys.contains(key))
                break;
            keys.insert(key);
        }
        QVariantList values;
        for (int i = from; i < to; ++i) {
            db::step(progress, i + 1, steps);
            const Run& r = runs[i];
            values << r.customerID << invoiceDate << r.contractID << QString("") << invoiceDate << r.sum.toDouble()
                   << 0.0 << r.sum.toDouble() << 0.0 << userName << now << userName << now;
        }
        QHash<QPair<qint64, qint64>, qint64> ids;
        db::TextRows q(database, db::Sql(columns + db::repeatedRows("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", to - from) +
                                             " RETURNING ID, CustomerID, ContractID",
                                         values));
        while (q.next())
            ids.insert({q.integer(1), q.integer(2)}, q.integer(0));
        for (int i = from; i < to; ++i)
            runs[i].invoiceID = ids.value({runs[i].customerID, runs[i].contractID});
        from = to;
    }
}

// Runs `write` for the rows in statements of rowsPerStatement rows each: (statement's row
// count, its values).
void inChunks(const db::Database& database, const QList<QVariantList>& rows,
              const std::function<void(int, const QVariantList&)>& write)
{
    if (rows.isEmpty())
        return;
    const int chunk = rowsPerStatement(database, int(rows.first().size()));
    for (int from = 0; from < rows.size(); from += chunk) {
        const int count = int(std::min<qsizetype>(chunk, rows.size() - from));
        QVariantList values;
        for (int i = from; i < from + count; ++i)
            values << rows[i];
        write(count, values);
    }
}

// Marks each record of `table` with its invoice: rows of (record ID, invoice ID).
void markInvoiced(db::Database& database, const char* table, const QList<QVariantList>& marks)
{
    const QString t = QString::fromLatin1(table);
    inChunks(database, marks, [&](int count, const QVariantList& values) {
        db::TextRows::run(database, db::Sql("UPDATE " + t + " SET InvoiceID = v.column2 FROM (VALUES " +
                                                db::repeatedRows("(CAST(? AS INTEGER), CAST(? AS INTEGER))", count) +
                                                ") AS v WHERE " + t + ".ID = v.column1",
                                            values));
    });
}

} // namespace

CreateResult createInvoices(db::Database& database, const QList<Line>& ticked, const QDate& invoiceDate,
                            const QString& userName, const QDateTime& now, const QDate& listedThru,
                            const db::Progress& progress)
{
    CreateResult result;
    // As many lines as were ticked, the whole list if need be: a long change (see refill).
    db::Transaction tx(database, db::Access::LongChange);
    db::invoicedRuns::lockInvoicing(database);
    const QList<Verdict> verdicts = verdictsOf(database, ticked, listedThru);

    // Runs of billable lines; a line that is left out does not end a run.
    QList<Run> runs;
    QList<Line> billed;
    for (int i = 0; i < ticked.size(); ++i) {
        if (verdicts[i] != Verdict::Billable) {
            ++(verdicts[i] == Verdict::InvoicedMeanwhile ? result.staleSkipped : result.changedSkipped);
            continue;
        }
        const Line& line = ticked[i];
        if (runs.isEmpty() || runs.last().customerID != line.customerID || runs.last().contractID != line.contractID)
            runs.append(Run{line.customerID, line.contractID, {}, {}, 0});
        runs.last().lines << i;
        runs.last().sum += db::Money::fromDouble(line.priceExt);
        billed << line;
    }
    result.created = totalsOf(billed);
    // Steps: each invoice's row, then each invoice's lines, then the marks on tests and on
    // tasks and the runs of invoiced months.
    const qint64 steps = 2 * runs.size() + 3;
    db::step(progress, 0, steps);
    insertInvoices(database, runs, invoiceDate, userName, now, progress, steps);

    QList<QVariantList> items, testMarks, taskMarks;
    QList<qsizetype> runOfItem;   // for the progress of the lines' statements
    QList<qint64> monthContracts;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        result.invoiceIDs << run.invoiceID;
        int row = 0;
        for (int i : run.lines) {
            const Line& line = ticked[i];
            runOfItem << r;
            items.append({run.invoiceID, ++row, line.description, line.qty, line.priceEach, line.priceExt,
                          line.contractID, line.itemType, line.billPeriod, line.itemID, line.qbItemName});
            if (line.itemType == QLatin1String(kContractType)) {
                if (monthContracts.isEmpty() || monthContracts.last() != line.contractID)
                    monthContracts << line.contractID;
            } else if (line.itemType == QLatin1String(kDrugTestType)) {
                testMarks.append({line.itemID.toLongLong(), run.invoiceID});
            } else if (!line.itemID.isEmpty()) {
                taskMarks.append({line.itemID.toLongLong(), run.invoiceID});
            }
        }
    }
    qsizetype itemsWritten = 0;
    inChunks(database, items, [&](int count, const QVariantList& values) {
        db::TextRows::run(database, db::Sql("INSERT INTO InvoiceItems (InvoiceID, Row, Description, Qty, PriceEach,"
                                            " PriceExt, ContractID, ItemType, BillPeriod, ItemID, QBItemName) VALUES " +
                                                db::repeatedRows("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", count),
                                            values));
        // Every invoice before the first line still to write has all its lines.
        itemsWritten += count;
        db::step(progress, runs.size() + (itemsWritten < items.size() ? runOfItem[itemsWritten] : runs.size()), steps);
    });
    markInvoiced(database, "DrugAlcoholTest", testMarks);
    db::step(progress, steps - 2, steps);
    markInvoiced(database, "CustomerContactTask", taskMarks);
    db::step(progress, steps - 1, steps);
    // The months just billed may lengthen their contracts' runs of invoiced months.
    db::invoicedRuns::extend(database, monthContracts);
    db::step(progress, steps, steps);
    // The invoices, and the tests they billed, under their contracts.
    QMap<qint64, QList<qint64>> invoices, tests;
    for (const Run& run : runs)
        invoices[run.contractID] << run.invoiceID;
    for (const Run& run : runs)
        for (int i : run.lines)
            if (ticked[i].itemType == QLatin1String(kDrugTestType))
                tests[ticked[i].contractID] << ticked[i].itemID.toLongLong();
    for (auto it = invoices.cbegin(); it != invoices.cend(); ++it)
        announceSaved(tx, RecordKind::Invoice, it.key(), it.value());
    for (auto it = tests.cbegin(); it != tests.cend(); ++it)
        announceSaved(tx, RecordKind::DrugTest, it.key(), it.value());
    tx.commit();
    return result;
}

void writeReportRows(db::Database& database, qint64 userID, const QList<Line>& lines)
{
    // A row for each line listed: a long change (see refill).
    db::Transaction tx(database, db::Access::LongChange);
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
