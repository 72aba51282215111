/*
 * Builds the SQL of each contract report. Each public function lists its record columns with
 * columnsOf and audit, picks an ORDER BY, and hands both to contractRecords. contractRecords takes
 * the FROM/WHERE text and bound values from recordRows for that list kind and numbers the rows in
 * a subquery. It left-joins that subquery to the contract and its client and binds the contract ID
 * last. contractHeaderColumns supplies the leading header columns and ends in ", " so the record
 * columns follow directly.
 */
#include "data/ContractReports.h"

#include "data/ContractRecords.h"

namespace data::reports {

namespace {

// A record column: the expression over the list's tables, and the name the report reads it by.
struct Column {
    // The qualified expression, valid only inside the subquery where the list's tables are in
    // scope.
    QString expr;
    // The alias given inside the subquery, read back outside as R.<name> and returned under the
    // same name.
    QString name;
};

// Pairs each name with its qualified form, keeping the given order; columnsOf("Vehicle", {"Unit"})
// gives expr "Vehicle.Unit", name "Unit".
QList<Column> columnsOf(const QString& table, const QStringList& names)
{
    QList<Column> out;
    for (const QString& n : names)
        out << Column{table + "." + n, n};
    return out;
}

// The four audit columns under the same names auditColumns gives, so reports read them uniformly.
QList<Column> audit(const QString& table)
{
    return columnsOf(table, {"EnteredBy", "EnteredDate", "EditedBy", "EditedDate"});
}

// The report's query: the contract and its client, joined to the rows the workspace lists of
// that kind (the same FROM and WHERE), numbered in the report's own order. A contract without
// such records still gives its own row. A column named twice is read twice, as the layout
// declares it. moreColumns / moreJoins / moreOrder add what hangs off each record (a contact's
// task lines).
db::Sql contractRecords(RecordList list, qint64 contractID, const db::Dialect& d, const QList<Column>& columns,
                        const QString& order, const QString& moreColumns = QString(),
                        const QString& moreJoins = QString(), const QString& moreOrder = QString())
{
    // The empty filter gives the same rows the list holds unfiltered; rows.from carries the FROM
    // and WHERE text and rows.params its bound values.
    const RowSet rows = recordRows(list, contractID, RecordFilter{}, d);
    // inner is the subquery's select list, outer the report's, and seen the names already in
    // inner.
    QStringList inner, outer, seen;
    for (const Column& c : columns) {
        // Each name enters the subquery once, so R.<name> names a single column even when the
        // layout lists it twice. RegDocs' Notes appears once in inner but twice in outer.
        if (!seen.contains(c.name)) {
            inner << c.expr + " AS " + c.name;
            seen << c.name;
        }
        // Every listed column is read outside, duplicates included, in the declared order.
        outer << "R." + c.name + " AS " + c.name;
    }
    // The order is numbered inside the subquery because its expressions name the list's tables,
    // which are out of scope outside. The outer ORDER BY R.ReportRow restores it after the joins.
    inner << "ROW_NUMBER() OVER (ORDER BY " + order + ") AS ReportRow";
    // The subquery's placeholders come before "SC.ID = ?" in the text, so its values go first and
    // the contract ID last.
    QVariantList params = rows.params;
    params << contractID;
    // ON 1 = 1 attaches every record row to the contract row. An empty subquery still leaves one
    // row with null record columns, and the WHERE drops everything when no contract has that ID.
    // moreJoins follow R so they can join on its columns, and moreOrder sorts within one
    // ReportRow.
    return {"SELECT " + contractHeaderColumns() + outer.join(", ") + moreColumns +
                " FROM ServiceContract SC LEFT JOIN Customer C ON SC.CustomerID = C.ID LEFT JOIN (SELECT " +
                inner.join(", ") + " " + rows.from + ") R ON 1 = 1" + moreJoins +
                " WHERE SC.ID = ? ORDER BY R.ReportRow" + moreOrder,
            params};
}

// A name in the order people expect it: case aside, a missing one first.
QString byName(const db::Dialect& d, const QString& column) { return d.asc(d.ci(column)); }

} // namespace

// Address and phones come from the contract, Name and Website from the client. Being a LEFT JOIN,
// a missing client leaves those two null. The trailing ", " means callers must append at least one
// more column.
QString contractHeaderColumns()
{
    return "SC.ID AS ContractID, C.Name AS Name, SC.Address1 AS Address1, SC.Address2 AS Address2, "
           "SC.City AS City, SC.State AS State, SC.Zip AS Zip, SC.Phone1 AS Phone1, SC.Phone2 AS Phone2, "
           "SC.Fax AS Fax, SC.Email AS Email, C.Website AS Website, SC.PrimaryContact AS PrimaryContact, "
           "SC.PrimaryContactPhone1 AS PrimaryContactPhone1, SC.PrimaryContactEmail AS PrimaryContactEmail, ";
}

// Every %1 takes the alias, so auditColumns("CC") gives "CC.EnteredBy AS EnteredBy, …,
// CC.EditedDate AS EditedDate", with no trailing comma.
QString auditColumns(const QString& alias)
{
    return QStringLiteral("%1.EnteredBy AS EnteredBy, %1.EnteredDate AS EnteredDate, %1.EditedBy AS EditedBy, "
                          "%1.EditedDate AS EditedDate")
        .arg(alias);
}

// Units compare as text (10 before 9).
db::Sql contractVehicleReport(qint64 contractID, const db::Dialect& d)
{
    // VehicleType.Name is read as VehicleType between TireSize and Location. Ties on Unit fall
    // back to the ID.
    return contractRecords(RecordList::Vehicles, contractID, d,
                           columnsOf("Vehicle", {"ID", "Unit", "UnitYear", "Make", "Model", "VIN", "GVWR", "PAIDue",
                                                 "TagNumber", "TagExpiration", "TireSize"}) +
                               QList<Column>{{"VehicleType.Name", "VehicleType"}} +
                               columnsOf("Vehicle", {"Location", "NotInService", "NotInServiceDate", "Notes"}) +
                               audit("Vehicle"),
                           byName(d, "Vehicle.Unit") + ", Vehicle.ID");
}

db::Sql contractDriverReport(qint64 contractID, const db::Dialect& d)
{
    // Name parts keep their own names, which no header column uses.
    QList<Column> columns = columnsOf("Driver", {"ID", "FirstName", "MiddleName", "LastName", "Suffix"});
    for (const char* c : {"Address1", "Address2", "City", "State", "Zip", "Phone1", "Phone2", "Email"})
        columns << Column{"Driver." + QString(c), "D" + QString(c)};
    columns += columnsOf("Driver", {"DOB", "SSN", "PassportNo", "PassportExpiration", "DLNumber", "DLState",
                                    "DLClass", "DLExpire", "MCExpire", "COVExpire", "PreEmp", "HireDate",
                                    "Terminated", "TermDate", "TerminatedReason", "Suspended", "Notes"});
    // The ID last only keeps namesakes in one order from run to run.
    return contractRecords(RecordList::Drivers, contractID, d, columns + audit("Driver"),
                           byName(d, "Driver.LastName") + ", " + byName(d, "Driver.FirstName") + ", " +
                               byName(d, "Driver.MiddleName") + ", " + byName(d, "Driver.SSN") + ", Driver.ID");
}

// Newest accident first; same-date accidents keep ID order.
db::Sql contractAccidentReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(RecordList::Accidents, contractID, d,
                           columnsOf("Accident", {"ID", "DriverName", "VehicleDesc", "AccidentDate", "CityState",
                                                  "NumberInjured", "NumberFatal", "VehicleTowed", "HazMatRelease",
                                                  "Description"}) +
                               audit("Accident"),
                           d.desc("Accident.AccidentDate") + ", Accident.ID");
}

