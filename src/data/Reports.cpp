#include "data/Reports.h"

#include "db/Schema.h"
#include "db/Values.h"

#include <QSqlField>
#include <QSqlRecord>

namespace data::reports {

namespace {

// The contract and client columns every contract report begins with.
const QString kContractHeader =
    "SELECT SC.ID AS ContractID, C.Name AS Name, SC.Address1 AS Address1, SC.Address2 AS Address2, "
    "SC.City AS City, SC.State AS State, SC.Zip AS Zip, SC.Phone1 AS Phone1, SC.Phone2 AS Phone2, "
    "SC.Fax AS Fax, SC.Email AS Email, C.Website AS Website, SC.PrimaryContact AS PrimaryContact, "
    "SC.PrimaryContactPhone1 AS PrimaryContactPhone1, SC.PrimaryContactEmail AS PrimaryContactEmail, ";

const QString kFromContract = " FROM ServiceContract SC LEFT JOIN Customer C ON SC.CustomerID = C.ID";

QString audit(const QString& alias)
{
    return QStringLiteral("%1.EnteredBy AS EnteredBy, %1.EnteredDate AS EnteredDate, %1.EditedBy AS EditedBy, "
                          "%1.EditedDate AS EditedDate")
        .arg(alias);
}

struct ContractPieces {
    QString columns;
    QString joins;
    QString order;
};

ContractPieces piecesOf(ContractReport kind, const db::Dialect& d)
{
    auto name = [&d](const QString& col) { return d.asc(d.ci(col)); };
    switch (kind) {
    case ContractReport::Vehicles:
        return {"V.ID AS ID, V.Unit AS Unit, V.UnitYear AS UnitYear, V.Make AS Make, V.Model AS Model, "
                "V.VIN AS VIN, V.GVWR AS GVWR, V.PAIDue AS PAIDue, V.TagNumber AS TagNumber, "
                "V.TagExpiration AS TagExpiration, V.TireSize AS TireSize, VT.Name AS VehicleType, "
                "V.Location AS Location, V.NotInService AS NotInService, V.NotInServiceDate AS NotInServiceDate, "
                "V.Notes AS Notes, " + audit("V"),
                " LEFT JOIN Vehicle V ON SC.ID = V.ContractID LEFT JOIN VehicleType VT ON V.TypeID = VT.ID",
                name("V.Unit") + ", V.ID"};
    case ContractReport::Drivers:
        return {"D.ID AS ID, D.FirstName AS FirstName, D.MiddleName AS MiddleName, D.LastName AS LastName, "
                "D.Suffix AS Suffix, D.Address1 AS DAddress1, D.Address2 AS DAddress2, D.City AS DCity, "
                "D.State AS DState, D.Zip AS DZip, D.Phone1 AS DPhone1, D.Phone2 AS DPhone2, D.Email AS DEmail, "
                "D.DOB AS DOB, D.SSN AS SSN, D.PassportNo AS PassportNo, D.PassportExpiration AS PassportExpiration, "
                "D.DLNumber AS DLNumber, D.DLState AS DLState, D.DLClass AS DLClass, D.DLExpire AS DLExpire, "
                "D.MCExpire AS MCExpire, D.COVExpire AS COVExpire, D.PreEmp AS PreEmp, D.HireDate AS HireDate, "
                "D.Terminated AS Terminated, D.TermDate AS TermDate, D.TerminatedReason AS TerminatedReason, "
                "D.Suspended AS Suspended, D.Notes AS Notes, " + audit("D"),
                " LEFT JOIN Driver D ON SC.ID = D.ContractID",
                name("D.LastName") + ", " + name("D.FirstName") + ", " + name("D.MiddleName") + ", " +
                    name("D.SSN") + ", D.ID"};
    case ContractReport::Accidents:
        return {"A.ID AS ID, A.DriverName AS DriverName, A.VehicleDesc AS VehicleDesc, A.AccidentDate AS AccidentDate, "
                "A.CityState AS CityState, A.NumberInjured AS NumberInjured, A.NumberFatal AS NumberFatal, "
                "A.VehicleTowed AS VehicleTowed, A.HazMatRelease AS HazMatRelease, A.Description AS Description, " +
                    audit("A"),
                " LEFT JOIN Accident A ON SC.ID = A.ContractID", d.desc("A.AccidentDate") + ", A.ID"};
    case ContractReport::Inspections:
        return {"R.ID AS ID, R.InspectionDate AS InspectionDate, R.DriverName AS DriverName, "
                "R.Vehicle1Desc AS Vehicle1Desc, R.Vehicle2Desc AS Vehicle2Desc, R.Vehicle3Desc AS Vehicle3Desc, "
                "R.InspectionDesc AS InspectionDesc, " + audit("R"),
                " LEFT JOIN RoadsideInspection R ON SC.ID = R.ContractID",
                d.desc("R.InspectionDate") + ", " + name("R.DriverName") + ", R.ID"};
    case ContractReport::DrugTests:
        return {"D.ID AS ID, D.TestDate AS TestDate, D.DriverName AS DriverName, DT.Name AS TestType, "
                "D.TestPositive AS TestPositive, D.Notes AS Notes, " + audit("D"),
                " LEFT JOIN DrugAlcoholTest D ON SC.ID = D.ContractID "
                "LEFT JOIN DrugAlcoholTestType DT ON D.TestTypeID = DT.ID",
                d.desc("D.TestDate") + ", D.ID"};
    case ContractReport::RegistrationDocs:
        // Notes twice: the layout declares the field at both places.
        return {"D.ID AS ID, D.ExpDate AS ExpDate, D.Notes AS Notes, DT.Name AS DocType, D.Notes AS Notes, " +
                    audit("D"),
                " LEFT JOIN RegistrationDoc D ON SC.ID = D.ContractID "
                "LEFT JOIN RegistrationDocType DT ON D.TypeID = DT.ID",
                d.desc("D.ExpDate") + ", D.ID"};
    case ContractReport::SafetyScores:
        return {"S.ID AS ID, S.Score1 AS Score1, S.Score2 AS Score2, S.Score3 AS Score3, S.Score4 AS Score4, "
                "S.Score5 AS Score5, S.Score6 AS Score6, S.Score7 AS Score7, S.Score8 AS Score8, "
                "S.ScoreDate AS ScoreDate, S.Notes AS Notes, " + audit("S"),
                " LEFT JOIN SafetyScore S ON SC.ID = S.ContractID", d.desc("S.ScoreDate") + ", S.ID"};
    case ContractReport::Contacts:
        return {"D.ID AS ID, E.LastName AS LastName, E.FirstName AS FirstName, D.StartTime AS StartTime, "
                "D.EndTime AS EndTime, DT.Name AS ContactType, D.ShortDescription AS ShortDescription, "
                "D.Location AS Location, D.Status AS Status, D.Description AS Description, " + audit("D") +
                    ", TT.Name AS TaskName, CCT.Qty AS Qty, CCT.Category AS Category, CCT.ItemDesc AS ItemDesc, "
                    "CCT.Notes AS Notes, CCT.Complete AS Complete, CCT.InvoiceID AS InvoiceID",
                " LEFT JOIN CustomerContact D ON SC.ID = D.ContractID "
                "LEFT JOIN CustomerContactType DT ON D.ContactTypeID = DT.ID "
                "LEFT JOIN CustomerContactTask CCT ON D.ID = CCT.ContactID "
                "LEFT JOIN ContactTaskType TT ON CCT.TaskID = TT.ID "
                "LEFT JOIN Employee E ON D.EmployeeID = E.ID",
                d.desc("D.StartTime") + ", D.ID, CCT.ID"};
    case ContractReport::Notes:
        return {"N.ID AS ID, N.NoteDate AS NoteDate, N.Note AS Note, " + audit("N"),
                " LEFT JOIN ContractNote N ON SC.ID = N.ContractID", d.desc("N.NoteDate") + ", N.ID"};
    case ContractReport::Issues:
        return {"I.ID AS ID, I.Category AS Category, I.ItemDesc AS ItemDesc, I.IssueDate AS IssueDate, "
                "I.DueDate AS DueDate, I.Description AS Description, I.Status AS Status, I.Priority AS Priority, " +
                    audit("I"),
                " LEFT JOIN Issues I ON SC.ID = I.ContractID",
                d.desc("I.DueDate") + ", " + d.desc("I.IssueDate") + ", I.ID"};
    }
    return {};
}

QString typeName(db::schema::Type type)
{
    using db::schema::Type;
    switch (type) {
    case Type::Id:
    case Type::Int: return "Integer";
    case Type::BigInt: return "BigInteger";
    case Type::Bit: return "YesNo";
    case Type::Double: return "Number";
    case Type::Text: return "Text";
    case Type::Memo: return "Memo";
    case Type::Date: return "Date";
    case Type::DateTime: return "DateTime";
    case Type::Blob: return "Binary";
    }
    return "Text";
}

int lengthOf(db::schema::Type type, int size)
{
    using db::schema::Type;
    switch (type) {
    case Type::Id:
    case Type::Int: return 4;
    case Type::BigInt:
    case Type::Double:
    case Type::Date:
    case Type::DateTime: return 8;
    case Type::Bit: return 1;
    default: return size;
    }
}

} // namespace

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

db::Sql billingReport(qint64 userID)
{
    return {"SELECT ID, ItemType, CustomerID, CustomerName, ContractID, Description, Qty, PriceEach, PriceExt, "
            "BillPeriod, ItemID, QBItemName FROM tmpBillingReport WHERE UserID = ? ORDER BY ID",
            {userID}};
}

db::Sql employeeTimeReport(const QDate& firstDay, const QDate& lastDay, qint64 employeeID,
                           const QString& employeeName, const db::Dialect& d)
{
    const bool everyone = employeeID <= 0 || employeeName == kAllEmployees;
    const QDate dayAfter = lastDay.addDays(1);
    QVariantList params{firstDay, dayAfter};
    // A time entry's date is a moment at midnight, so it sorts before the day's contacts and
    // level with a contact that starts at midnight, on both databases.
    const QString entryMoment = d.isSQLite() ? "datetime(ET.TranDate)" : "CAST(ET.TranDate AS timestamp)";
    QString sql =
        "SELECT * FROM ("
        "SELECT 'Time' AS TranType, ET.ID AS TranID, " + entryMoment + " AS TranDate, ET.Hours AS Hours, "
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
    sql += " UNION ALL "
           "SELECT 'Contract' AS TranType, CC.ID AS TranID, CC.StartTime AS TranDate, " +
           d.minutesBetween("CC.StartTime", "CC.EndTime") +
           " / 60.0 AS Hours, E.LastName || ', ' || E.FirstName AS EmployeeName, "
           "C.Name || ' - ' || " + d.toText("CC.ContractID") + " AS TypeContract, "
           "CC.ShortDescription AS Description, CC.EnteredBy AS EnteredBy, CC.EnteredDate AS EnteredDate, "
           "CC.EditedBy AS EditedBy, CC.EditedDate AS EditedDate "
           "FROM CustomerContact CC LEFT JOIN Employee E ON CC.EmployeeID = E.ID "
           "LEFT JOIN ServiceContract SC ON CC.ContractID = SC.ID LEFT JOIN Customer C ON SC.CustomerID = C.ID "
           "WHERE CC.StartTime >= ? AND CC.StartTime < ?";
    params << QDateTime(firstDay, QTime(0, 0)) << QDateTime(dayAfter, QTime(0, 0));
    if (!everyone) {
        sql += " AND CC.EmployeeID = ?";
        params << employeeID;
    }
    sql += ") T ORDER BY " + d.asc(d.ci("EmployeeName")) + ", TranDate, TranType";
    return {sql, params};
}

db::Sql contactDetailReport(qint64 contactID, const db::Dialect& d)
{
    return {kContractHeader +
                "CC.ID AS ID, CC.ContractID AS ContractID, E.LastName || ', ' || E.FirstName AS EmployeeName, "
                "CC.StartTime AS StartTime, CC.EndTime AS EndTime, CCT.Name AS ContactTypeName, "
                "CC.ShortDescription AS ShortDescription, CC.Description AS Description, CC.Location AS Location, "
                "CC.StartTime AS StartTime, " + audit("CC") +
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

db::Sql contractReport(ContractReport kind, qint64 contractID, const db::Dialect& dialect)
{
    const ContractPieces p = piecesOf(kind, dialect);
    return {kContractHeader + p.columns + kFromContract + p.joins + " WHERE SC.ID = ? ORDER BY " + p.order,
            {contractID}};
}

QStringList fieldDefinitions(const QSqlRecord& columns, const QString& table)
{
    const db::schema::Table* def = db::schema::findTable(table);
    QStringList lines;
    for (int i = 0; i < columns.count(); ++i) {
        // The definition's spelling of the name, whatever case the server returned it in.
        QString name = columns.fieldName(i);
        QString type = "Text";
        int length = 0;
        for (const db::schema::Column& c : def ? def->columns : QList<db::schema::Column>{}) {
            if (c.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            name = c.name;
            type = typeName(c.type);
            length = lengthOf(c.type, c.size);
            break;
        }
        lines << QStringLiteral("%1\t%2\t%3").arg(name, type).arg(length);
    }
    return lines;
}

} // namespace data::reports
