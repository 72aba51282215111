/*
 * Builds the SQL, column layouts and cell text for the records listed under one contract. listSql
 * produces a FROM/WHERE with '?' values bound in order, an ORDER BY and a select list. recordRows
 * and recordListQuery both start their parameters with the contract's ID, because every WHERE
 * opens with ContractID = ?. readRecordTable runs the list's query and keeps each needed value
 * once, as raw bytes in one buffer. RecordTable::text formats a cell only when it is asked for,
 * following the list's ListColumn kind. readRecordList is the eager form: it formats every cell of
 * every row up front.
 */
#include "data/ContractRecords.h"

#include "db/TextRows.h"
#include "db/Values.h"

#include <cstring>

namespace data {

namespace {

// Shorthand builders for ListColumn. Only date, bit, dateIf and money set a ColumnType; every
// other column stays Text for the window that shows it.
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
// The flag column comes first and the date second, because RecordTable::text reads fields[0] as
// the yes/no value and fields[1] as the date.
ListColumn dateIf(const QString& caption, const QString& flag, const QString& field)
{
    return {caption, CellKind::DateIfFlag, {flag, field}, {}, ColumnType::Date};
}
// seps must hold one separator fewer than fields. text takes separator p-1 before field p, so
// three fields need two separators.
ListColumn joined(const QString& caption, const QStringList& fields, const QStringList& seps)
{
    return {caption, CellKind::Joined, fields, seps};
}
ListColumn money(const QString& caption, const QString& field)
{
    return {caption, CellKind::Text, {field}, {}, ColumnType::Money};
}
// Both audit columns read a who/when pair, which text joins with " - ".
ListColumn entered() { return {"Entered", CellKind::Audit, {"EnteredBy", "EnteredDate"}, {}}; }
ListColumn edited() { return {"Edited", CellKind::Audit, {"EditedBy", "EditedDate"}, {}}; }

// What a list selects, from where, and in which order.
struct ListSql {
    QString select;
    QString from;
    QString order;
};

// Only Issues, Drivers and Accidents react to the filter; every other list ignores it. Each filter
// value is appended to params in the same order as its '?' in the FROM text. Every ORDER BY ends
// with the table's ID, so rows that tie on the earlier terms still come back in a stable order.
ListSql listSql(RecordList list, const RecordFilter& filter, const db::Dialect& d, QVariantList& params)
{
    // params holds the contract's ID; the filters add theirs after it.
    // Names order as the users expect, regardless of case; a missing value comes first as
    // the earlier system ordered it.
    auto name = [&d](const QString& col) { return d.asc(d.ci(col)); };
    switch (list) {
    case RecordList::Issues: {
        QString from = "FROM Issues WHERE Issues.ContractID = ?";
        // Each set optional adds one case-insensitive equality, in the order status, priority,
        // category. For example, setting only priority and category appends two '?' and pushes two
        // values after the contract's ID.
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
        // Each bound of a range is inclusive and is compared against the column passed through
        // d.dateOf. An issue date range plus a due date range therefore adds four parameters:
        // issue from, issue to, due from, due to.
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
    // recordableOnly adds a fixed condition with no bound value, so params keeps only the
    // contract's ID.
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
    // Because the select names bare columns, this list's row set cannot be reused with another
    // table's columns beyond OnsiteContract.
    case RecordList::OnsiteReports:
        // The report bodies are large and not listed: only the listed columns are read.
        return {"ID, ReportDate, Notes, EnteredBy, EnteredDate, EditedBy, EditedDate",
                "FROM OnsiteContract WHERE OnsiteContract.ContractID = ?",
                d.asc("OnsiteContract.ReportDate") + ", OnsiteContract.ID"};
    case RecordList::Invoices:
        return {"*", "FROM Invoice WHERE Invoice.ContractID = ?", d.desc("Invoice.InvoiceDate") + ", Invoice.ID"};
    }
    // Reached only for a value outside the enum, because every enumerator returns above.
    throw db::DbError(QStringLiteral("Unknown record list %1").arg(int(list)));
}

// The table name and order are pasted straight into the SQL text. The callers here pass only fixed
// names and dialect-built terms.
LookupList names(db::Database& database, const QString& table, const QString& order)
{
    return readLookup(database, "SELECT ID, Name FROM " + table + " ORDER BY " + order);
}

} // namespace

// A value outside the enum gives an empty name, and listOfTable never matches it.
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

// A value outside the enum falls back to Vehicle.
RecordKind recordKind(RecordList list)
{
    switch (list) {
    case RecordList::Issues: return RecordKind::Issue;
    case RecordList::Vehicles: return RecordKind::Vehicle;
    case RecordList::Drivers: return RecordKind::Driver;
    case RecordList::Accidents: return RecordKind::Accident;
    case RecordList::Inspections: return RecordKind::Inspection;
    case RecordList::DrugTests: return RecordKind::DrugTest;
    case RecordList::RegDocs: return RecordKind::RegDoc;
    case RecordList::SafetyScores: return RecordKind::SafetyScore;
    case RecordList::Contacts: return RecordKind::Contact;
    case RecordList::Notes: return RecordKind::Note;
    case RecordList::OnsiteReports: return RecordKind::OnsiteReport;
    case RecordList::Invoices: return RecordKind::Invoice;
    }
    return RecordKind::Vehicle;
}

// Scans kRecordLists in order and returns the first list whose kind matches.
std::optional<RecordList> recordList(RecordKind kind)
{
    for (RecordList list : kRecordLists)
        if (recordKind(list) == kind)
            return list;
    return std::nullopt;
}

// Compares without regard to case, so "vehicle" finds Vehicles.
std::optional<RecordList> listOfTable(const QString& table)
{
    for (RecordList list : kRecordLists)
        if (recordTable(list).compare(table, Qt::CaseInsensitive) == 0)
            return list;
    return std::nullopt;
}

// The columns are pasted between SELECT and the stored FROM, and the stored params are reused
// unchanged. The columns must therefore add no '?' of their own.
db::Sql RowSet::select(const QString& columns) const
{
    return {"SELECT " + columns + " " + from + " ORDER BY " + orderBy, params};
}

// Seeds params with the contract's ID, because listSql appends the filter's values after it.
RowSet recordRows(RecordList list, qint64 contractID, const RecordFilter& filter, const db::Dialect& dialect)
{
    QVariantList params{contractID};
    const ListSql sql = listSql(list, filter, dialect, params);
    return {sql.from, params, sql.order};
}

// The same row set as recordRows, selected with the list's own column list.
db::Sql recordListQuery(RecordList list, qint64 contractID, const RecordFilter& filter, const db::Dialect& dialect)
{
    QVariantList params{contractID};
    const ListSql sql = listSql(list, filter, dialect, params);
    return RowSet{sql.from, params, sql.order}.select(sql.select);
}

// The table is built once, on the first call, through a function-local static. It is sized by
// Invoices, so Invoices must remain the last enumerator for every list to have a slot. Column 0 of
// every list reads "ID", which RecordTable::id relies on.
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

// Captions must match exactly, including case; the first match wins.
int listColumn(RecordList list, const QString& caption)
{
    const QList<ListColumn>& columns = listColumns(list);
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).caption == caption)
            return c;
    return -1;
}

