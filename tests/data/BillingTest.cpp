/*
 * Tests the billing list that refill builds per user in tmpBilling, and the invoices
 * createInvoices writes from ticked lines. It covers contract months due up to the bill-thru day,
 * billable drug and alcohol tests, completed tasks and their prices, grouping per contract,
 * charges billed or changed meanwhile, and runs stopped through their progress callback. plainList
 * builds the same list with one query per month, test and task, and expectPlainList compares
 * refill with it row for row. expectRunsTrue checks each ContractInvoicedRun row against the
 * invoice lines after upgrades, deletions, date moves, hand-typed SQL, concurrent sessions and
 * seeded random steps.
 */
#include "data/Billing.h"
#include "data/Contracts.h"
#include "data/Invoices.h"
#include "db/Schema.h"
#include "db/Record.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using data::billing::Line;
using testing_support::TestDb;

namespace {

// Each test gets its own TestDb; d is declared after t so it binds to t's database once t exists,
// and swapping the two members would bind it before t is built.
class Billing : public ::testing::Test {
protected:
    TestDb t;
    db::Database& d = t.db();

    // Reads the ID of a bill period already present in the test database by its name; contract()
    // uses it to set its period.
    qint64 periodID(const QString& name)
    {
        return d.scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = ?", {name}).toLongLong();
    }
    qint64 customer(const QString& name)
    {
        return db::insertRecord(d, "Customer", {{"Name", name}});
    }
    // The defaults, Active and Monthly, are the only status and period whose months the list
    // shows, as plainList's filters also require.
    qint64 contract(qint64 customerID, const QDate& date, double amount = 100, const QString& status = "Active",
                    const QString& period = "Monthly")
    {
        return db::insertRecord(d, "ServiceContract",
                                {{"CustomerID", customerID}, {"ContractDate", date}, {"BillAmount", amount},
                                 {"Status", status}, {"BillPeriodID", periodID(period)}});
    }
    // Billable defaults to true, and the driver's name begins the test line's description.
    qint64 test(qint64 contractID, const QDate& date, bool billable = true, const QString& driver = "Ann Lee")
    {
        return db::insertRecord(d, "DrugAlcoholTest",
                                {{"ContractID", contractID}, {"TestDate", date}, {"Billable", billable},
                                 {"DriverName", driver}});
    }
    // Each task gets a contact of its own on the contract, started 2010-03-04 09:00, which gives
    // the task line its "03/04/2010" prefix; qty and price are QVariants so a NULL price can be
    // passed, letting the price fall back to the client's, then the task type's.
    qint64 task(qint64 contractID, qint64 taskType, QVariant qty, QVariant price, bool complete = true,
                const QString& item = "Unit 12")
    {
        const qint64 contact = db::insertRecord(
            d, "CustomerContact", {{"ContractID", contractID}, {"StartTime", QDateTime(QDate(2010, 3, 4), QTime(9, 0))}});
        return db::insertRecord(d, "CustomerContactTask",
                                {{"ContactID", contact}, {"TaskID", taskType}, {"Qty", qty}, {"Price", price},
                                 {"Complete", complete}, {"ItemDesc", item}});
    }
    // BillableAmount and QBItemName may be NULL; a NULL QB name shows as "NA" on the line.
    qint64 taskType(const QString& name, QVariant amount, QVariant qbName = QVariant())
    {
        return db::insertRecord(d, "ContactTaskType", {{"Name", name}, {"BillableAmount", amount}, {"QBItemName", qbName}});
    }
    // Only the lines; orphansSkipped is dropped, so tests that count orphans call
    // data::billing::refill themselves.
    QList<Line> refill(const QDate& thru, const QString& user = "anna")
    {
        return data::billing::refill(d, user, thru).lines;
    }
    // An invoice line of a contract month, as invoice creation writes it or as older data has it.
    void invoicedMonth(qint64 invoiceID, qint64 contractID, const QString& period, const QString& type = "Contract")
    {
        // Writes the line raw, with ItemID '' and no price or row number, so a test can make
        // invoiced months of any period text and kind, including ones invoice creation never
        // writes.
        d.exec("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID) VALUES (?, ?, ?, ?, '')",
               {invoiceID, contractID, type, period});
    }
    // The periods of the contract month lines in list order; tests, tasks and other kinds are left
    // out.
    static QStringList periods(const QList<Line>& lines)
    {
        QStringList out;
        for (const Line& l : lines)
            if (l.itemType == "Contract")
                out << l.billPeriod;
        return out;
    }
};

// A month is due once its day, the contract date's day, is on or before the bill-thru day in that
// month. 3/15 thru 5/14 gives March and April, May 15 not being reached; 1/31 thru 2/28 gives
// January only, as the day is compared as 31 and not cut to February's end, while thru 3/1 adds
// February, which lies wholly before thru's month.
TEST_F(Billing, ContractMonthsAreDueUpToTheBillThruDay)
{
    const struct {
        QDate contractDate;
        QDate thru;
        QStringList periods;
    } cases[] = {
        {QDate(2010, 3, 15), QDate(2010, 5, 14), {"2010-3", "2010-4"}},
        {QDate(2010, 3, 15), QDate(2010, 5, 15), {"2010-3", "2010-4", "2010-5"}},
        {QDate(2010, 1, 31), QDate(2010, 2, 28), {"2010-1"}},
        {QDate(2010, 1, 31), QDate(2010, 3, 1), {"2010-1", "2010-2"}},
        {QDate(2010, 5, 20), QDate(2010, 5, 14), {}},
        {QDate(2010, 6, 1), QDate(2010, 5, 14), {}},
        {QDate(2010, 11, 1), QDate(2011, 1, 15), {"2010-11", "2010-12", "2011-1"}},
    };
    for (const auto& c : cases) {
        // Only this case's contract is listed; customers of earlier cases stay but have no
        // contracts.
        d.exec("DELETE FROM ServiceContract");
        contract(customer("Acme"), c.contractDate);
        EXPECT_EQ(periods(refill(c.thru)), c.periods) << c.contractDate.toString().toStdString() << " thru "
                                                       << c.thru.toString().toStdString();
    }
}

TEST_F(Billing, LineTextsPricesAndKinds)
{
    const qint64 acme = customer("O'Brien Haulage");
    const qint64 k = contract(acme, QDate(2010, 3, 15), 250);
    // An empty InvoiceDesc leaves the month text as "(March 2010) ", trailing space included.
    d.exec("UPDATE ServiceContractBillPeriod SET InvoiceDesc = '' WHERE Name = 'Monthly'");
    // The inactive and the quarterly contracts add no lines, so every line below is Acme's.
    contract(customer("Inactive Co"), QDate(2010, 3, 1), 99, "Inactive");
    contract(customer("Quarterly Co"), QDate(2010, 3, 1), 99, "Active", "Quarterly");
    // Task type 4 prices the drug and alcohol tests; its NULL QB name gives the test line's "NA".
    d.exec("UPDATE ContactTaskType SET BillableAmount = 35, QBItemName = NULL WHERE ID = 4");
    // Thru is 3/31: the test on that day is listed, the one on 4/1 is past it and the non-billable
    // one on 3/2 is left out.
    const qint64 onDay = test(k, QDate(2010, 3, 31));
    test(k, QDate(2010, 4, 1));
    test(k, QDate(2010, 3, 2), false);
    const qint64 visit = taskType("Site Visit", 60, "Visit");
    const qint64 audit = taskType("Audit", 75);
    // Acme's own price of 70 for Audit wins over the type's 75.
    d.exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?)", {acme, audit, 70.0});
    // A price of 0.0 is a price and not a NULL, so the free visit stays at 0 rather than taking
    // the type's 60.
    const qint64 free = task(k, visit, 1, 0.0);
    const qint64 clientPriced = task(k, audit, 2, QVariant());
    const qint64 typePriced = task(k, visit, 2.5, QVariant());
    const qint64 own = task(k, visit, 2.5, 40.0);
    task(k, visit, 1, 10.0, false);   // not complete

    // Six lines: March's month, the one test and the four complete tasks.
    const QList<Line> lines = refill(QDate(2010, 3, 31));
    ASSERT_EQ(lines.size(), 6);
    QHash<QString, Line> byItem;
    for (const Line& l : lines) {
        EXPECT_EQ(l.customerName, "O'Brien Haulage");
        EXPECT_EQ(l.contractID, k);
        // Contract lines are keyed by their period, the others by kind plus the ID of what they
        // bill.
        byItem.insert(l.itemType == "Contract" ? l.billPeriod : l.itemType + l.itemID, l);
    }
    const Line month = byItem.value("2010-3");
    EXPECT_EQ(month.description, "(March 2010) ");
    EXPECT_EQ(month.qbItemName, "Service Contract");
    EXPECT_DOUBLE_EQ(month.priceExt, 250);
    EXPECT_TRUE(month.itemID.isEmpty());

    const Line drug = byItem.value("Drug And Alcohol Test" + QString::number(onDay));
    EXPECT_EQ(drug.itemType, "Drug And Alcohol Test");
    EXPECT_EQ(drug.description, "Ann Lee - 3/31/2010 - Drug/Alcohol Test");
    EXPECT_DOUBLE_EQ(drug.priceEach, 35);
    EXPECT_EQ(drug.qbItemName, "NA");

