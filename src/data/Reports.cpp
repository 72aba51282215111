/*
 * Builds the SQL text and bound values behind printed reports, and describes a result's columns
 * for a report layout. Each report function returns a db::Sql whose values bind in placeholder
 * order. The functions that take a db::Dialect use it for ordering, text conversion, minute
 * differences and the SQLite check, so the same query runs on SQLite and PostgreSQL.
 * fieldDefinitions looks each result column up in the schema and uses typeName and lengthOf to
 * describe it, falling back to Text with length 0.
 */
#include "data/Reports.h"

#include "data/ContractReports.h"

#include "db/Schema.h"
#include "db/Values.h"

#include <QSqlField>
#include <QSqlRecord>

namespace data::reports {

namespace {

// Maps a schema column type to the type word of a field definition line; Id and Int share Integer.
// The return after the switch gives Text for a value outside the listed enumerators.
QString typeName(db::schema::Type type)
{
    using db::schema::Type;
    switch (type) {
    case Type::Id:
    case Type::Int:
        return "Integer";
    case Type::BigInt:
        return "BigInteger";
    case Type::Bit:
        return "YesNo";
    case Type::Double:
        return "Number";
    case Type::Text:
        return "Text";
    case Type::Memo:
        return "Memo";
    case Type::Date:
        return "Date";
    case Type::DateTime:
        return "DateTime";
    case Type::Blob:
        return "Binary";
    }
    return "Text";
}

// Fixed-width types get their byte width: 4 for Id and Int, 8 for BigInt, Double, Date and
// DateTime, 1 for Bit. Text, Memo and Blob report the schema's declared size, so a Text column of
// size 50 gives 50.
int lengthOf(db::schema::Type type, int size)
{
    using db::schema::Type;
    switch (type) {
    case Type::Id:
    case Type::Int:
        return 4;
    case Type::BigInt:
    case Type::Double:
    case Type::Date:
    case Type::DateTime:
        return 8;
    case Type::Bit:
        return 1;
    default:
        return size;
    }
}

} // namespace

// The LEFT JOINs keep the invoice row when it has no lines or no contract. Lines sort by Row, and
// ID orders lines that share a Row number.
db::Sql invoiceReport(qint64 invoiceID)
{
    return {"SELECT I.ID AS ID, SC.BillTo AS BillTo, SC.Address1 AS Address1, SC.Address2 AS Address2, "
            "SC.City AS City, SC.State AS State, SC.Zip AS Zip, SC.Phone1 AS Phone1, SC.Email AS Email, "
            "I.InvoiceDate AS InvoiceDate, I.ContractID AS ContractID, I.Subtotal AS Subtotal, I.Tax AS Tax, "
            "I.Total AS Total, I.Paid AS Paid, I.PONumber AS PONumber, II.Row AS Row, "
            "II.Description AS Description, II.Qty AS Qty, II.PriceEach AS PriceEach, II.PriceExt AS PriceExt "
            "FROM Invoice I LEFT JOIN InvoiceItems II ON I.ID = II.InvoiceID "
            "LEFT JOIN ServiceContract SC ON I.ContractID = SC.ID WHERE I.ID = ? ORDER BY II.Row, II.ID",
            {invoiceID}};
}

// Reads the shared table tmpBillingReport; UserID keeps other users' rows out, and ID fixes the
// order of this user's rows.
db::Sql billingReport(qint64 userID)
{
    return {"SELECT ID, ItemType, CustomerID, CustomerName, ContractID, Description, Qty, PriceEach, PriceExt, "
            "BillPeriod, ItemID, QBItemName FROM tmpBillingReport WHERE UserID = ? ORDER BY ID",
            {userID}};
}

db::Sql employeeTimeReport(const QDate& firstDay, const QDate& lastDay, qint64 employeeID, const QString& employeeName,
                           const db::Dialect& d)
{
    // Either a non-positive ID or the all-employees name alone drops the employee filter from both
    // halves of the union.
    const bool everyone = employeeID <= 0 || employeeName == kAllEmployees;
    // The range is half-open. With lastDay 31 March, dayAfter is 1 April and rows must be strictly
    // before it, so everything on 31 March counts, even late that day.
    const QDate dayAfter = lastDay.addDays(1);
    // Placeholders bind in text order: these two values serve the time half's range, and each
    // optional employee ID is appended right after its own half's range.
    QVariantList params{firstDay, dayAfter};
    // A time entry's date is a moment at midnight, so it sorts before the day's contacts and
    // level with a contact that starts at midnight, on both databases.
    const QString entryMoment = d.isSQLite() ? "datetime(ET.TranDate)" : "CAST(ET.TranDate AS timestamp)";
    // Both halves yield the same column names in the same order so UNION ALL can stack them. The
    // outer SELECT names the union T so ORDER BY can use the aliases.
    QString sql = "SELECT * FROM ("
                  "SELECT 'Time' AS TranType, ET.ID AS TranID, " +
                  entryMoment +
                  " AS TranDate, ET.Hours AS Hours, "
                  "E.LastName || ', ' || E.FirstName AS EmployeeName, ETT.Name AS TypeContract, "
                  "ET.Description AS Description, ET.EnteredBy AS EnteredBy, ET.EnteredDate AS EnteredDate, "
                  "ET.EditedBy AS EditedBy, ET.EditedDate AS EditedDate "
                  "FROM EmployeeTime ET LEFT JOIN Employee E ON ET.EmployeeID = E.ID "
                  "LEFT JOIN EmployeeTimeType ETT ON ET.TypeID = ETT.ID "
                  "WHERE ET.TranDate >= ? AND ET.TranDate < ?";
    if (!everyone) {
        sql += " AND ET.EmployeeID = ?";
        params << employeeID;
    }
    // Contact hours are the minutes between start and end divided by 60.0; the decimal divisor
    // keeps 90 whole minutes from dividing down to 1 instead of 1.5.
    sql += " UNION ALL "
           "SELECT 'Contract' AS TranType, CC.ID AS TranID, CC.StartTime AS TranDate, " +
           d.minutesBetween("CC.StartTime", "CC.EndTime") +
           " / 60.0 AS Hours, E.LastName || ', ' || E.FirstName AS EmployeeName, "
           "C.Name || ' - ' || " +
           d.toText("CC.ContractID") +
           " AS TypeContract, "
           "CC.ShortDescription AS Description, CC.EnteredBy AS EnteredBy, CC.EnteredDate AS EnteredDate, "
           "CC.EditedBy AS EditedBy, CC.EditedDate AS EditedDate "
           "FROM CustomerContact CC LEFT JOIN Employee E ON CC.EmployeeID = E.ID "
           "LEFT JOIN ServiceContract SC ON CC.ContractID = SC.ID LEFT JOIN Customer C ON SC.CustomerID = C.ID "
           "WHERE CC.StartTime >= ? AND CC.StartTime < ?";
    // StartTime is a date-time, so the same days are bound as midnight moments: a March report
    // binds 1 March 00:00 and 1 April 00:00.
    params << QDateTime(firstDay, QTime(0, 0)) << QDateTime(dayAfter, QTime(0, 0));
    if (!everyone) {
        sql += " AND CC.EmployeeID = ?";
        params << employeeID;
    }
    // At equal moments, TranType orders 'Contract' before 'Time'.
    sql += ") T ORDER BY " + d.asc(d.ci("EmployeeName")) + ", TranDate, TranType";
    return {sql, params};
}

// Every join is LEFT, so there is one row per task line, or a single row with empty task columns
// when the contact has none. contractHeaderColumns and auditColumns supply the leading and audit
// column lists.
db::Sql contactDetailReport(qint64 contactID, const db::Dialect& d)
{
    return {"SELECT " + contractHeaderColumns() +
                "CC.ID AS ID, CC.ContractID AS ContractID, E.LastName || ', ' || E.FirstName AS EmployeeName, "
                "CC.StartTime AS StartTime, CC.EndTime AS EndTime, CCT.Name AS ContactTypeName, "
                "CC.ShortDescription AS ShortDescription, CC.Description AS Description, CC.Location AS Location, "
                "CC.StartTime AS StartTime, " +
                auditColumns("CC") +
                ", CT.ID AS ContactTaskID, TT.Name AS TaskName, CT.Qty AS Qty, CT.Category AS Category, "
                "CT.ItemDesc AS ItemDesc, CT.Notes AS Notes, CT.Complete AS Complete, CT.InvoiceID AS InvoiceID "
                "FROM CustomerContact CC LEFT JOIN CustomerContactType CCT ON CC.ContactTypeID = CCT.ID "
                "LEFT JOIN CustomerContactTask CT ON CC.ID = CT.ContactID "
                "LEFT JOIN ContactTaskType TT ON CT.TaskID = TT.ID "
                "LEFT JOIN Employee E ON CC.EmployeeID = E.ID "
                "LEFT JOIN ServiceContract SC ON CC.ContractID = SC.ID "
                "LEFT JOIN Customer C ON SC.CustomerID = C.ID "
                "WHERE CC.ID = ? ORDER BY " +
                d.asc(d.ci("TT.Name")) + ", " + d.asc(d.ci("CT.Category")) + ", " + d.asc(d.ci("CT.ItemDesc")) +
                ", CT.ID",
            {contactID}};
}

// When the table is unknown, def is null and an empty list is searched, so every column comes out
// as Text with length 0, for example "Total\tText\t0".
QStringList fieldDefinitions(const QSqlRecord& columns, const QString& table)
{
    const db::schema::Table* def = db::schema::findTable(table);
    QStringList lines;
    for (int i = 0; i < columns.count(); ++i) {
        // The definition's spelling of the name, whatever case the server returned it in.
        QString name = columns.fieldName(i);
        QString type = "Text";
        int length = 0;
        // Names match ignoring case and the first match wins. A result column the definition
        // lacks, such as a joined alias, keeps the server's name with Text and 0.
        for (const db::schema::Column& c : def ? def->columns : QList<db::schema::Column>{}) {
            if (c.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            name = c.name;
            type = typeName(c.type);
            length = lengthOf(c.type, c.size);
            break;
        }
        // The length is an int, so a second arg call fills %3 after the first fills %1 and %2 with
        // the strings.
        lines << QStringLiteral("%1\t%2\t%3").arg(name, type).arg(length);
    }
    return lines;
}

} // namespace data::reports