// Values are stored row-major, with fields_ values per row. With fields_ = 3, row 2 field 1 gives
// i = 7, and its text ends where entry 8 begins. The extra entry pushed after the last row makes i
// + 1 valid for the final value. Masking with kOffset strips the flag bits before the offsets are
// used.
QByteArrayView RecordTable::value(int row, int field, QByteArray& scratch) const
{
    const size_t i = size_t(row) * size_t(fields_) + size_t(field);
    const quint32 from = starts_[i] & kOffset, to = starts_[i + 1] & kOffset;
    // A number is kept as its 8 raw bytes and copied out with memcpy, since its offset in bytes_
    // need not be aligned. It becomes text only now, in scratch, which the returned view points
    // into.
    if (starts_[i] & kNumber) {
        double number = 0;
        memcpy(&number, bytes_.data() + from, sizeof number);
        scratch = db::TextRows::numberText(number);
        return scratch;
    }
    return QByteArrayView(bytes_.data() + from, qsizetype(to - from));
}

bool RecordTable::isNull(int row, int field) const
{
    return (starts_[size_t(row) * size_t(fields_) + size_t(field)] & kNull) != 0;
}

// An out-of-range row or column gives empty text rather than failing.
QString RecordTable::text(int row, int col) const
{
    if (row < 0 || row >= rows_ || col < 0 || col >= columnCount())
        return QString();
    const Column& c = columns_.at(col);
    QByteArray scratch;
    // Every value call can overwrite scratch. Each lambda therefore converts to QString straight
    // away, before the next value is read.
    auto value = [&](int i) { return this->value(row, c.fields.at(i), scratch); };
    auto plain = [&](int i) { return QString::fromUtf8(value(i)); };
    auto date = [&](int i) { return db::formatDbDateText(value(i)); };
    switch (c.kind) {
    case CellKind::Text:
        return plain(0);
    case CellKind::Date:
        return date(0);
    // NULL is checked first, so a missing bit shows as empty rather than "False".
    case CellKind::Bit:
        if (isNull(row, c.fields.at(0)))
            return QString("");
        return db::textToBit(value(0)) ? QStringLiteral("True") : QStringLiteral("False");
    case CellKind::DateIfFlag:
        return db::textToBit(value(0)) ? date(1) : QString("");
    // Each separator is written even when a field is NULL. For example, LastName "Smith",
    // FirstName "John" and a NULL middle name and suffix give "Smith, John  ".
    case CellKind::Joined: {
        QString s = plain(0);
        for (int p = 1; p < c.fields.size(); ++p)
            s += c.seps.at(p - 1) + plain(p);
        return s;
    }
    case CellKind::Audit:
        return plain(0) + QLatin1String(" - ") + date(1);
    }
    return QString();
}