    // Prices come from the line's own price, then the client's, then the type's: Audit 2 × 70 =
    // 140, the type-priced visit 2.5 × 60 = 150, the own-priced one 2.5 × 40 = 100.
    EXPECT_DOUBLE_EQ(byItem.value("Site Visit" + QString::number(free)).priceExt, 0);
    EXPECT_DOUBLE_EQ(byItem.value("Audit" + QString::number(clientPriced)).priceEach, 70);
    EXPECT_DOUBLE_EQ(byItem.value("Audit" + QString::number(clientPriced)).priceExt, 140);
    EXPECT_DOUBLE_EQ(byItem.value("Site Visit" + QString::number(typePriced)).priceExt, 150);
    EXPECT_DOUBLE_EQ(byItem.value("Site Visit" + QString::number(own)).priceExt, 100);
    EXPECT_EQ(byItem.value("Site Visit" + QString::number(own)).description, "03/04/2010 - Site Visit - Unit 12");
    EXPECT_EQ(byItem.value("Site Visit" + QString::number(own)).qbItemName, "Visit");
    EXPECT_EQ(byItem.value("Audit" + QString::number(clientPriced)).qbItemName, "NA");
    // Ordered by client, contract, then kind: "Audit" < "Contract" < "Drug…" < "Site Visit".
    EXPECT_EQ(lines.first().itemType, "Audit");
    EXPECT_EQ(lines.last().itemType, "Site Visit");
}

TEST_F(Billing, UsersKeepTheirOwnListsAndOrphansAreSkipped)
{
    const qint64 k = contract(customer("Acme"), QDate(2010, 3, 1));
    // Bob's list runs thru 4/1, so it holds March and April, the contract's day 1 being reached in
    // both.
    refill(QDate(2010, 4, 1), "bob");
    // Anna's refill replaces only her own rows; Bob's two stay.
    EXPECT_EQ(refill(QDate(2010, 3, 1), "anna").size(), 1);
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM tmpBilling WHERE UserName = 'bob'").toInt(), 2);

    // A task of type 4 whose contact is then deleted has no contract to bill; refill leaves it out
    // and counts it.
    const qint64 orphanTask = task(k, 4, 1, 5.0);
    d.exec("DELETE FROM CustomerContact WHERE ID = (SELECT ContactID FROM CustomerContactTask WHERE ID = ?)",
           {orphanTask});
    const data::billing::RefillResult r = data::billing::refill(d, "anna", QDate(2010, 3, 1));
    EXPECT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.orphansSkipped, 1);
}

