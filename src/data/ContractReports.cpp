#include "data/ContractReports.h"

namespace data::reports {

namespace {

// The report's query: the contract and its client, with its records joined so that a contract
// without any still gives its own row.
db::Sql contractRecords(qint64 contractID, const QString& recordColumns, const QString& joins, const QString& order)
{
    return {"SELECT " + contractHeaderColumns() + recordColumns +
                " FROM ServiceContract SC LEFT JOIN Customer C ON SC.CustomerID = C.ID" + joins +
                " WHERE SC.ID = ? ORDER BY " + order,
            {contractID}};
}

// A name in the order people expect it: case aside, a missing one first.
QString byName(const db::Dialect& d, const QString& column)
{
    return d.asc(d.ci(column));
}

} // namespace

QString contractHeaderColumns()
{
    return "SC.ID AS ContractID, C.Name AS Name, SC.Address1 AS Address1, SC.Address2 AS Address2, "
           "SC.City AS City, SC.State AS State, SC.Zip AS Zip, SC.Phone1 AS Phone1, SC.Phone2 AS Phone2, "
           "SC.Fax AS Fax, SC.Email AS Email, C.Website AS Website, SC.PrimaryContact AS PrimaryContact, "
           "SC.PrimaryContactPhone1 AS PrimaryContactPhone1, SC.PrimaryContactEmail AS PrimaryContactEmail, ";
}

QString auditColumns(const QString& alias)
{
    return QStringLiteral("%1.EnteredBy AS EnteredBy, %1.EnteredDate AS EnteredDate, %1.EditedBy AS EditedBy, "
                          "%1.EditedDate AS EditedDate")
        .arg(alias);
}

// Units compare as text (10 before 9).
db::Sql contractVehicleReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "V.ID AS ID, V.Unit AS Unit, V.UnitYear AS UnitYear, V.Make AS Make, V.Model AS Model, V.VIN AS VIN, "
        "V.GVWR AS GVWR, V.PAIDue AS PAIDue, V.TagNumber AS TagNumber, V.TagExpiration AS TagExpiration, "
        "V.TireSize AS TireSize, VT.Name AS VehicleType, V.Location AS Location, V.NotInService AS NotInService, "
        "V.NotInServiceDate AS NotInServiceDate, V.Notes AS Notes, " +
            auditColumns("V"),
        " LEFT JOIN Vehicle V ON SC.ID = V.ContractID LEFT JOIN VehicleType VT ON V.TypeID = VT.ID",
        byName(d, "V.Unit") + ", V.ID");
}

db::Sql contractDriverReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "D.ID AS ID, D.FirstName AS FirstName, D.MiddleName AS MiddleName, D.LastName AS LastName, "
        "D.Suffix AS Suffix, D.Address1 AS DAddress1, D.Address2 AS DAddress2, D.City AS DCity, D.State AS DState, "
        "D.Zip AS DZip, D.Phone1 AS DPhone1, D.Phone2 AS DPhone2, D.Email AS DEmail, D.DOB AS DOB, D.SSN AS SSN, "
        "D.PassportNo AS PassportNo, D.PassportExpiration AS PassportExpiration, D.DLNumber AS DLNumber, "
        "D.DLState AS DLState, D.DLClass AS DLClass, D.DLExpire AS DLExpire, D.MCExpire AS MCExpire, "
        "D.COVExpire AS COVExpire, D.PreEmp AS PreEmp, D.HireDate AS HireDate, D.Terminated AS Terminated, "
        "D.TermDate AS TermDate, D.TerminatedReason AS TerminatedReason, D.Suspended AS Suspended, "
        "D.Notes AS Notes, " +
            auditColumns("D"),
        " LEFT JOIN Driver D ON SC.ID = D.ContractID",
        // The ID last only keeps namesakes in one order from run to run.
        byName(d, "D.LastName") + ", " + byName(d, "D.FirstName") + ", " + byName(d, "D.MiddleName") + ", " +
            byName(d, "D.SSN") + ", D.ID");
}

db::Sql contractAccidentReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "A.ID AS ID, A.DriverName AS DriverName, A.VehicleDesc AS VehicleDesc, A.AccidentDate AS AccidentDate, "
        "A.CityState AS CityState, A.NumberInjured AS NumberInjured, A.NumberFatal AS NumberFatal, "
        "A.VehicleTowed AS VehicleTowed, A.HazMatRelease AS HazMatRelease, A.Description AS Description, " +
            auditColumns("A"),
        " LEFT JOIN Accident A ON SC.ID = A.ContractID", d.desc("A.AccidentDate") + ", A.ID");
}

