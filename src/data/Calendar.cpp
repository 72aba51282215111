/*
 * Builds one SQL statement for the calendar and reads its rows into Items. The statement starts
 * with common table expressions for the range's days, the user's contracts, the saved kinds and
 * the range's years. One SELECT per kind of item follows, joined by UNION. Its ? placeholders are
 * filled from one list whose values must follow the text's order, so each section's bound values
 * are appended in the order its placeholders appear. The filter lists and the saved filter are
 * plain reads of the lookup tables and CalendarFilter, and saveFilter replaces a user's
 * CalendarFilter rows.
 */
#include "data/Calendar.h"

#include "db/TextRows.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data::calendar {

namespace {

// One kind of date kept under a contract. kind is its CalendarItems number, tested against the
// saved kinds. label becomes ItemDesc, and the table's dateColumn gives the item's date. Each
// listed table is joined to the user's contracts on its ContractID.
struct ContractSection {
    int kind;
    const char* label;
    const char* table;
    const char* dateColumn;
    const char* longDesc;   // an expression over the table's alias r
    const char* extraJoin;  // joins the description needs
};

// The kinds kept under a contract, in the order the calendar has always listed them.
const ContractSection kSections[] = {
    {KindDLExpire, "DL Expire", "Driver", "DLExpire", "r.LastName || ', ' || r.FirstName", ""},
    {KindMCExpire, "MC Expire", "Driver", "MCExpire", "r.LastName || ', ' || r.FirstName", ""},
    {KindMVRExpire, "MVR Expire", "Driver", "MVRExpire", "r.LastName || ', ' || r.FirstName", ""},
    {KindCOVExpire, "COV Expire", "Driver", "COVExpire", "r.LastName || ', ' || r.FirstName", ""},
    {KindPassportExpire, "Passport Expire", "Driver", "PassportExpiration", "r.LastName || ', ' || r.FirstName", ""},
    {KindRegDocExpire, "Reg. Doc. Expire", "RegistrationDoc", "ExpDate", "rt.Name",
     " LEFT JOIN RegistrationDocType rt ON r.TypeID = rt.ID"},
    {KindTagExpire, "Vehicle Tag Expire", "Vehicle", "TagExpiration", "r.Unit", ""},
    {KindPAIDue, "Vehicle PAI Due", "Vehicle", "PAIDue", "r.Unit", ""},
    {KindIssueDue, "Issue Due", "Issues", "DueDate", "r.Category || ' - ' || r.Description", ""},
};

} // namespace