// Reads the first field of column 0. Text that does not parse as an integer gives 0, the same as a
// row out of range.
qint64 RecordTable::id(int row) const
{
    if (row < 0 || row >= rows_ || columns_.isEmpty())
        return 0;
    QByteArray scratch;
    return value(row, columns_.first().fields.first(), scratch).toByteArray().toLongLong();
}

// Each list column's field names are resolved to query columns, and a field named by several
// columns shares one slot. If columns needed "ID", "Unit" and "ID", sourceOf would hold two
// entries and the third column would map to slot 0. A field the query did not return throws before
// any row is read.
RecordTable readRecordTable(RecordList list, qint64 contractID, const RecordFilter& filter, db::Database& database)
{
    db::TextRows rows(database, recordListQuery(list, contractID, filter, database.dialect()));
    RecordTable table;
    // Each field the columns are made of is read once, however many columns use it.
    QList<int> sourceOf;   // the query's column of each field
    for (const ListColumn& lc : listColumns(list)) {
        RecordTable::Column c{lc.kind, {}, lc.seps};
        for (const QString& f : lc.fields) {
            const int source = rows.indexOf(f.toUtf8());
            if (source < 0)
                throw db::DbError(QStringLiteral("The list's query returned no column %1").arg(f));
            qsizetype field = sourceOf.indexOf(source);
            if (field < 0) {
                field = sourceOf.size();
                sourceOf << source;
            }
            c.fields << int(field);
        }
        table.columns_ << c;
    }
    // Each row stores exactly this many entries in starts_, in sourceOf order, which is the layout
    // value() indexes by.
    table.fields_ = int(sourceOf.size());
    // Room for a list of a thousand rows before any copying: the text is added piece by piece.
    table.bytes_.reserve(256 * 1024);
    // Reserves entries for about a thousand rows, with one spare per row.
    table.starts_.reserve(size_t(1024) * size_t(table.fields_ + 1));
    while (rows.next()) {
        for (const int source : std::as_const(sourceOf)) {
            const quint32 at = quint32(table.bytes_.size());
            const db::TextRows::Value value = rows.value(source);
            // Numbers are stored unformatted, so rows that are never shown are never formatted.
            if (value.isNumber) {
                table.starts_.push_back(at | RecordTable::kNumber);
                table.bytes_.append(reinterpret_cast<const char*>(&value.number), sizeof value.number);
            } else if (value.utf8.isNull()) {
                table.starts_.push_back(at | RecordTable::kNull);
            } else {
                table.starts_.push_back(at);
                table.bytes_.append(value.utf8.data(), size_t(value.utf8.size()));
            }
        }
        ++table.rows_;
    }
    // The closing offset marks where the last value ends. It carries no flag bits, since it starts
    // no value.
    table.starts_.push_back(quint32(table.bytes_.size()));
    return table;
}

// Formats every cell of every row at once. RecordTable's deferred formatting is only useful when
// callers read just some of the cells.
QList<QStringList> readRecordList(RecordList list, qint64 contractID, const RecordFilter& filter,
                                  db::Database& database)
{
    const RecordTable table = readRecordTable(list, contractID, filter, database);
    QList<QStringList> rows;
    rows.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        cells.reserve(table.columnCount());
        for (int c = 0; c < table.columnCount(); ++c)
            cells << table.text(r, c);
        rows << cells;
    }
    return rows;
}

// Statuses sort by name without regard to case, with ID breaking ties.
LookupList issueStatuses(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return names(database, "IssueStatus", d.asc(d.ci("Name")) + ", ID");
}

// Priorities keep their stored ID order rather than an alphabetical one.
LookupList issuePriorities(db::Database& database) { return names(database, "Issuepriority", "ID"); }

// Categories sort like statuses: by name without regard to case, then by ID.
LookupList issueCategories(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return names(database, "IssueCategory", d.asc(d.ci("Name")) + ", ID");
}

} // namespace data
