#pragma once
// The billing engine: each user's list of uninvoiced charges (contract months, billable drug
// and alcohol tests, completed client contact tasks) and the invoices made from ticked lines.
// No widgets: the billing navigator is its dialogue, and the benchmark and tests call it too.
#include "db/Database.h"
#include "db/Money.h"
#include "db/Progress.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace data::billing {

// The names the list and the invoices use for the two fixed kinds of line.
inline const char* const kContractType = "Contract";
inline const char* const kDrugTestType = "Drug And Alcohol Test";
// The contact task type that prices and names every drug and alcohol test.
inline constexpr qint64 kDrugTestTaskType = 4;

// One line of the billing list, as the list shows it and as an invoice line is written.
struct Line {
    QString itemType;
    qint64 customerID = 0;
    qint64 contractID = 0;
    QString customerName;
    QString description;
    double qty = 0;
    double priceEach = 0;
    double priceExt = 0;
    QString billPeriod;   // "2010-3" on contract month lines, empty on the others
    QString itemID;       // the test's or task's ID, empty on contract month lines
    QString qbItemName;

    bool operator==(const Line&) const = default;
};

struct RefillResult {
    QList<Line> lines;    // in the list's order
    // Completed, uninvoiced tasks and billable tests whose contact or contract no longer
    // exists: left out of the list (they cannot be billed to anybody).
    int orphansSkipped = 0;
};

// Rebuilds userName's rows of tmpBilling for charges up to billThru and returns them in the
// list's order (client name, client, contract, kind). One transaction; other users' rows are
// not touched. Progress is told between the statements; when it says stop, db::Cancelled is
// thrown and the user's rows stay as they were.
RefillResult refill(db::Database& database, const QString& userName, const QDate& billThru,
                    const db::Progress& progress = {});

// The contract month statement walking every month since each contract began, as the list was
// built before each contract's run of invoiced months was kept (db/InvoicedRuns.h): it gives
// the same lines, for the benchmark to compare the refill with.
db::Sql contractMonthsFromFirstMonth(const db::Dialect& dialect, const QString& userName, const QDate& billThru);

// "January" … "December" for "1" … "12"; "NA" for anything else.
QString GetMonthName(const QString& month);

// What invoices lines make: one per run of lines of one client and contract (in list order),
// the clients they are for, and the sum of the lines' extended prices.
struct InvoiceTotals {
    int invoices = 0;
    int clients = 0;
    db::Money total;
};
InvoiceTotals totalsOf(const QList<Line>& lines);

struct CreateResult {
    QList<qint64> invoiceIDs;
    // The invoices written: their count, their clients and the sum of their totals.
    InvoiceTotals created;
    // Ticked lines that somebody else invoiced since the list was filled: not billed again.
    int staleSkipped = 0;
    // Ticked lines whose charge no longer qualifies: the test was deleted or made not billable,
    // the task deleted or marked not complete, the contract of a month no longer active and
    // monthly or its month no longer due (the contract's date moved), or the contact or
    // contract of a test or task gone. Not billed.
    int changedSkipped = 0;
};

// Turns ticked lines (in list order) into one invoice per run of lines of one client and
// contract, writes the lines, marks billed tests and tasks with their invoice. One
// transaction: all of it is written, or nothing. Each charge is checked again under the
// invoicing lock, so none is ever billed twice and none that stopped being due is billed: a
// contract month by the rule the list was made by, for listedThru (the "bill thru" date the
// lines were listed for). Progress is told per invoice (its row, then its lines), then after
// the marks and the runs of invoiced months: twice the invoices and three steps; when it says
// stop, db::Cancelled is thrown and nothing is written.
CreateResult createInvoices(db::Database& database, const QList<Line>& ticked, const QDate& invoiceDate,
                            const QString& userName, const QDateTime& now, const QDate& listedThru,
                            const db::Progress& progress = {});

// Replaces userID's rows of the billing report's work table with these lines (all of them,
// ticked or not), in one transaction; other users' rows stay.
void writeReportRows(db::Database& database, qint64 userID, const QList<Line>& lines);

} // namespace data::billing

// A line's members move as bytes, so a growing list moves its lines without copying them one by one.
Q_DECLARE_TYPEINFO(data::billing::Line, Q_RELOCATABLE_TYPE);