db::Sql itemsQuery(const db::Dialect& d, qint64 userID, const QDate& start, const QDate& end)
{
    QVariantList p;
    // The days of the range, made here so a contact or an event shows on every day it spans
    // whatever days a table of dates happens to hold.
    QString text = "WITH RECURSIVE days (DateField) AS (SELECT " + d.boundDate() +
                   " UNION ALL SELECT " + d.addDays("DateField", "1") + " FROM days WHERE DateField < " +
                   d.boundDate() + "),";
    // The days run from start to end inclusive: the recursion adds one day while DateField is
    // still before end, so the last row is end itself; 1 to 31 March gives 31 rows.
    p << start << end;
    // The user's contracts: saved in the filter, and managed or served by the user.
    text += " uc AS (SELECT sc.ID AS ContractID, cu.Name AS CustomerName FROM ServiceContract sc"
            " LEFT JOIN Customer cu ON sc.CustomerID = cu.ID"
            " WHERE sc.ID IN (SELECT ItemID FROM CalendarFilter WHERE FilterType = 'Contracts' AND EmployeeID = ?)"
            " AND (sc.ContractManagerID = ? OR EXISTS (SELECT 1 FROM ServiceContractSpecialist s"
            " WHERE s.ServiceContractID = sc.ID AND s.EmployeeID = ?))),"
            " kinds AS (SELECT ItemID FROM CalendarFilter WHERE FilterType = 'Items' AND EmployeeID = ?),"
            " years (Y) AS (SELECT CAST(? AS integer) UNION ALL SELECT Y + 1 FROM years WHERE Y < CAST(? AS integer))";
    // Three user IDs for the saved-contract, manager and specialist tests, one for the saved
    // kinds, then the first and last year that the years expression counts between.
    p << userID << userID << userID << userID << start.year() << end.year();

    QStringList sections;
    sections << "SELECT uc.CustomerName AS CustomerName, uc.ContractID AS ContractID, c.ID AS ItemID,"
                " days.DateField AS ItemDate, 'Client Contact' AS ItemDesc,"
                " ct.Name || ' - ' || c.ShortDescription AS LongDesc"
                " FROM uc JOIN CustomerContact c ON c.ContractID = uc.ContractID"
                " LEFT JOIN CustomerContactType ct ON c.ContactTypeID = ct.ID"
                " JOIN days ON days.DateField >= " + d.dateOf("c.StartTime") +
                " AND days.DateField <= " + d.dateOf("c.EndTime") +
                " WHERE 1 IN (SELECT ItemID FROM kinds)"
                // Only the contacts that reach into the range meet the days at all.
                " AND " + d.dateOf("c.StartTime") + " <= " + d.boundDate() +
                " AND " + d.dateOf("c.EndTime") + " >= " + d.boundDate();
    // The contact's start is compared with the range's end and its end with the range's start, so
    // the bounds go in this crossed order; a contact from 28 February to 2 March meets the March
    // days 1 and 2.
    p << end << start;
    for (const ContractSection& s : kSections) {
        const QString date = d.dateOf("r." + QString::fromLatin1(s.dateColumn));
        // QString::arg fills the lowest remaining marker everywhere it appears. The first call
        // fills %1 to %5, with the date expression used three times. The second fills %6 with the
        // kind, and the third fills both %7s with the bound-date placeholder. That leaves two
        // placeholders per section, bound in the loop below.
        sections << QStringLiteral("SELECT uc.CustomerName, uc.ContractID, r.ID, %1, '%2', %3"
                                   " FROM uc JOIN %4 r ON r.ContractID = uc.ContractID%5"
                                   " WHERE %6 IN (SELECT ItemID FROM kinds) AND %1 >= %7 AND %1 <= %7")
                        .arg(date, QString::fromLatin1(s.label), QString::fromLatin1(s.longDesc),
                             QString::fromLatin1(s.table), QString::fromLatin1(s.extraJoin))
                        .arg(s.kind)
                        .arg(d.boundDate());
    }
    // A birthday on its anniversary in each year of the range; 29 February falls on
    // 28 February in other years.
    const QString month = d.monthOf("e.DOB"), day = d.dayOf("e.DOB");
    // Gregorian leap test on the candidate year: a 29 February birthday gives 2024-02-29, but
    // 2023-02-28, and 2100-02-28 because 2100 divides by 100 and not by 400.
    const QString leap = "((y.Y % 4 = 0 AND y.Y % 100 <> 0) OR y.Y % 400 = 0)";
    // Each employee with a DOB is paired with every year of the range, so 20 December 2023 to 10
    // January 2024 makes a 2023 and a 2024 date per employee, and the outer bounds keep only those
    // inside the range.
    sections << "SELECT '', 0, bd.ID, bd.D, 'Employee Birthday', bd.LongDesc FROM (SELECT e.ID AS ID,"
                " e.LastName || ', ' || e.FirstName AS LongDesc, " +
                    d.makeDate("y.Y", month,
                               "CASE WHEN " + month + " = 2 AND " + day + " = 29 AND NOT " + leap + " THEN 28 ELSE " +
                                   day + " END") +
                    " AS D FROM Employee e CROSS JOIN years y WHERE e.DOB IS NOT NULL) bd"
                    " WHERE 4 IN (SELECT ItemID FROM kinds) AND bd.D >= " +
                    d.boundDate() + " AND bd.D <= " + d.boundDate();
    // Events pass no kind or user test and, like contacts, are joined to every day of the range
    // they cover.
    sections << "SELECT '', 0, ev.ID, days.DateField, 'Event', ev.Description FROM CalendarEvents ev"
                " JOIN days ON days.DateField >= " + d.dateOf("ev.EventDateStart") +
                " AND days.DateField <= " + d.dateOf("ev.EventDateEnd") +
                " WHERE " + d.dateOf("ev.EventDateStart") + " <= " + d.boundDate() +
                " AND " + d.dateOf("ev.EventDateEnd") + " >= " + d.boundDate();
    // The contract sections' placeholders come after the contact's in the text, so their start and
    // end pairs are appended here, one pair per section in kSections order.
    for (const ContractSection& s : kSections) {
        Q_UNUSED(s);
        p << start << end;
    }
    // The birthday section's bounds, start then end.
    p << start << end;
    // The events' crossed pair, end then start, the same form as the contact section's.
    p << end << start;

    // UNION drops rows identical in every column; the sort ends with ContractID and ItemID so
    // items alike in date, kind and client keep a fixed order.
    text += " SELECT * FROM (" + sections.join(" UNION ") + ") items ORDER BY ItemDate, " + d.ci("ItemDesc") + ", " +
            d.asc(d.ci("CustomerName")) + ", ContractID, ItemID";
    return db::Sql(text, p);
}