// Newest inspection first, then by driver name ignoring case, then ID.
db::Sql contractInspectionsReport(qint64 contractID, const db::Dialect& d)
{
    return contractRecords(RecordList::Inspections, contractID, d,
                           columnsOf("RoadsideInspection", {"ID", "InspectionDate", "DriverName", "Vehicle1Desc",
                                                            "Vehicle2Desc", "Vehicle3Desc", "InspectionDesc"}) +
                               audit("RoadsideInspection"),
                           d.desc("RoadsideInspection.InspectionDate") + ", " +
                               byName(d, "RoadsideInspection.DriverName") + ", RoadsideInspection.ID");
}

db::Sql contractDrugTestsReport(qint64 contractID, const db::Dialect& d)
{
    // The test type's name is read as TestType between DriverName and TestPositive.
    return contractRecords(RecordList::DrugTests, contractID, d,
                           columnsOf("DrugAlcoholTest", {"ID", "TestDate", "DriverName"}) +
                               QList<Column>{{"DrugAlcoholTestType.Name", "TestType"}} +
                               columnsOf("DrugAlcoholTest", {"TestPositive", "Notes"}) + audit("DrugAlcoholTest"),
                           d.desc("DrugAlcoholTest.TestDate") + ", DrugAlcoholTest.ID");
}

