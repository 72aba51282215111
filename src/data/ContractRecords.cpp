#include "data/ContractRecords.h"

#include "db/Values.h"

#include <QSqlRecord>

namespace data {

namespace {

ListColumn text(const QString& caption, const QString& field) { return {caption, CellKind::Text, {field}, {}}; }
ListColumn date(const QString& caption, const QString& field)
{
    return {caption, CellKind::Date, {field}, {}, ColumnType::Date};
}
// A date shown as plain text (the contacts' and notes' dates).
ListColumn dateText(const QString& caption, const QString& field) { return {caption, CellKind::Date, {field}, {}}; }
ListColumn bit(const QString& caption, const QString& field)
{
    return {caption, CellKind::Bit, {field}, {}, ColumnType::Boolean};
}
ListColumn dateIf(const QString& caption, const QString& flag, const QString& field)
{
    return {caption, CellKind::DateIfFlag, {flag, field}, {}, ColumnType::Date};
}
ListColumn joined(const QString& caption, const QStringList& fields, const QStringList& seps)
{
    return {caption, CellKind::Joined, fields, seps};
}
ListColumn money(const QString& caption, const QString& field)
{
    return {caption, CellKind::Text, {field}, {}, ColumnType::Money};
}
ListColumn entered() { return {"Entered", CellKind::Audit, {"EnteredBy", "EnteredDate"}, {}}; }
ListColumn edited() { return {"Edited", CellKind::Audit, {"EditedBy", "EditedDate"}, {}}; }

// What a list selects, from where, and in which order.
struct ListSql {
    QString select;
    QString from;
    QString order;
};

ListSql listSql(RecordList list, const RecordFilter& filter, const db::Dialect& d, QVariantList& params)
{
    // params holds the contract's ID; the filters add theirs after it.
    // Names order as the users expect, regardless of case; a missing value comes first as
    // the earlier system ordered it.
    auto name = [&d](const QString& col) { return d.asc(d.ci(col)); };
    switch (list) {
    case RecordList::Issues: {
        QString from = "FROM Issues WHERE Issues.ContractID = ?";
        const std::pair<const std::optional<QString>*, const char*> names[] = {
            {&filter.issueStatus, "Issues.Status"},
            {&filter.issuePriority, "Issues.Priority"},
            {&filter.issueCategory, "Issues.Category"}};
        for (const auto& [value, column] : names) {
            if (*value) {
                from += " AND " + d.ci(QLatin1String(column)) + " = ?";
                params << **value;
            }
        }
        const std::pair<const std::optional<DateRange>*, const char*> ranges[] = {
            {&filter.issueDate, "Issues.IssueDate"}, {&filter.dueDate, "Issues.DueDate"}};
        for (const auto& [range, column] : ranges) {
            if (*range) {
                const QString day = d.dateOf(QLatin1String(column));
                from += " AND (" + day + " >= ? AND " + day + " <= ?)";
                params << (*range)->from << (*range)->to;
            }
        }
        return {"*", from,
                name("Issues.Category") + ", " + d.asc("Issues.IssueDate") + ", " + d.asc("Issues.DueDate") +
                    ", Issues.ID"};
    }
    case RecordList::Vehicles:
        return {"Vehicle.*, VehicleType.Name AS TypeName",
                "FROM Vehicle LEFT JOIN VehicleType ON Vehicle.TypeID = VehicleType.ID WHERE Vehicle.ContractID = ?",
                name("Vehicle.Unit") + ", Vehicle.ID"};
    case RecordList::Drivers: {
        QString from = "FROM Driver WHERE Driver.ContractID = ?";
        if (filter.activeDriversOnly)
            from += " AND Driver.Terminated = 0";
        if (filter.cdlOnly)
            from += " AND Driver.CDL = 1";
        return {"*", from,
                name("Driver.LastName") + ", " + name("Driver.FirstName") + ", " + name("Driver.MiddleName") + ", " +
                    name("Driver.Suffix") + ", Driver.ID"};
    }
    case RecordList::Accidents:
        return {"*",
                "FROM Accident WHERE Accident.ContractID = ?" +
                    QString(filter.recordableOnly ? " AND Accident.Recordable = 1" : ""),
                d.asc("Accident.AccidentDate") + ", Accident.ID"};
    case RecordList::Inspections:
        return {"*", "FROM RoadsideInspection WHERE RoadsideInspection.ContractID = ?",
                d.asc("RoadsideInspection.InspectionDate") + ", RoadsideInspection.ID"};
    case RecordList::DrugTests:
        return {"DrugAlcoholTest.*, DrugAlcoholTestType.Name AS TestType",
                "FROM DrugAlcoholTest LEFT JOIN DrugAlcoholTestType ON DrugAlcoholTest.TestTypeID = "
                "DrugAlcoholTestType.ID WHERE DrugAlcoholTest.ContractID = ?",
                d.desc("DrugAlcoholTest.TestDate") + ", DrugAlcoholTest.ID"};
    case RecordList::RegDocs:
        return {"RegistrationDoc.*, RegistrationDocType.Name AS DocType",
                "FROM RegistrationDoc LEFT JOIN RegistrationDocType ON RegistrationDoc.TypeID = "
                "RegistrationDocType.ID WHERE RegistrationDoc.ContractID = ?",
                name("RegistrationDocType.Name") + ", RegistrationDoc.ID"};
    case RecordList::SafetyScores:
        return {"*", "FROM SafetyScore WHERE SafetyScore.ContractID = ?",
                d.desc("SafetyScore.ScoreDate") + ", SafetyScore.ID"};
    case RecordList::Contacts:
        return {"CustomerContact.*, CustomerContactType.Name AS ContactType, "
                "Employee.LastName || ', ' || Employee.FirstName AS EmployeeName",
                "FROM CustomerContact "
                "LEFT JOIN CustomerContactType ON CustomerContact.ContactTypeID = CustomerContactType.ID "
                "LEFT JOIN Employee ON CustomerContact.EmployeeID = Employee.ID "
                "WHERE CustomerContact.ContractID = ?",
                d.asc("CustomerContact.StartTime") + ", " + name("CustomerContactType.Name") + ", CustomerContact.ID"};
    case RecordList::Notes:
        return {"*", "FROM ContractNote WHERE ContractNote.ContractID = ?",
                d.asc("ContractNote.NoteDate") + ", ContractNote.ID"};
    case RecordList::OnsiteReports:
        // The report bodies are large and not listed: only the listed columns are read.
        return {"ID, ReportDate, Notes, EnteredBy, EnteredDate, EditedBy, EditedDate",
                "FROM OnsiteContract WHERE OnsiteContract.ContractID = ?",
                d.asc("OnsiteContract.ReportDate") + ", OnsiteContract.ID"};
    case RecordList::Invoices:
        return {"*", "FROM Invoice WHERE Invoice.ContractID = ?", d.desc("Invoice.InvoiceDate") + ", Invoice.ID"};
    }
    throw db::DbError(QStringLiteral("Unknown record list %1").arg(int(list)));
}

// The list's columns resolved against the query's result once, then read row by row.
class RowReader {
public:
    RowReader(const QList<ListColumn>& columns, const QSqlRecord& record) : columns_(columns)
    {
        for (const ListColumn& c : columns) {
            QList<int> ix;
            for (const QString& f : c.fields) {
                const int i = record.indexOf(f);
                if (i < 0)
                    throw db::DbError(QStringLiteral("The list's query returned no column %1").arg(f));
                ix << i;
            }
            index_ << ix;
        }
    }