QList<Item> readItems(db::Database& database, const db::Sql& query)
{
    // A busy month lists well over a thousand items: read without a QVariant per value.
    QList<Item> out;
    // TextRows gives each column as text: the IDs are parsed from UTF-8 and the date from its text
    // form, by the column order the query selects.
    db::TextRows rows(database, query);
    while (rows.next())
        out.append({rows.text(0), rows.utf8(1).toLongLong(), rows.utf8(2).toLongLong(),
                    db::textToDate(rows.utf8(3)), rows.text(4), rows.text(5)});
    return out;
}

QList<Item> items(db::Database& database, qint64 userID, const QDate& start, const QDate& end)
{
    return readItems(database, itemsQuery(database.dialect(), userID, start, end));
}

FilterLists filterLists(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    FilterLists lists;
    // The LEFT JOIN keeps contracts without a customer; each label is the customer name, a dash
    // and the contract ID.
    QSqlQuery q = database.query("SELECT sc.ID, cu.Name FROM ServiceContract sc LEFT JOIN Customer cu"
                                 " ON sc.CustomerID = cu.ID ORDER BY " + d.asc(d.ci("cu.Name")) + ", sc.ID");
    while (q.next())
        lists.contracts.append({db::toId(q.value(0)), db::toText(q.value(1)) + " - " + QString::number(db::toId(q.value(0)))});
    lists.items = readLookup(database, db::Sql("SELECT ID, Name FROM CalendarItems ORDER BY " + d.ci("Name") + ", ID"));
    // Only employees that are not inactive and are flagged as contract managers are listed.
    QSqlQuery m = database.query("SELECT ID, LastName, FirstName FROM Employee WHERE Inactive = 0 AND ContractManager = 1"
                                 " ORDER BY " + d.ci("LastName") + ", " + d.ci("FirstName") + ", ID");
    while (m.next())
        lists.managers.append({db::toId(m.value(0)), db::toText(m.value(1)) + ", " + db::toText(m.value(2))});
    return lists;
}

SavedFilter savedFilter(db::Database& database, qint64 userID)
{
    SavedFilter f;
    // Ordering by ItemID leaves each saved list ascending; rows of any other FilterType are
    // ignored.
    QSqlQuery q = database.query("SELECT FilterType, ItemID FROM CalendarFilter WHERE EmployeeID = ? ORDER BY ItemID",
                                 {userID});
    while (q.next()) {
        const QString type = db::toText(q.value(0));
        const qint64 id = db::toId(q.value(1));
        if (type == QLatin1String(kContracts))
            f.contracts << id;
        else if (type == QLatin1String(kItems))
            f.items << id;
        else if (type == QLatin1String(kContractManager))
            f.managers << id;
    }
    return f;
}

void saveFilter(db::Database& database, qint64 userID, const SavedFilter& filter)
{
    db::Transaction tx(database);
    // Deleting first makes the save a full replacement: an empty SavedFilter leaves the user no
    // rows, and the calendar then shows no contract items or birthdays, only events.
    database.exec("DELETE FROM CalendarFilter WHERE EmployeeID = ?", {userID});
    QList<QVariantList> rows;
    for (qint64 id : filter.contracts)
        rows.append({userID, QString::fromLatin1(kContracts), id});
    for (qint64 id : filter.items)
        rows.append({userID, QString::fromLatin1(kItems), id});
    for (qint64 id : filter.managers)
        rows.append({userID, QString::fromLatin1(kContractManager), id});
    // The batch is skipped when there is nothing to insert; an ID repeated in a list is inserted
    // as it stands.
    if (!rows.isEmpty())
        database.execBatch("INSERT INTO CalendarFilter (EmployeeID, FilterType, ItemID) VALUES (?, ?, ?)", rows);
    tx.commit();
}

} // namespace data::calendar