TEST_F(Billing, CreateInvoicesGroupsRunsNumbersLinesAndMarksWhatItBilled)
{
    const qint64 acme = customer("Acme");
    const qint64 k7 = contract(acme, QDate(2010, 3, 1), 150);
    const qint64 k9 = contract(acme, QDate(2010, 3, 1), 20);
    const qint64 drug = test(k7, QDate(2010, 3, 2));
    d.exec("UPDATE ContactTaskType SET BillableAmount = 45.5 WHERE ID = 4");
    const qint64 visit = taskType("Visit", 10);
    const qint64 t9 = task(k9, visit, 1, QVariant());
    QList<Line> lines = refill(QDate(2010, 3, 31));
    ASSERT_EQ(lines.size(), 4);   // k7: month, test; k9: month, task

    // Untick k9's month: the k9 invoice holds the task alone; k7's two lines make one invoice.
    QList<Line> ticked;
    for (const Line& l : lines)
        if (!(l.contractID == k9 && l.itemType == "Contract"))
            ticked << l;
    const QDateTime now(QDate(2010, 4, 1), QTime(10, 0));
    // The invoice date 4/1 becomes both InvoiceDate and DueDate; the last argument is the
    // bill-thru day the list was made for.
    const auto result = data::billing::createInvoices(d, ticked, QDate(2010, 4, 1), "anna", now, QDate(2010, 3, 31));
    ASSERT_EQ(result.invoiceIDs.size(), 2);
    EXPECT_EQ(result.staleSkipped, 0);

    QSqlQuery inv = d.query("SELECT ContractID, Subtotal, Tax, Total, PONumber, QBID, NeedsUpdated, InvoiceDate, DueDate"
                            " FROM Invoice ORDER BY ID");
    ASSERT_TRUE(inv.next());
    EXPECT_EQ(db::toId(inv.value(0)), k7);
    // k7's March at 150 plus the test at 45.5 gives 195.5, with no tax.
    EXPECT_DOUBLE_EQ(db::toDouble(inv.value(1)), 195.5);
    EXPECT_DOUBLE_EQ(db::toDouble(inv.value(2)), 0);
    EXPECT_DOUBLE_EQ(db::toDouble(inv.value(3)), 195.5);
    EXPECT_EQ(db::toText(inv.value(4)), "");
    EXPECT_TRUE(inv.value(5).isNull());
    EXPECT_TRUE(inv.value(6).isNull());
    EXPECT_EQ(db::toDate(inv.value(7)), QDate(2010, 4, 1));
    EXPECT_EQ(db::toDate(inv.value(8)), QDate(2010, 4, 1));
    ASSERT_TRUE(inv.next());
    EXPECT_EQ(db::toId(inv.value(0)), k9);

    QSqlQuery rows = d.query("SELECT Row, ItemType, BillPeriod, ItemID FROM InvoiceItems WHERE InvoiceID = ? ORDER BY Row",
                             {result.invoiceIDs.first()});
    QStringList seen;
    while (rows.next())
        seen << QStringLiteral("%1 %2 %3 %4").arg(rows.value(0).toInt()).arg(db::toText(rows.value(1)),
                                                                             db::toText(rows.value(2)),
                                                                             db::toText(rows.value(3)));
    // Rows are numbered from 1 in list order; the month has an empty ItemID and the test an empty
    // BillPeriod, which leaves the two spaces.
    EXPECT_EQ(seen, QStringList({"1 Contract 2010-3 ", QStringLiteral("2 Drug And Alcohol Test  %1").arg(drug)}));
    // The billed test and task point at the invoice that took them, which keeps them off the next
    // list.
    EXPECT_EQ(db::toId(d.scalar("SELECT InvoiceID FROM DrugAlcoholTest WHERE ID = ?", {drug})), result.invoiceIDs[0]);
    EXPECT_EQ(db::toId(d.scalar("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {t9})), result.invoiceIDs[1]);

    // Billed lines are gone from the next list; the unticked month stays.
    const QList<Line> after = refill(QDate(2010, 3, 31));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().contractID, k9);
    EXPECT_EQ(after.first().itemType, "Contract");
}

TEST_F(Billing, AChargeBilledMeanwhileIsSkippedNeverBilledTwice)
{
    const qint64 k = contract(customer("Acme"), QDate(2010, 3, 1));
    test(k, QDate(2010, 3, 1));
    task(k, 4, 1, 5.0);
    // Both users list the same month, test and task.
    const QList<Line> annas = refill(QDate(2010, 3, 1), "anna");
    const QList<Line> bobs = refill(QDate(2010, 3, 1), "bob");
    ASSERT_EQ(annas.size(), 3);

    auto second = t.openSecond();
    const QDateTime now = QDateTime::currentDateTime();
    // Each charge ticked twice is billed once.
    const auto bobsRun = data::billing::createInvoices(*second, bobs + bobs, QDate(2010, 4, 1), "bob", now, QDate(2010, 3, 1));
    EXPECT_EQ(bobsRun.invoiceIDs.size(), 1);
    // Bob's three duplicates are the stale ones: the second tick of each charge finds it billed by
    // the first.
    EXPECT_EQ(bobsRun.staleSkipped, 3);
    // Every line of Anna's list was billed meanwhile on Bob's connection, so her run writes
    // nothing.
    const auto late = data::billing::createInvoices(d, annas, QDate(2010, 4, 1), "anna", now, QDate(2010, 3, 1));
    EXPECT_TRUE(late.invoiceIDs.isEmpty());
    EXPECT_EQ(late.staleSkipped, 3);
    // Three lines in all, each charge written once.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM InvoiceItems").toInt(), 3);
}

TEST_F(Billing, CreateInvoicesLeavesOutChargesThatChangedSinceTheRefresh)
{
    const qint64 k = contract(customer("Acme"), QDate(2010, 3, 1), 150);
    const qint64 ended = contract(customer("Zenith"), QDate(2010, 3, 1), 90);
    const qint64 unbillable = test(k, QDate(2010, 3, 2));
    const qint64 deleted = test(k, QDate(2010, 3, 3));
    const qint64 visit = taskType("Visit", 10);
    const qint64 reopened = task(k, visit, 1, 5.0);
    const qint64 kept = task(k, visit, 2, 7.5);
    const QList<Line> lines = refill(QDate(2010, 3, 31));
    ASSERT_EQ(lines.size(), 6);   // Acme: its month, two tests, two tasks; Zenith: its month

    // Four of the six lines change after the refresh: a test made unbillable, a test deleted, a
    // task reopened and Zenith's contract ended.
    d.exec("UPDATE DrugAlcoholTest SET Billable = 0 WHERE ID = ?", {unbillable});
    d.exec("DELETE FROM DrugAlcoholTest WHERE ID = ?", {deleted});
    d.exec("UPDATE CustomerContactTask SET Complete = 0 WHERE ID = ?", {reopened});
    d.exec("UPDATE ServiceContract SET Status = 'Terminated' WHERE ID = ?", {ended});
    const auto result = data::billing::createInvoices(d, lines, QDate(2010, 4, 1), "anna", QDateTime::currentDateTime(),
                                                      QDate(2010, 3, 31));
    // Changed charges are counted apart from stale ones, those billed meanwhile.
    EXPECT_EQ(result.changedSkipped, 4);
    EXPECT_EQ(result.staleSkipped, 0);
    ASSERT_EQ(result.invoiceIDs.size(), 1);

    // Acme's invoice holds what is still due, numbered and totalled without the rest.
    QSqlQuery rows = d.query("SELECT Row, ItemType, ItemID FROM InvoiceItems ORDER BY InvoiceID, Row");
    QStringList seen;
    while (rows.next())
        seen << QStringLiteral("%1 %2 %3").arg(rows.value(0).toInt()).arg(db::toText(rows.value(1)),
                                                                         db::toText(rows.value(2)));
    EXPECT_EQ(seen, QStringList({"1 Contract ", QStringLiteral("2 Visit %1").arg(kept)}));
    // Acme's month at 150 plus the kept task's 2 × 7.5 gives 165; the skipped lines add nothing
    // and leave no gap in the row numbers.
    EXPECT_DOUBLE_EQ(db::toDouble(d.scalar("SELECT Total FROM Invoice WHERE ID = ?", {result.invoiceIDs[0]})), 165);
    EXPECT_TRUE(d.scalar("SELECT InvoiceID FROM DrugAlcoholTest WHERE ID = ?", {unbillable}).isNull());
    EXPECT_TRUE(d.scalar("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {reopened}).isNull());
    EXPECT_EQ(db::toId(d.scalar("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {kept})),
              result.invoiceIDs[0]);
}

TEST_F(Billing, ACreateRunThatFailsWritesNothing)
{
    const qint64 k = contract(customer("Acme"), QDate(2010, 3, 1));
    QList<Line> lines = refill(QDate(2010, 4, 1));
    ASSERT_EQ(lines.size(), 2);
    lines[1].description = QString("bad") + QChar(0);   // refused by the database layer
    EXPECT_THROW(data::billing::createInvoices(d, lines, QDate(2010, 4, 1), "anna", QDateTime::currentDateTime(),
                                               QDate(2010, 4, 1)),
                 db::DbError);
    // Nothing from the run stays: no invoice row and no line, not even for the valid line listed
    // before the bad one.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM Invoice").toInt(), 0);
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM InvoiceItems").toInt(), 0);
    Q_UNUSED(k);
}

// Progress that says stop at its report number `at` (counted from 0; never when negative),
// and keeps every (done, total) it was told.
struct StopAt {
    // The report number that says stop; -1 never matches, since seen.size() - 1 is at least 0 once
    // a report is appended.
    int at = -1;
    QList<QPair<qint64, qint64>> seen;
    // Reports are numbered by their place in seen, so with at = 0 the first report returns false.
    // The lambda holds this, so the StopAt must outlive the run it is handed to.
    db::Progress progress()
    {
        return [this](qint64 done, qint64 total) {
            seen.append({done, total});
            return seen.size() - 1 != at;
        };
    }
};

// Steps only move forward and a run that went through ends at its total.
void expectStepsUpTo(const QList<QPair<qint64, qint64>>& seen)
{
    // A run must report at least once.
    ASSERT_FALSE(seen.isEmpty());
    for (qsizetype i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i - 1].first, seen[i].first) << i;
        // Every report gives the same total as the first.
        EXPECT_EQ(seen[i].second, seen[0].second) << i;
    }
    EXPECT_EQ(seen.last().first, seen.last().second);
}

TEST_F(Billing, ARefreshStoppedAtAnyStepLeavesTheUsersListAsItWas)
{
    const qint64 k = contract(customer("Acme"), QDate(2010, 3, 1));
    test(k, QDate(2010, 3, 5));
    task(k, 4, 1, 30.0);
    // Anna's list is made first, thru March: its month, the test and the task.
    refill(QDate(2010, 3, 31));
    auto listed = [this] {
        QStringList out;
        QSqlQuery q = d.query("SELECT Description FROM tmpBilling WHERE UserName = 'anna' ORDER BY ID");
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    const QStringList before = listed();
    ASSERT_EQ(before.size(), 3);
    // Each step in turn says stop, until a run is let through to the end.
    for (int at = 0;; ++at) {
        SCOPED_TRACE(at);
        // The first at past the last report lets the run through; as every smaller at was stopped,
        // that at equals the number of reports.
        StopAt stop{at, {}};
        try {
            const auto result = data::billing::refill(d, "anna", QDate(2010, 6, 30), stop.progress());
            // So at least four reports were made, each tried as a stop point.
            EXPECT_GE(at, 4);   // a handful of steps, each a point to stop at
            // Thru June: the four months March to June, the test and the task.
            EXPECT_EQ(result.lines.size(), 6);
            expectStepsUpTo(stop.seen);
            break;
        } catch (const db::Cancelled&) {
            // A stopped refresh leaves Anna's old lines in place, not an empty or half-filled
            // list.
            EXPECT_EQ(listed(), before);
        }
        // Bounds the loop should a run never go through.
        ASSERT_LT(at, 100);
    }
    EXPECT_EQ(listed().size(), 6);
}

TEST_F(Billing, CreateInvoicesStoppedAtAnyStepWritesNothing)
{
    const qint64 acme = customer("Acme");
    const qint64 k7 = contract(acme, QDate(2010, 3, 1));
    const qint64 k9 = contract(acme, QDate(2010, 3, 1), 45.5);
    test(k7, QDate(2010, 3, 5));
    task(k9, 4, 2, 30.0);
    // Thru 4/1: March and April of both contracts, k7's test and k9's task.
    const QList<Line> lines = refill(QDate(2010, 4, 1));
    ASSERT_EQ(lines.size(), 6);
    // A snapshot of all invoice creation writes: invoice and line counts, the marks on tests and
    // tasks, and each contract's run of invoiced months.
    auto written = [this] {
        QStringList out;
        for (const char* sql : {"SELECT COUNT(*) FROM Invoice", "SELECT COUNT(*) FROM InvoiceItems",
                                "SELECT COUNT(*) FROM DrugAlcoholTest WHERE InvoiceID IS NOT NULL",
                                "SELECT COUNT(*) FROM CustomerContactTask WHERE InvoiceID IS NOT NULL"})
            out << d.scalar(sql).toString();
        QSqlQuery q = d.query("SELECT ContractID, FromMonth, ThruMonth FROM ContractInvoicedRun ORDER BY ContractID");
        while (q.next())
            out << QStringLiteral("%1 %2-%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    };
    const QStringList before = written();
    for (int at = 0;; ++at) {
        SCOPED_TRACE(at);
        StopAt stop{at, {}};
        try {
            const auto result = data::billing::createInvoices(d, lines, QDate(2010, 4, 1), "anna",
                                                              QDateTime(QDate(2010, 4, 1), QTime(9, 0)), QDate(2010, 4, 1),
                                                              stop.progress());
            // Told per invoice (each one's row, then each one's lines), then after the marks
            // and the runs of invoiced months.
            ASSERT_EQ(result.invoiceIDs.size(), 2);
            EXPECT_EQ(stop.seen.last().second, 7);
            expectStepsUpTo(stop.seen);
            break;
        } catch (const db::Cancelled&) {
            EXPECT_EQ(written(), before);
        }
        ASSERT_LT(at, 100);
    }
    // Six lines, one per listed charge.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM InvoiceItems").toInt(), 6);
}

TEST_F(Billing, TotalsOfTickedLinesAreWhatCreateInvoicesWritesAndReports)
{
    const qint64 acme = customer("Acme");
    const qint64 beta = customer("Beta");
    const qint64 k7 = contract(acme, QDate(2010, 3, 1), 150);
    const qint64 k9 = contract(acme, QDate(2010, 3, 1), 45.5);
    const qint64 kb = contract(beta, QDate(2010, 3, 1), 20.125);
    const QList<Line> lines = refill(QDate(2010, 4, 15));   // March and April of each
    ASSERT_EQ(lines.size(), 6);
    // 150, 45.5 and 20.125 each twice: 300 + 91 + 40.25 = 431.25, in three invoices, one per
    // contract, for two clients.
    const data::billing::InvoiceTotals asked = data::billing::totalsOf(lines);
    EXPECT_EQ(asked.invoices, 3);
    EXPECT_EQ(asked.clients, 2);
    EXPECT_EQ(asked.total, db::Money::fromDouble(431.25));
    // Lines of one contract apart from each other make two invoices, as Create Invoices groups them.
    const QList<Line> apart{lines[0], lines[2], lines[1]};
    ASSERT_EQ(lines[0].contractID, lines[1].contractID);
    ASSERT_NE(lines[0].contractID, lines[2].contractID);
    // k7, k9, k7 make three runs of a contract, so three invoices, two of them k7's.
    EXPECT_EQ(data::billing::totalsOf(apart).invoices, 3);
    // An empty list counts no invoices.
    EXPECT_EQ(data::billing::totalsOf({}).invoices, 0);

    // Beta's contract ends before the invoices are made: what is reported is what was written.
    d.exec("UPDATE ServiceContract SET Status = 'Terminated' WHERE ID = ?", {kb});
    const auto result = data::billing::createInvoices(d, lines, QDate(2010, 4, 15), "anna", QDateTime::currentDateTime(),
                                                      QDate(2010, 4, 15));
    // Beta's two months are skipped as changed; what was written is Acme's 300 + 91 = 391, in two
    // invoices for one client.
    EXPECT_EQ(result.changedSkipped, 2);
    EXPECT_EQ(result.created.invoices, 2);
    EXPECT_EQ(result.created.clients, 1);
    EXPECT_EQ(result.created.total, db::Money::fromDouble(391));
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM Invoice").toInt(), result.created.invoices);
    EXPECT_EQ(d.scalar("SELECT COUNT(DISTINCT CustomerID) FROM Invoice").toInt(), result.created.clients);
    EXPECT_DOUBLE_EQ(db::toDouble(d.scalar("SELECT SUM(Total) FROM Invoice")), result.created.total.toDouble());
    Q_UNUSED(k7);
    Q_UNUSED(k9);
}

TEST(BillingMonthName, NumbersOneToTwelve)
{
    // Only the texts "1" to "12" name a month; empty, zero, 13, negative or not a number all give
    // "NA".
    EXPECT_EQ(data::billing::GetMonthName("12"), "December");
    EXPECT_EQ(data::billing::GetMonthName("1"), "January");
    for (const char* other : {"13", "0", "", "x", "-1"})
        EXPECT_EQ(data::billing::GetMonthName(other), "NA") << other;
}

// The list, computed the plain way: per contract a loop over its months with one look-up per
// month, per test and per task one price look-up. The set-based refill must give the same
// lines in the same order.
// Every row of a query, read before the next query runs (PostgreSQL streams one result at a
// time on a connection).
QList<QVariantList> allRows(db::Database& d, const QString& sql)
{
    QList<QVariantList> rows;
    QSqlQuery q = d.query(sql);
    while (q.next()) {
        QVariantList r;
        // The column count is taken from each row's record.
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        rows << r;
    }
    return rows;
}

// Contract months are gathered first, then tests, then tasks, each in ID order; the stable sort at
// the end puts them in the list's order.
QList<Line> plainList(db::Database& d, const QDate& thru)
{
    QList<Line> out;
    const auto contracts = allRows(d, "SELECT sc.ID, sc.CustomerID, sc.ContractDate, sc.BillAmount, cu.Name, bp.Name, bp.InvoiceDesc"
                          " FROM ServiceContract sc LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
                          " LEFT JOIN ServiceContractBillPeriod bp ON sc.BillPeriodID = bp.ID WHERE sc.Status = 'Active'"
                                   " ORDER BY sc.ID");
    for (const QVariantList& c : contracts) {
        // Only Monthly contracts with a date get months; the query already kept Active ones only.
        if (db::toText(c.value(5)) != "Monthly" || c.value(2).isNull())
            continue;
        const QDate start = db::toDate(c.value(2));
        int y = start.year(), m = start.month();
        // A month is due when it lies before thru's month, or is thru's month and thru's day has
        // reached the contract's day: a 1/31 start with thru 2/28 stops before February.
        auto due = [&] {
            return y < thru.year() || (y == thru.year() && m < thru.month()) ||
                   (y == thru.year() && m == thru.month() && thru.day() >= start.day());
        };
        while (due()) {
            const QString key = QStringLiteral("%1-%2").arg(y).arg(m);
            // One look-up per month; the key has no zero pad, as in "2010-3", so a line with
            // "2010-03" does not count as invoiced.
            if (!d.query("SELECT ID FROM InvoiceItems WHERE ItemType = 'Contract' AND ContractID = ? AND BillPeriod = ?",
                         {db::toId(c.value(0)), key})
                     .next()) {
                // Fields in Line's order: kind, customer, contract, customer name, description,
                // qty, price each, price ext, period, item ID, QB item name; a month is one unit
                // at the contract's BillAmount.
                Line l{"Contract", db::toId(c.value(1)), db::toId(c.value(0)), db::toText(c.value(4)),
                       "(" + data::billing::GetMonthName(QString::number(m)) + " " + QString::number(y) + ") " +
                           db::toText(c.value(6)),
                       1, db::toDouble(c.value(3)), db::toDouble(c.value(3)), key, "", "Service Contract"};
                out << l;
            }
            // December wraps to January of the next year.
            if (++m > 12)
                m = 1, ++y;
        }
    }
    const auto tests = allRows(d, "SELECT t.ID, sc.ID, sc.CustomerID, cu.Name, t.DriverName, t.TestDate FROM DrugAlcoholTest t"
                           " JOIN ServiceContract sc ON t.ContractID = sc.ID LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
                           " WHERE t.Billable = 1 ORDER BY t.ID");
    for (const QVariantList& tq : tests) {
        const QDate date = db::toDate(tq.value(5));
        // Tests dated after thru are not listed; there is no lower bound.
        if (date > thru)
            continue;
        // A test counts as invoiced when any line of its kind carries its ID as text.
        if (d.query("SELECT 1 FROM InvoiceItems WHERE ItemType = 'Drug And Alcohol Test' AND ItemID = ?",
                    {QString::number(db::toId(tq.value(0)))})
                .next())
            continue;
        // The client's own price for type 4, a NULL one read as 0; with no client row, the type's
        // BillableAmount.
        QSqlQuery own = d.query("SELECT COALESCE(Price, 0) FROM CustomerPricing WHERE CustomerID = ? AND TaskID = 4",
                                {db::toId(tq.value(2))});
        const double price = own.next() ? db::toDouble(own.value(0))
                                        : db::toDouble(d.scalar("SELECT BillableAmount FROM ContactTaskType WHERE ID = 4"));
        // An empty QB name is shown as "NA" on the line.
        const QString qb = db::toText(d.scalar("SELECT QBItemName FROM ContactTaskType WHERE ID = 4"));
        out << Line{"Drug And Alcohol Test", db::toId(tq.value(2)), db::toId(tq.value(1)), db::toText(tq.value(3)),
                    db::toText(tq.value(4)) + " - " + db::formatDate(date) + " - Drug/Alcohol Test", 1, price, price, "",
                    QString::number(db::toId(tq.value(0))), qb.isEmpty() ? "NA" : qb};
    }
    // The join through CustomerContact drops tasks whose contact is gone, the orphans refill
    // skips; a task with its InvoiceID set is already billed.
    const auto tasks = allRows(d, "SELECT k.ID, sc.ID, sc.CustomerID, cu.Name, tt.Name, tt.BillableAmount, tt.QBItemName, k.Qty,"
                           " k.ItemDesc, k.Price, c.StartTime, cp.Price FROM CustomerContactTask k"
                           " JOIN CustomerContact c ON k.ContactID = c.ID JOIN ServiceContract sc ON c.ContractID = sc.ID"
                           " LEFT JOIN Customer cu ON sc.CustomerID = cu.ID LEFT JOIN ContactTaskType tt ON k.TaskID = tt.ID"
                           " LEFT JOIN CustomerPricing cp ON cp.CustomerID = cu.ID AND cp.TaskID = k.TaskID"
                           " WHERE k.Complete = 1 AND k.InvoiceID IS NULL ORDER BY k.ID");
    for (const QVariantList& kq : tasks) {
        // Own price, else the client's, else the type's: qty 2.5 with neither own nor client price
        // at a type's 60 gives 150.
        const double price = !kq.value(9).isNull()    ? db::toDouble(kq.value(9))
                             : !kq.value(11).isNull() ? db::toDouble(kq.value(11))
                                                      : db::toDouble(kq.value(5));
        const double qty = db::toDouble(kq.value(7));
        out << Line{db::toText(kq.value(4)), db::toId(kq.value(2)), db::toId(kq.value(1)), db::toText(kq.value(3)),
                    db::toDateTime(kq.value(10)).toString("MM/dd/yyyy") + " - " + db::toText(kq.value(4)) + " - " +
                        db::toText(kq.value(8)),
                    qty, price, price * qty, "", QString::number(db::toId(kq.value(0))),
                    kq.value(6).isNull() ? "NA" : db::toText(kq.value(6))};
    }
    // The list's order; lines that tie keep the order they were gathered in.
    std::stable_sort(out.begin(), out.end(), [](const Line& a, const Line& b) {
        // Customer names compare ignoring case; equal names fall back to the customer ID, then the
        // contract, then the kind, also ignoring case.
        const int n = a.customerName.compare(b.customerName, Qt::CaseInsensitive);
        if (n != 0)
            return n < 0;
        if (a.customerID != b.customerID)
            return a.customerID < b.customerID;
        if (a.contractID != b.contractID)
            return a.contractID < b.contractID;
        return a.itemType.compare(b.itemType, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// The refill's list for thru, row for row the plain algorithm's.
void expectPlainList(db::Database& d, const QDate& thru)
{
    SCOPED_TRACE(thru.toString(Qt::ISODate).toStdString());
    // Refills Anna's list as a side effect, which later steps of a test may read.
    const QList<Line> got = data::billing::refill(d, "anna", thru).lines;
    const QList<Line> want = plainList(d, thru);
    // The ASSERT stops here on a size mismatch, so the loop never indexes past either list.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].itemType, want[i].itemType);
        EXPECT_EQ(got[i].contractID, want[i].contractID);
        EXPECT_EQ(got[i].customerName, want[i].customerName);
        EXPECT_EQ(got[i].description, want[i].description);
        EXPECT_DOUBLE_EQ(got[i].qty, want[i].qty);
        EXPECT_DOUBLE_EQ(got[i].priceEach, want[i].priceEach);
        EXPECT_DOUBLE_EQ(got[i].priceExt, want[i].priceExt);
        EXPECT_EQ(got[i].billPeriod, want[i].billPeriod);
        EXPECT_EQ(got[i].itemID, want[i].itemID);
        EXPECT_EQ(got[i].qbItemName, want[i].qbItemName);
    }
}

TEST_F(Billing, SetBasedRefillGivesThePlainAlgorithmsListRowForRow)
{
    // A fixed seed makes the generated firm the same on every run.
    QRandomGenerator rng(20101202);
    const qint64 visit = taskType("Visit", 60, "V");
    // A lower-case kind name with a NULL BillableAmount, for kind order ignoring case and a
    // missing type price.
    const qint64 audit = taskType("audit", QVariant());
    d.exec("UPDATE ContactTaskType SET BillableAmount = 35, QBItemName = 'DAT' WHERE ID = 4");
    QList<qint64> contracts;
    for (int c = 0; c < 12; ++c) {
        // Every third customer's name starts lower-case, so the sort's case handling is exercised.
        const qint64 cust = customer(c % 3 == 0 ? QString("acme %1").arg(c) : QString("Acme %1").arg(c));
        // Customers 1, 5 and 9 get their own drug test price.
        if (c % 4 == 1)
            d.exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?)", {cust, 4, 30.0});
        for (int k = 0; k < 2; ++k) {
            const QDate start(2009 + int(rng.bounded(2)), 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28)));
            // Customer 5's contracts are inactive and customer 7's annual, so neither lists
            // months; start dates fall in 2009 or 2010 on days 1 to 28.
            contracts << contract(cust, start, 50 + c, c == 5 ? "Inactive" : "Active",
                                  c == 7 ? "Annually" : "Monthly");
        }
    }
    for (int i = 0; i < 40; ++i) {
        const qint64 k = contracts[int(rng.bounded(contracts.size()))];
        test(k, QDate(2010, 1, 1).addDays(int(rng.bounded(400))), rng.bounded(5) != 0, QString("Driver %1").arg(i));
        // Qty is 1, 1.5 or 2; every third task has its own price of 12.5, and about one in four is
        // left incomplete.
        task(k, i % 2 ? visit : audit, 1 + int(rng.bounded(3)) * 0.5, i % 3 ? QVariant() : QVariant(12.5),
             rng.bounded(4) != 0, QString("Item %1").arg(i));
    }
    // Some months and a test invoiced already.
    d.exec("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID) VALUES (1, ?, 'Contract', '2010-3', '')",
           {contracts[0]});
    // The lowest test ID of the second contract, turned to text by the dialect as ItemID holds it,
    // marks that test invoiced.
    d.exec("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID)"
           " SELECT 1, ContractID, 'Drug And Alcohol Test', '', " + d.dialect().toText("MIN(ID)") +
           " FROM DrugAlcoholTest GROUP BY ContractID HAVING ContractID = ?",
           {contracts[1]});

    // One thru date inside 2010 and one past its end.
    for (const QDate thru : {QDate(2010, 6, 30), QDate(2011, 2, 28)})
        expectPlainList(d, thru);
}

// Months numbered as the runs number them.
int monthK(int year, int month) { return year * 12 + month - 1; }

// The list starts each contract after its run of invoiced months. On a firm with gaps,
// duplicates, period texts that name no month and months invoiced ahead, it stays the plain
// list through every road that changes the runs: an older database's upgrade, invoice
// creation, invoice deletion, a contract's date moved.
TEST_F(Billing, RunsOfInvoicedMonthsKeepTheListAsThePlainOnesThroughEveryChange)
{
    auto invoice = [&](qint64 contractID) {
        return db::insertRecord(d, "Invoice", {{"ContractID", contractID}, {"Total", 0.0}});
    };
    // (-1, -1) when the contract has no run row.
    auto run = [&](qint64 contractID) {
        QSqlQuery q = d.query("SELECT FromMonth, ThruMonth FROM ContractInvoicedRun WHERE ContractID = ?", {contractID});
        return q.next() ? QPair<int, int>(q.value(0).toInt(), q.value(1).toInt()) : QPair<int, int>(-1, -1);
    };
    const QList<QDate> thrus = {QDate(2010, 6, 30), QDate(2011, 2, 28), QDate(2011, 7, 1)};

    // Gappy: 2009-1 to 2010-6 invoiced but for 2009-7; 2009-3 twice; texts that name no month;
    // 2011-5 and 2011-6 invoiced ahead.
    const qint64 gappy = contract(customer("Gappy"), QDate(2009, 1, 15));
    const qint64 gappyOld = invoice(gappy), gappyDup = invoice(gappy);
    // Every month from 2009-1 to 2010-6 but 2009-7, so Gappy's run can reach only 2009-6.
    for (QDate m(2009, 1, 1); m <= QDate(2010, 6, 1); m = m.addMonths(1))
        if (m != QDate(2009, 7, 1))
            invoicedMonth(gappyOld, gappy, QStringLiteral("%1-%2").arg(m.year()).arg(m.month()));
    invoicedMonth(gappyDup, gappy, "2009-3");
    // Texts that are not 2009-7 as the list keys it: zero-padded, spaced, empty and a month 13.
    for (const char* odd : {"2009-07", " 2009-7", "2009-7 ", "", "2009-13"})
        invoicedMonth(gappyOld, gappy, odd);
    // Neither a lower-case kind nor another contract's line fills 2009-7.
    invoicedMonth(gappyOld, gappy, "2009-7", "contract");
    invoicedMonth(gappyOld, gappy + 1000, "2009-7");
    invoicedMonth(gappyOld, gappy, "2011-5");
    invoicedMonth(gappyOld, gappy, "2011-6");
    // Ahead: every month from its start to 2011-3 invoiced.
    const qint64 ahead = contract(customer("Ahead"), QDate(2010, 2, 28));
    const qint64 aheadInvoice = invoice(ahead);
    for (QDate m(2010, 2, 1); m <= QDate(2011, 3, 1); m = m.addMonths(1))
        invoicedMonth(aheadInvoice, ahead, QStringLiteral("%1-%2").arg(m.year()).arg(m.month()));
    // Moved: invoiced 2010-1 to 2010-4; its date is moved later.
    const qint64 moved = contract(customer("Moved"), QDate(2010, 1, 10));
    // The first two months lie before the contract's first, so its run still starts at 2010-1.
    for (const char* p : {"2009-11", "2009-12", "2010-1", "2010-2", "2010-3", "2010-4"})
        invoicedMonth(invoice(moved), moved, p);
    const qint64 fresh = contract(customer("Fresh"), QDate(2010, 5, 1));
    const qint64 inactive = contract(customer("Idle"), QDate(2009, 6, 1), 40, "Inactive");
    invoicedMonth(invoice(inactive), inactive, "2009-6");
    contract(customer("Quarterly"), QDate(2009, 6, 1), 40, "Active", "Quarterly");
    // An Active Monthly contract with no ContractDate, which lists no months.
    db::insertRecord(d, "ServiceContract", {{"CustomerID", customer("Undated")}, {"Status", QString("Active")},
                                            {"BillPeriodID", periodID("Monthly")}});

    // An older database, whose months were invoiced before runs were kept, is upgraded.
    t.ownerDb().exec("DROP TABLE ContractInvoicedRun");
    t.ownerDb().exec("UPDATE SchemaVersion SET Version = 3");
    db::schema::createOrUpgrade(t.ownerDb());
    // Months numbered as year × 12 + month − 1, so 2009-1 is 24108; Gappy's run ends before the
    // gap at 2009-7 and does not join the months invoiced ahead.
    EXPECT_EQ(run(gappy), qMakePair(monthK(2009, 1), monthK(2009, 6)));
    EXPECT_EQ(run(ahead), qMakePair(monthK(2010, 2), monthK(2011, 3)));
    EXPECT_EQ(run(moved), qMakePair(monthK(2010, 1), monthK(2010, 4)));
    // No month invoiced: the run is empty, its ThruMonth one before its FromMonth.
    EXPECT_EQ(run(fresh), qMakePair(monthK(2010, 5), monthK(2010, 4)));
    for (const QDate& thru : thrus)
        expectPlainList(d, thru);

    // Billing all of Gappy's due months joins its run up to the months invoiced ahead.
    QList<Line> gappys;
    // Gappy's due months thru 2011-4: 2009-7 and 2010-7 to 2011-4.
    for (const Line& l : data::billing::refill(d, "anna", QDate(2011, 4, 30)).lines)
        if (l.contractID == gappy)
            gappys << l;
    const auto created = data::billing::createInvoices(d, gappys, QDate(2011, 5, 1), "anna", QDateTime::currentDateTime(),
                                                       QDate(2011, 4, 30));
    ASSERT_EQ(created.invoiceIDs.size(), 1);
    // With the gaps billed, the run reaches 2011-6 through the two months invoiced ahead.
    EXPECT_EQ(run(gappy), qMakePair(monthK(2009, 1), monthK(2011, 6)));
    for (const QDate& thru : thrus)
        expectPlainList(d, thru);

    // Deleting an invoice takes its months out of the run; a month billed twice stays in it.
    ASSERT_TRUE(data::deleteInvoice(gappyDup));
    EXPECT_EQ(run(gappy), qMakePair(monthK(2009, 1), monthK(2011, 6)));
    data::deleteInvoice(gappyOld);
    // gappyOld held 2009-1, so the run is empty again from Gappy's first month, its ThruMonth
    // being 2008-12.
    EXPECT_EQ(run(gappy), qMakePair(monthK(2009, 1), monthK(2009, 0)));
    for (const QDate& thru : thrus)
        expectPlainList(d, thru);

    // A contract date moved later keeps the run; moved earlier the run starts at the new month.
    for (const QDate& date : {QDate(2010, 3, 20), QDate(2009, 11, 5), QDate(2009, 9, 1)}) {
        data::Contract c = *data::loadContract(moved, d);
        c.contractDate = date;
        ASSERT_EQ(data::saveContract(c, "anna", QDateTime::currentDateTime(), d).outcome, db::SaveOutcome::Saved);
        for (const QDate& thru : thrus)
            expectPlainList(d, thru);
    }
    // Empty at the new first month 2009-9.
    EXPECT_EQ(run(moved), qMakePair(monthK(2009, 9), monthK(2009, 8)));

    // A date changed behind the program's back (an older copy of it) leaves a run that no longer
    // reaches the first month: the list walks from the first month.
    for (const QDate& date : {QDate(2009, 12, 15), QDate(2011, 6, 1)}) {
        // The raw update goes round saveContract; 2009-12 lies before Ahead's run and 2011-6 after
        // its start.
        d.exec("UPDATE ServiceContract SET ContractDate = ? WHERE ID = ?", {date, ahead});
        for (const QDate& thru : thrus)
            expectPlainList(d, thru);
    }
}

// Every run of invoiced months states a fact: each of its months has a contract month line.
// Checked month by month, as the plain list looks months up.
void expectRunsTrue(db::Database& d)
{
    const auto runs = allRows(d, "SELECT ContractID, FromMonth, ThruMonth FROM ContractInvoicedRun ORDER BY ContractID");
    for (const QVariantList& r : runs) {
        for (int k = r.value(1).toInt(); k <= r.value(2).toInt(); ++k) {
            // k / 12 is the year and k % 12 + 1 the month: 24110 gives "2009-3", the key plainList
            // looks up.
            const QString key = QStringLiteral("%1-%2").arg(k / 12).arg(k % 12 + 1);
            EXPECT_TRUE(d.query("SELECT ID FROM InvoiceItems WHERE ItemType = 'Contract' AND ContractID = ? AND BillPeriod = ?",
                                {db::toId(r.value(0)), key})
                            .next())
                << "the run of contract " << db::toId(r.value(0)) << " claims " << key.toStdString();
        }
    }
}

// The statements the release before the runs were kept runs to delete an invoice, each on its
// own, on its own connection: it knows nothing of runs and takes no lock.
void deleteInvoiceAsTheOlderReleaseDoes(db::Database& older, qint64 invoiceID)
{
    older.exec("INSERT INTO QBInvoicesToBeDeleted (InvoiceID, QBID) SELECT ID, QBID FROM Invoice WHERE ID = ? AND QBID <> ''",
               {invoiceID});
    older.exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {invoiceID});
    older.exec("DELETE FROM Invoice WHERE ID = ?", {invoiceID});
}

// A contract billed every month of 2014 on two invoices, its run filled by the upgrade: the
// delete of the second by an older release left running through the upgrade, and then whatever
// a hand-typed statement does to contract month lines, leave the run true and Refresh the plain
// list.
TEST_F(Billing, AnOlderReleasesDeleteAndHandTypedSqlLeaveTheRunsTrue)
{
    // k is invoiced 2014-1 to 2014-9 on the first invoice and 10 to 12 on the second; Beta's
    // twelve months all go on the first.
    const qint64 k = contract(customer("Acme"), QDate(2014, 1, 5));
    const qint64 other = contract(customer("Beta"), QDate(2014, 1, 5));
    const qint64 first = db::insertRecord(d, "Invoice", {{"ContractID", k}, {"Total", 0.0}});
    const qint64 second = db::insertRecord(d, "Invoice", {{"ContractID", k}, {"Total", 0.0}});
    for (int m = 1; m <= 12; ++m) {
        invoicedMonth(m <= 9 ? first : second, k, QStringLiteral("2014-%1").arg(m));
        invoicedMonth(first, other, QStringLiteral("2014-%1").arg(m));
    }
    // A copy of the older release runs on while the database is upgraded, which fills the runs.
    auto older = t.openSecond();
    EXPECT_EQ(older->scalar("SELECT COUNT(*) FROM InvoiceItems").toInt(), 24);
    // Set back to version 5 so the upgrade runs again and fills the runs.
    t.ownerDb().exec("UPDATE SchemaVersion SET Version = ?", {5});
    ASSERT_EQ(db::schema::createOrUpgrade(t.ownerDb()), db::schema::UpgradeResult::Upgraded);
    const QDate thru(2015, 2, 28);
    // Both contracts are billed through 2014, so each lists only 2015-1 and 2015-2.
    ASSERT_EQ(periods(refill(thru)), QStringList({"2015-1", "2015-2", "2015-1", "2015-2"}));

    deleteInvoiceAsTheOlderReleaseDoes(*older, second);
    // Acme's three months are due again; Acme sorts before Beta, so they lead the list.
    EXPECT_EQ(periods(refill(thru)).mid(0, 5), QStringList({"2014-10", "2014-11", "2014-12", "2015-1", "2015-2"}));
    expectPlainList(d, thru);

    // Finds Beta's line for a period; the edits table calls it while being built, before any edit
    // runs, and "2014-03" in the first edit is not a key the list uses.
    const auto line = [&](const QString& period) {
        return db::toId(d.scalar("SELECT ID FROM InvoiceItems WHERE ContractID = ? AND BillPeriod = ?", {other, period}));
    };
    const struct {
        const char* what;
        QString sql;
        QVariantList values;
    } edits[] = {
        {"a line's period changed", "UPDATE InvoiceItems SET BillPeriod = '2014-03' WHERE ID = ?", {line("2014-3")}},
        {"a line moved to another contract", "UPDATE InvoiceItems SET ContractID = ? WHERE ID = ?", {k, line("2014-5")}},
        {"a line's kind changed", "UPDATE InvoiceItems SET ItemType = 'contract' WHERE ID = ?", {line("2014-8")}},
        {"a line's text changed", "UPDATE InvoiceItems SET Description = 'x', PriceExt = 1 WHERE ID = ?", {line("2014-9")}},
        {"a line deleted", "DELETE FROM InvoiceItems WHERE ID = ?", {line("2014-11")}},
        {"an invoice deleted without its lines", "DELETE FROM Invoice WHERE ID = ?", {first}},
        {"every line deleted", "DELETE FROM InvoiceItems WHERE ContractID = ?", {k}},
    };
    // Each edit runs on the older connection; billing all due months afterwards rebuilds full runs
    // for the next edit.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        older->exec(e.sql, e.values);
        expectRunsTrue(d);
        expectPlainList(d, thru);
        // Billing what is due again extends the runs over it.
        data::billing::createInvoices(d, refill(thru), thru, "anna", QDateTime::currentDateTime(), thru);
        expectRunsTrue(d);
        expectPlainList(d, thru);
    }
    // TRUNCATE is run on PostgreSQL only.
    if (t.isPostgres()) {
        // TRUNCATE deletes no single row; it takes every run with it.
        t.ownerDb().exec("TRUNCATE InvoiceItems");
        EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM ContractInvoicedRun").toInt(), 0);
        expectPlainList(d, thru);
    }
}

// A contract invoiced 2020-1..3 by the program and 2020-4 by hand. A DBA's session deletes
// the 2020-4 line at REPEATABLE READ or SERIALIZABLE (on SQLite a plain BEGIN: its transactions
// are serializable) while another workstation's Create Invoices bills 2020-5 and extends the
// run: after the session's snapshot and before its delete, or while its delete waits to
// commit. Either the session fails and rolls back whole, or 2020-4 is due again; the run never
// claims a month without a line.
TEST_F(Billing, AHandDeleteAtAnyIsolationLevelBesideCreateInvoicesLeavesTheRunsTrue)
{
    // SQLite gets one pass with no SET, its plain BEGIN being serializable.
    const QStringList levels = t.isPostgres() ? QStringList{"REPEATABLE READ", "SERIALIZABLE"} : QStringList{""};
    const QDate thru(2020, 5, 31);
    // Refreshes Bob's list on the given connection and bills that contract's due lines only.
    auto bill = [](db::Database& on, qint64 contractID, const QDate& upTo) {
        QList<Line> lines;
        for (const Line& l : data::billing::refill(on, "bob", upTo).lines)
            if (l.contractID == contractID)
                lines << l;
        data::billing::createInvoices(on, lines, upTo, "bob", QDateTime::currentDateTime(), upTo);
    };
    for (const QString& level : levels) {
        for (const bool deleteFirst : {false, true}) {
            SCOPED_TRACE((level + (deleteFirst ? ", the delete first" : ", Create Invoices first")).toStdString());
            // A new contract on each pass, so passes share no lines.
            const qint64 k = contract(customer("Acme"), QDate(2020, 1, 10));
            // January to March billed by the program; April's line written by hand on an invoice
            // of its own.
            bill(d, k, QDate(2020, 3, 31));
            invoicedMonth(db::insertRecord(d, "Invoice", {{"ContractID", k}, {"Total", 0.0}}), k, "2020-4");
            const qint64 april =
                db::toId(d.scalar("SELECT ID FROM InvoiceItems WHERE ContractID = ? AND BillPeriod = ?", {k, "2020-4"}));

            auto dba = t.openSecond();
            bool committed = false;
            {
                // A plain BEGIN, as the session types it, at its level.
                db::Transaction session(*dba, db::Access::Snapshot);
                if (!level.isEmpty())
                    dba->exec("SET TRANSACTION ISOLATION LEVEL " + level);
                // The first read fixes the session's snapshot before the billing runs.
                dba->scalar("SELECT COUNT(*) FROM ContractInvoicedRun");   // the snapshot
                try {
                    // Create Invoices commits before the session deletes April's line.
                    if (!deleteFirst) {
                        bill(d, k, thru);
                        dba->exec("DELETE FROM InvoiceItems WHERE ID = ?", {april});
                        session.commit();
                    } else {
                        // The delete runs first inside the session; the workstation's billing then
                        // runs on its own connection in a thread.
                        dba->exec("DELETE FROM InvoiceItems WHERE ID = ?", {april});
                        std::atomic<bool> started{false};
                        std::thread workstation([&] {
                            auto own = t.openSecond();
                            started = true;
                            bill(*own, k, thru);
                        });
                        // Waits until the thread has its connection, then gives it time to reach
                        // the session's lock before the commit.
                        while (!started)
                            QThread::yieldCurrentThread();
                        QThread::msleep(100);   // into its wait for the lock, mostly
                        session.commit();
                        workstation.join();
                    }
                    // Reached only when neither the delete nor the commit threw.
                    committed = true;
                } catch (const db::DbError&) {
                }
            }
            // Whether it committed or threw, the session has no open transaction once its scope
            // ends.
            EXPECT_FALSE(dba->inTransaction());
            // April's line is gone exactly when the session committed.
            EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM InvoiceItems WHERE ID = ?", {april}).toInt(), committed ? 0 : 1);
            expectRunsTrue(d);
            expectPlainList(d, thru);
        }
    }
}

// A line replaced by another (REPLACE, INSERT OR REPLACE, UPDATE OR REPLACE on SQLite, whether
// or not recursive triggers are on; an upsert on both databases) cuts the run as a delete does.
TEST_F(Billing, AContractMonthLineReplacedInAnySqlFormCutsTheRun)
{
    // The ID is listed so each form can write into an existing row's ID.
    const QString columns = "InvoiceItems (ID, InvoiceID, ContractID, ItemType, BillPeriod, ItemID)";
    const struct {
        const char* what;
        QString sql;
        bool sqliteOnly;
    } forms[] = {
        {"REPLACE INTO", "REPLACE INTO " + columns + " VALUES (?, ?, ?, 'Contract', '2021-2', '')", true},
        {"INSERT OR REPLACE", "INSERT OR REPLACE INTO " + columns + " VALUES (?, ?, ?, 'Contract', '2021-2', '')", true},
        {"an upsert", "INSERT INTO " + columns + " VALUES (?, ?, ?, 'Contract', '2021-2', '')"
                      " ON CONFLICT (ID) DO UPDATE SET BillPeriod = excluded.BillPeriod", false},
        {"UPDATE OR REPLACE of the ID", "UPDATE OR REPLACE InvoiceItems SET ID = ? WHERE ID = ?", true},
    };
    const QDate thru(2020, 6, 30);
    for (const auto& form : forms) {
        for (const bool recursive : {false, true}) {
            if ((form.sqliteOnly || recursive) && t.isPostgres())
                continue;
            SCOPED_TRACE(std::string(form.what) + (recursive ? ", recursive triggers on" : ""));
            const qint64 k = contract(customer("Acme"), QDate(2020, 1, 10));
            QList<Line> due;
            for (const Line& l : refill(QDate(2020, 4, 30)))
                if (l.contractID == k)
                    due << l;
            // January to April billed, so none of them is due.
            data::billing::createInvoices(d, due, thru, "anna", QDateTime::currentDateTime(), QDate(2020, 4, 30));
            const qint64 february =
                db::toId(d.scalar("SELECT ID FROM InvoiceItems WHERE ContractID = ? AND BillPeriod = ?", {k, "2020-2"}));
            const qint64 invoice = db::toId(d.scalar("SELECT InvoiceID FROM InvoiceItems WHERE ID = ?", {february}));

            auto hand = t.openSecond();
            if (!t.isPostgres())
                hand->exec(recursive ? "PRAGMA recursive_triggers = ON" : "PRAGMA recursive_triggers = OFF");
            // The spare line, with period 2021-2, takes February's ID, and OR REPLACE removes
            // February's line in its way.
            if (QString(form.what).startsWith("UPDATE")) {
                const qint64 spare = hand->insert("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod,"
                                                  " ItemID) VALUES (?, ?, 'Contract', '2021-2', '') RETURNING ID",
                                                  {invoice, k});
                hand->exec(form.sql, {february, spare});
            } else {
                // The other forms write February's ID again with period 2021-2.
                hand->exec(form.sql, {february, invoice, k});
            }
            // February's ID now holds the 2021-2 line.
            EXPECT_EQ(d.scalar("SELECT BillPeriod FROM InvoiceItems WHERE ID = ?", {february}).toString(), "2021-2");
            expectRunsTrue(d);
            expectPlainList(d, thru);
            QStringList months;
            for (const Line& l : refill(thru))
                if (l.contractID == k)
                    months << l.billPeriod;
            // February is due again, March and April stay billed, May and June are new, and 2021-2
            // lies past thru.
            EXPECT_EQ(months, QStringList({"2020-2", "2020-5", "2020-6"}));
        }
    }
}

// A list refreshed through June lists January to June; the contract's date is then saved as
// April 10, or as June 20, past the day June was listed for: the stale ticks of months no
// longer due are left out, never billed.
TEST_F(Billing, AStaleTickOfAMonthNoLongerDueIsNotBilled)
{
    const struct {
        QDate movedTo;
        QDate thru;
        QStringList billed;
    } cases[] = {
        {QDate(2010, 4, 10), QDate(2010, 6, 30), {"2010-4", "2010-5", "2010-6"}},
        {QDate(2010, 6, 20), QDate(2010, 6, 15), {}},
        {QDate(2009, 11, 1), QDate(2010, 6, 30), {"2010-1", "2010-2", "2010-3", "2010-4", "2010-5", "2010-6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movedTo.toString(Qt::ISODate).toStdString());
        // Each case starts with no contracts and no invoice lines.
        d.exec("DELETE FROM InvoiceItems");
        d.exec("DELETE FROM ServiceContract");
        const qint64 k = contract(customer("Acme"), QDate(2010, 1, 1));
        const QList<Line> listed = refill(c.thru);
        ASSERT_EQ(listed.size(), 6);
        data::Contract moved = *data::loadContract(k, d);
        moved.contractDate = c.movedTo;
        ASSERT_EQ(data::saveContract(moved, "bob", QDateTime::currentDateTime(), d).outcome, db::SaveOutcome::Saved);

        const auto result = data::billing::createInvoices(d, listed, c.thru, "anna", QDateTime::currentDateTime(), c.thru);
        // Each listed month not billed is counted as changed: 6 − 3 for April 10, all 6 for June
        // 20, none for November 1.
        EXPECT_EQ(result.changedSkipped, 6 - c.billed.size());
        QStringList billed;
        QSqlQuery q = d.query("SELECT BillPeriod FROM InvoiceItems ORDER BY ID");
        while (q.next())
            billed << q.value(0).toString();
        EXPECT_EQ(billed, c.billed);
        expectPlainList(d, c.thru);
    }
}

// The list through random program actions, an older release's deletes and hand-typed SQL on
// invoice lines, invoices and contracts: after every step each run is true and Refresh gives
// the plain list; Create Invoices from a list gone stale bills only months still due.
TEST_F(Billing, RefreshStaysThePlainListThroughRandomProgramOlderReleaseAndSqlSteps)
{
    QRandomGenerator rng(20140143);
    // A second connection for the older release's statements and the hand-typed SQL.
    auto older = t.openSecond();
    d.exec("UPDATE ContactTaskType SET BillableAmount = 35 WHERE ID = 4");
    QList<qint64> contracts;
    // Client 6 is inactive and Client 7 quarterly, so neither lists months.
    for (int c = 0; c < 8; ++c)
        contracts << contract(customer(QStringLiteral("Client %1").arg(c)),
                              QDate(2009 + int(rng.bounded(2)), 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28))),
                              40 + c, c == 6 ? "Inactive" : "Active", c == 7 ? "Quarterly" : "Monthly");
    for (int i = 0; i < 6; ++i)
        test(contracts[int(rng.bounded(contracts.size()))], QDate(2010, 1, 1).addDays(int(rng.bounded(500))));
    auto randomDate = [&] { return QDate(2009, 1, 1).addDays(int(rng.bounded(3 * 365))); };
    auto randomPeriod = [&] {
        const QDate m = randomDate();
        return QStringLiteral("%1-%2").arg(m.year()).arg(m.month());
    };
    auto pick = [&](const QString& sql) -> QVariant {
        const auto rows = allRows(d, sql);
        return rows.isEmpty() ? QVariant() : rows[int(rng.bounded(rows.size()))].value(0);
    };
    // Months up to a random "bill thru" date billed for a start, some twice.
    data::billing::createInvoices(d, refill(QDate(2010, 6, 30)), QDate(2010, 7, 1), "anna", QDateTime::currentDateTime(),
                                  QDate(2010, 6, 30));

    int staleLeftOut = 0;
    const int steps = 150;
    for (int step = 0; step < steps; ++step) {
        // Kinds 0 to 13; 0 and 1 both refresh and bill, so that step comes twice as often.
        const int kind = int(rng.bounded(14));
        SCOPED_TRACE(QStringLiteral("step %1, kind %2").arg(step).arg(kind).toStdString());
        const qint64 k = contracts[int(rng.bounded(contracts.size()))];
        // Picked before the step; an invalid QVariant when the table is empty.
        const QVariant line = pick("SELECT ID FROM InvoiceItems ORDER BY ID");
        const QVariant invoice = pick("SELECT ID FROM Invoice ORDER BY ID");
        switch (kind) {
        case 0:
        case 1: {
            // Refresh, perhaps a contract's date moved meanwhile, then Create Invoices of some lines.
            const QDate thru = randomDate().addYears(1);
            // Thru is a year past a date from 2009 to 2011.
            QList<Line> ticked;
            // About two lines in three are ticked.
            for (const Line& l : refill(thru))
                if (rng.bounded(3) != 0)
                    ticked << l;
            // Half the time the contract's date moves between refresh and creation, leaving some
            // ticks stale.
            if (rng.bounded(2) == 0)
                d.exec("UPDATE ServiceContract SET ContractDate = ? WHERE ID = ?", {randomDate(), k});
            const auto result =
                data::billing::createInvoices(d, ticked, thru, "anna", QDateTime::currentDateTime(), thru);
            staleLeftOut += result.changedSkipped;
            // No month it billed lies before its contract's first month or past the list's day.
            for (qint64 id : result.invoiceIDs) {
                QSqlQuery q = d.query("SELECT sc.ContractDate, ii.BillPeriod FROM InvoiceItems ii"
                                      " JOIN ServiceContract sc ON sc.ID = ii.ContractID"
                                      " WHERE ii.ItemType = 'Contract' AND ii.InvoiceID = ?",
                                      {id});
                while (q.next()) {
                    const QDate start = db::toDate(q.value(0));
                    const QString period = db::toText(q.value(1));
                    // Reads "YYYY-M" back as the first day of its month.
                    const QDate month(period.section('-', 0, 0).toInt(), period.section('-', 1).toInt(), 1);
                    // Not before the contract's first month.
                    EXPECT_GE(month, QDate(start.year(), start.month(), 1)) << period.toStdString();
                    EXPECT_TRUE(month < QDate(thru.year(), thru.month(), 1) ||
                                (month == QDate(thru.year(), thru.month(), 1) && start.day() <= thru.day()))
                        << period.toStdString();
                }
            }
            break;
        }
        case 2:
            if (invoice.isValid())
                data::deleteInvoice(db::toId(invoice), d);
            break;
        case 3:
            if (invoice.isValid())
                deleteInvoiceAsTheOlderReleaseDoes(*older, db::toId(invoice));
            break;
        case 4:
            older->exec("DELETE FROM InvoiceItems WHERE ID = ?", {line});
            break;
        case 5: {
            // A period changed to another month, or to a text that names none.
            const char* odd[] = {"2010-07", " 2010-7", "", "2010-13"};
            older->exec("UPDATE InvoiceItems SET BillPeriod = ? WHERE ID = ?",
                        {rng.bounded(3) == 0 ? QString::fromLatin1(odd[rng.bounded(4)]) : randomPeriod(), line});
            break;
        }
        case 6:
            older->exec("UPDATE InvoiceItems SET ContractID = ? WHERE ID = ?", {k, line});
            break;
        case 7: {
            const char* types[] = {"Contract", "contract", "Drug And Alcohol Test"};
            older->exec("UPDATE InvoiceItems SET ItemType = ? WHERE ID = ?", {QString::fromLatin1(types[rng.bounded(3)]), line});
            break;
        }
        case 8:
            // An invoice ID of 0 when there is no invoice.
            older->exec("INSERT INTO InvoiceItems (InvoiceID, ContractID, ItemType, BillPeriod, ItemID)"
                        " VALUES (?, ?, 'Contract', ?, '')",
                        {invoice.isValid() ? invoice : QVariant(0), k, randomPeriod()});
            break;
        // Deletes the contract's lines whose ID modulo 3 is the drawn remainder, about a third of
        // them.
        case 9: {
            // Several lines at once, and invoices without their lines.
            older->exec("DELETE FROM InvoiceItems WHERE ContractID = ? AND ID % 3 = ?", {k, int(rng.bounded(3))});
            if (invoice.isValid())
                older->exec("DELETE FROM Invoice WHERE ID = ?", {invoice});
            break;
        }
        case 10: {
            data::Contract c = *data::loadContract(k, d);
            c.contractDate = randomDate();
            ASSERT_EQ(data::saveContract(c, "anna", QDateTime::currentDateTime(), d).outcome, db::SaveOutcome::Saved);
            break;
        }
        case 11:
            // About one step in five sets the contract Inactive.
            older->exec("UPDATE ServiceContract SET ContractDate = ?, Status = ? WHERE ID = ?",
                        {randomDate(), rng.bounded(5) == 0 ? QString("Inactive") : QString("Active"), k});
            break;
        // With no line to pick, the ID 1000000 + step names no existing row, so the statement adds
        // a line.
        case 12:
            // A line replaced in place by another month's (an upsert on PostgreSQL).
            older->exec(QString(t.isPostgres() ? "INSERT INTO" : "REPLACE INTO") +
                            " InvoiceItems (ID, InvoiceID, ContractID, ItemType, BillPeriod, ItemID)"
                            " VALUES (?, ?, ?, 'Contract', ?, '')" +
                            (t.isPostgres() ? " ON CONFLICT (ID) DO UPDATE SET ContractID = excluded.ContractID,"
                                              " BillPeriod = excluded.BillPeriod"
                                            : ""),
                        {line.isValid() ? line : QVariant(1000000 + step), invoice.isValid() ? invoice : QVariant(0), k,
                         randomPeriod()});
            break;
        case 13: {
            // A session at a snapshot level deletes or moves a line after the program's Create
            // Invoices committed: it goes through, or fails and rolls back whole.
            try {
                db::Transaction session(*older, db::Access::Snapshot);
                if (t.isPostgres())
                    older->exec(rng.bounded(2) ? "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"
                                               : "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
                // Fixes the snapshot before the billing below commits.
                older->scalar("SELECT COUNT(*) FROM ContractInvoicedRun");
                // One of the months of the contract about to be billed, which the billing may
                // bring into the contract's run.
                QList<qint64> months;
                for (QSqlQuery q = d.query("SELECT ID FROM InvoiceItems WHERE ItemType = 'Contract' AND ContractID = ?"
                                           " ORDER BY ID",
                                           {k});
                     q.next();)
                    months << db::toId(q.value(0));
                const QVariant month = months.isEmpty() ? QVariant() : QVariant(months[int(rng.bounded(months.size()))]);
                const QDate thru = randomDate().addYears(1);
                QList<Line> ticked;
                for (const Line& l : refill(thru))
                    if (l.contractID == k)
                        ticked << l;
                // The billing on d commits while the session's transaction is still open.
                data::billing::createInvoices(d, ticked, thru, "anna", QDateTime::currentDateTime(), thru);
                if (rng.bounded(2))
                    older->exec("DELETE FROM InvoiceItems WHERE ID = ?", {month});
                else
                    older->exec("UPDATE InvoiceItems SET BillPeriod = ? WHERE ID = ?", {randomPeriod(), month});
                session.commit();
            } catch (const db::DbError&) {
                // A failed session is rolled back whole.
                EXPECT_FALSE(older->inTransaction());
            }
            break;
        }
        }
        expectRunsTrue(d);
        expectPlainList(d, randomDate().addYears(1));
        // Stops at the first failing step so the trace points at it rather than at every step
        // after.
        if (HasFailure())
            break;
    }
    // The steps did what they are there for: long runs were cut, and stale ticks were left out.
    EXPECT_GT(staleLeftOut, 0);
    // At the end some run spans more than six months.
    EXPECT_GT(d.scalar("SELECT MAX(ThruMonth - FromMonth) FROM ContractInvoicedRun").toInt(), 6);
}

} // namespace