    QStringList row(const QSqlQuery& q) const
    {
        QStringList out;
        out.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c) {
            const ListColumn& col = columns_.at(c);
            const QList<int>& ix = index_.at(c);
            switch (col.kind) {
            case CellKind::Text:
                out << db::toText(q.value(ix[0]));
                break;
            case CellKind::Date:
                out << db::formatDbDate(q.value(ix[0]));
                break;
            case CellKind::Bit: {
                const QVariant v = q.value(ix[0]);
                out << (v.isNull() ? QString("") : db::toBit(v) ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            }
            case CellKind::DateIfFlag:
                out << (db::toBit(q.value(ix[0])) ? db::formatDbDate(q.value(ix[1])) : QString(""));
                break;
            case CellKind::Joined: {
                QString s = db::toText(q.value(ix[0]));
                for (int p = 1; p < ix.size(); ++p)
                    s += col.seps.at(p - 1) + db::toText(q.value(ix[p]));
                out << s;
                break;
            }
            case CellKind::Audit: {
                const QString by = db::toText(q.value(ix[0]));
                const QString when = db::formatDbDate(q.value(ix[1]));
                QString s;
                s.reserve(by.size() + 3 + when.size());
                s += by;
                s += QLatin1String(" - ");
                s += when;
                out << s;
                break;
            }
            }
        }
        return out;
    }

private:
    const QList<ListColumn>& columns_;
    QList<QList<int>> index_;
};

LookupList names(db::Database& database, const QString& table, const QString& order)
{
    return readLookup(database, "SELECT ID, Name FROM " + table + " ORDER BY " + order);
}

} // namespace

QString recordTable(RecordList list)
{
    switch (list) {
    case RecordList::Issues: return "Issues";
    case RecordList::Vehicles: return "Vehicle";
    case RecordList::Drivers: return "Driver";
    case RecordList::Accidents: return "Accident";
    case RecordList::Inspections: return "RoadsideInspection";
    case RecordList::DrugTests: return "DrugAlcoholTest";
    case RecordList::RegDocs: return "RegistrationDoc";
    case RecordList::SafetyScores: return "SafetyScore";
    case RecordList::Contacts: return "CustomerContact";
    case RecordList::Notes: return "ContractNote";
    case RecordList::OnsiteReports: return "OnsiteContract";
    case RecordList::Invoices: return "Invoice";
    }
    return QString();
}

db::Sql RowSet::select(const QString& columns) const
{
    return {"SELECT " + columns + " " + from + " ORDER BY " + orderBy, params};
}

RowSet recordRows(RecordList list, qint64 contractID, const RecordFilter& filter, const db::Dialect& dialect)
{
    QVariantList params{contractID};
    const ListSql sql = listSql(list, filter, dialect, params);
    return {sql.from, params, sql.order};
}

db::Sql recordListQuery(RecordList list, qint64 contractID, const RecordFilter& filter, const db::Dialect& dialect)
{
    QVariantList params{contractID};
    const ListSql sql = listSql(list, filter, dialect, params);
    return RowSet{sql.from, params, sql.order}.select(sql.select);
}

const QList<ListColumn>& listColumns(RecordList list)
{
    using L = RecordList;
    static const QList<QList<ListColumn>> columns = [] {
        QList<QList<ListColumn>> s(int(L::Invoices) + 1);
        s[int(L::Issues)] = {text("ID", "ID"), text("Category", "Category"), text("Item ID", "ItemID"),
                             text("Item Desc.", "ItemDesc"), date("Date", "IssueDate"), date("Due Date", "DueDate"),
                             text("Status", "Status"), text("Priority", "Priority"),
                             text("Description", "Description"), entered(), edited()};
        s[int(L::Vehicles)] = {text("ID", "ID"), text("Unit", "Unit"), text("Year", "UnitYear"), text("Make", "Make"),
                               text("Model", "Model"), text("VIN", "VIN"), date("PAI Due", "PAIDue"),
                               text("Tag", "TagNumber"), date("Tag Expires", "TagExpiration"),
                               text("Tire Size", "TireSize"), text("Type", "TypeName"), text("Location", "Location"),
                               dateIf("Not In Svc Date", "NotInService", "NotInServiceDate"), text("Notes", "Notes"),
                               entered(), edited()};
        s[int(L::Drivers)] = {text("ID", "ID"),
                              joined("Name", {"LastName", "FirstName", "MiddleName", "Suffix"}, {", ", " ", " "}),
                              joined("Address", {"Address1", "Address2", "City", "State", "Zip"},
                                     {", ", ", ", ", ", " "}),
                              joined("Phone", {"Phone1", "Phone2", "Phone3"}, {"/", "/"}),
                              text("Email", "Email"), date("DOB", "DOB"), text("SSN", "SSN"), bit("CDL", "CDL"),
                              joined("DL Number", {"DLNumber", "DLState", "DLClass"}, {" - ", " - "}),
                              date("DL Expire", "DLExpire"), date("MC Expire", "MCExpire"),
                              date("MVR Expire", "MVRExpire"), date("COV Expire", "COVExpire"),
                              bit("PreEmp", "PreEmp"), date("Hire Date", "HireDate"),
                              dateIf("Term Date", "Terminated", "TermDate"), bit("Suspended", "Suspended"),
                              text("Location", "Location"), entered(), edited()};
        s[int(L::Accidents)] = {text("ID", "ID"), date("Date", "AccidentDate"), text("Driver", "DriverName"),
                                text("Vehicle", "VehicleDesc"), text("City/State", "CityState"),
                                text("Injured", "NumberInjured"), text("Fatal", "NumberFatal"),
                                bit("Towed", "VehicleTowed"), bit("HazMat", "HazMatRelease"),
                                bit("Accident Report", "AccidentReport"), bit("Recordable", "Recordable"),
                                text("Description", "Description"), entered(), edited()};
        s[int(L::Inspections)] = {text("ID", "ID"), date("Date", "InspectionDate"), text("Driver", "DriverName"),
                                  text("Vehicle 1", "Vehicle1Desc"), text("Vehicle 2", "Vehicle2Desc"),
                                  text("Vehicle 3", "Vehicle3Desc"), bit("Have Copy", "HaveCopy"),
                                  text("Description", "InspectionDesc"), entered(), edited()};
        s[int(L::DrugTests)] = {text("ID", "ID"), date("Date", "TestDate"), text("Driver", "DriverName"),
                                text("Test Type", "TestType"), bit("Test Positive", "TestPositive"),
                                bit("Billable", "Billable"), text("Invoice", "InvoiceID"), text("Notes", "Notes"),
                                entered(), edited()};
        s[int(L::RegDocs)] = {text("ID", "ID"), text("Type", "DocType"), date("Exp. Date", "ExpDate"),
                              text("Notes", "Notes"), entered(), edited()};
        s[int(L::SafetyScores)] = {text("ID", "ID"), date("Date", "ScoreDate"), text("Unsafe Driving", "Score1"),
                                   text("Fatigued Driving", "Score2"), text("Driver Fitness", "Score3"),
                                   text("Controlled Substance", "Score4"), text("Vehicle Maintenance", "Score5"),
                                   text("Cargo Related", "Score6"), text("Crash Indicator", "Score7"),
                                   text("Overall", "Score8"), text("Notes", "Notes"), entered(), edited()};
        s[int(L::Contacts)] = {text("ID", "ID"), text("Employee", "EmployeeName"), dateText("Start", "StartTime"),
                               dateText("End", "EndTime"), text("Type", "ContactType"),
                               text("Travel Time", "TravelTime"), text("Short Desc.", "ShortDescription"),
                               text("Location", "Location"), text("Status", "Status"), entered(), edited()};
        s[int(L::Notes)] = {text("ID", "ID"), dateText("Date", "NoteDate"), text("Note", "Note"), entered(),
                            edited()};
        s[int(L::OnsiteReports)] = {text("ID", "ID"), date("Date", "ReportDate"), text("Notes", "Notes"), entered(),
                                    edited()};
        s[int(L::Invoices)] = {text("Invoice", "ID"), date("Date", "InvoiceDate"), money("Total", "Total"),
                               money("Paid", "Paid"), text("QBID", "QBID"), entered(), edited()};
        return s;
    }();
    return columns[int(list)];
}

QList<QStringList> readRecordList(RecordList list, qint64 contractID, const RecordFilter& filter,
                                  db::Database& database)
{
    QSqlQuery q = database.query(recordListQuery(list, contractID, filter, database.dialect()));
    const RowReader reader(listColumns(list), q.record());
    QList<QStringList> rows;
    while (q.next())
        rows << reader.row(q);
    return rows;
}

LookupList issueStatuses(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return names(database, "IssueStatus", d.asc(d.ci("Name")) + ", ID");
}

LookupList issuePriorities(db::Database& database) { return names(database, "Issuepriority", "ID"); }

LookupList issueCategories(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return names(database, "IssueCategory", d.asc(d.ci("Name")) + ", ID");
}

} // namespace data