db::Sql contractRegistrationDocsReport(qint64 contractID, const db::Dialect& d)
{
    // Notes twice: the layout declares the field at both places.
    return contractRecords(RecordList::RegDocs, contractID, d,
                           columnsOf("RegistrationDoc", {"ID", "ExpDate", "Notes"}) +
                               QList<Column>{{"RegistrationDocType.Name", "DocType"}} +
                               columnsOf("RegistrationDoc", {"Notes"}) + audit("RegistrationDoc"),
                           d.desc("RegistrationDoc.ExpDate") + ", RegistrationDoc.ID");
}

db::Sql contractSafetyScoresReport(qint64 contractID, const db::Dialect& d)
{
    // Newest score date first, ties by ID.
    return contractRecords(RecordList::SafetyScores, contractID, d,
                           columnsOf("SafetyScore", {"ID", "Score1", "Score2", "Score3", "Score4", "Score5", "Score6",
                                                     "Score7", "Score8", "ScoreDate", "Notes"}) +
                               audit("SafetyScore"),
                           d.desc("SafetyScore.ScoreDate") + ", SafetyScore.ID");
}

db::Sql contractContactsReport(qint64 contractID, const db::Dialect& d)
{
    // LastName and FirstName come from Employee, not the contact record.
    return contractRecords(
        RecordList::Contacts, contractID, d,
        QList<Column>{{"CustomerContact.ID", "ID"},
                      {"Employee.LastName", "LastName"},
                      {"Employee.FirstName", "FirstName"},
                      {"CustomerContact.StartTime", "StartTime"},
                      {"CustomerContact.EndTime", "EndTime"},
                      {"CustomerContactType.Name", "ContactType"}} +
            columnsOf("CustomerContact", {"ShortDescription", "Location", "Status", "Description"}) +
            audit("CustomerContact"),
        d.desc("CustomerContact.StartTime") + ", CustomerContact.ID",
        ", TT.Name AS TaskName, CCT.Qty AS Qty, CCT.Category AS Category, CCT.ItemDesc AS ItemDesc, "
        "CCT.Notes AS Notes, CCT.Complete AS Complete, CCT.InvoiceID AS InvoiceID",
        " LEFT JOIN CustomerContactTask CCT ON R.ID = CCT.ContactID LEFT JOIN ContactTaskType TT ON CCT.TaskID = TT.ID",
        ", CCT.ID");
}

db::Sql contractNotesReport(qint64 contractID, const db::Dialect& d)
{
    // Newest note first, ties by ID.
    return contractRecords(RecordList::Notes, contractID, d,
                           columnsOf("ContractNote", {"ID", "NoteDate", "Note"}) + audit("ContractNote"),
                           d.desc("ContractNote.NoteDate") + ", ContractNote.ID");
}

db::Sql contractIssuesReport(qint64 contractID, const db::Dialect& d)
{
    // Latest due date first, then latest issue date, then ID.
    return contractRecords(RecordList::Issues, contractID, d,
                           columnsOf("Issues", {"ID", "Category", "ItemDesc", "IssueDate", "DueDate", "Description",
                                                "Status", "Priority"}) +
                               audit("Issues"),
                           d.desc("Issues.DueDate") + ", " + d.desc("Issues.IssueDate") + ", Issues.ID");
}

} // namespace data::reports