db::Sql contractInspectionsReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "R.ID AS ID, R.InspectionDate AS InspectionDate, R.DriverName AS DriverName, R.Vehicle1Desc AS Vehicle1Desc, "
        "R.Vehicle2Desc AS Vehicle2Desc, R.Vehicle3Desc AS Vehicle3Desc, R.InspectionDesc AS InspectionDesc, " +
            auditColumns("R"),
        " LEFT JOIN RoadsideInspection R ON SC.ID = R.ContractID",
        d.desc("R.InspectionDate") + ", " + byName(d, "R.DriverName") + ", R.ID");
}

db::Sql contractDrugTestsReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "D.ID AS ID, D.TestDate AS TestDate, D.DriverName AS DriverName, DT.Name AS TestType, "
        "D.TestPositive AS TestPositive, D.Notes AS Notes, " +
            auditColumns("D"),
        " LEFT JOIN DrugAlcoholTest D ON SC.ID = D.ContractID LEFT JOIN DrugAlcoholTestType DT ON D.TestTypeID = DT.ID",
        d.desc("D.TestDate") + ", D.ID");
}

db::Sql contractRegistrationDocsReport(qint64 contractID, const db::Dialect& d)
{
    // Notes twice: the layout declares the field at both places.
    return contractRecords(
        contractID,
        "D.ID AS ID, D.ExpDate AS ExpDate, D.Notes AS Notes, DT.Name AS DocType, D.Notes AS Notes, " +
            auditColumns("D"),
        " LEFT JOIN RegistrationDoc D ON SC.ID = D.ContractID LEFT JOIN RegistrationDocType DT ON D.TypeID = DT.ID",
        d.desc("D.ExpDate") + ", D.ID");
}

db::Sql contractSafetyScoresReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "S.ID AS ID, S.Score1 AS Score1, S.Score2 AS Score2, S.Score3 AS Score3, S.Score4 AS Score4, "
        "S.Score5 AS Score5, S.Score6 AS Score6, S.Score7 AS Score7, S.Score8 AS Score8, S.ScoreDate AS ScoreDate, "
        "S.Notes AS Notes, " +
            auditColumns("S"),
        " LEFT JOIN SafetyScore S ON SC.ID = S.ContractID", d.desc("S.ScoreDate") + ", S.ID");
}

db::Sql contractContactsReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "D.ID AS ID, E.LastName AS LastName, E.FirstName AS FirstName, D.StartTime AS StartTime, "
        "D.EndTime AS EndTime, DT.Name AS ContactType, D.ShortDescription AS ShortDescription, "
        "D.Location AS Location, D.Status AS Status, D.Description AS Description, " +
            auditColumns("D") +
            ", TT.Name AS TaskName, CCT.Qty AS Qty, CCT.Category AS Category, CCT.ItemDesc AS ItemDesc, "
            "CCT.Notes AS Notes, CCT.Complete AS Complete, CCT.InvoiceID AS InvoiceID",
        " LEFT JOIN CustomerContact D ON SC.ID = D.ContractID "
        "LEFT JOIN CustomerContactType DT ON D.ContactTypeID = DT.ID "
        "LEFT JOIN CustomerContactTask CCT ON D.ID = CCT.ContactID "
        "LEFT JOIN ContactTaskType TT ON CCT.TaskID = TT.ID LEFT JOIN Employee E ON D.EmployeeID = E.ID",
        d.desc("D.StartTime") + ", D.ID, CCT.ID");
}

db::Sql contractNotesReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(contractID, "N.ID AS ID, N.NoteDate AS NoteDate, N.Note AS Note, " + auditColumns("N"),
                           " LEFT JOIN ContractNote N ON SC.ID = N.ContractID", d.desc("N.NoteDate") + ", N.ID");
}

db::Sql contractIssuesReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(
        contractID,
        "I.ID AS ID, I.Category AS Category, I.ItemDesc AS ItemDesc, I.IssueDate AS IssueDate, I.DueDate AS DueDate, "
        "I.Description AS Description, I.Status AS Status, I.Priority AS Priority, " +
            auditColumns("I"),
        " LEFT JOIN Issues I ON SC.ID = I.ContractID", d.desc("I.DueDate") + ", " + d.desc("I.IssueDate") + ", I.ID");
}

} // namespace data::reports
