/*
 * Loads, saves and deletes EmployeeTime rows, and builds the lists and the combined worked-time
 * query that the time windows use. A save writes the entry in one transaction, either as an insert
 * or as an update under a version check. It returns the entry's current version so the same entry
 * can be saved again. timeRowsQuery joins time entries and customer contacts with UNION ALL and
 * builds different SQL for SQLite and PostgreSQL. It returns the SQL together with a parameter
 * list whose order follows its placeholders.
 */
#include "data/EmployeeTime.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

namespace {

const QString kTable = QStringLiteral("EmployeeTime");

// The list name is built as last name, a comma and a space, then first name.
QString listName(const QVariant& last, const QVariant& first) { return db::toText(last) + ", " + db::toText(first); }

// The column positions follow kChoiceColumns: ID, LastName, FirstName, Username, Inactive.
EmployeeChoice readChoice(const QSqlQuery& q)
{
    EmployeeChoice c;
    c.id = db::toId(q.value(0));
    c.name = listName(q.value(1), q.value(2));
    c.username = db::toText(q.value(3));
    c.inactive = db::toBit(q.value(4));
    return c;
}

// The trailing space lets a WHERE clause be appended directly.
const char* const kChoiceColumns = "SELECT ID, LastName, FirstName, Username, Inactive FROM Employee ";

// Minutes as a clock's minute marks count them: the seconds of both ends are dropped first.
QString wholeMinutesBetween(const db::Dialect& d, const QString& from, const QString& to)
{
    // strftime('%s') gives whole epoch seconds, and integer division by 60 drops each end to its
    // minute mark before the subtraction. For example, 10:00:10 to 10:00:59 gives 0.
    if (d.isSQLite())
        return "(CAST(strftime('%s', " + to + ") AS INTEGER) / 60 - CAST(strftime('%s', " + from +
               ") AS INTEGER) / 60)";
    // EXTRACT(EPOCH) can carry fractions of a second; floor after dividing by 60 drops to the same
    // minute marks as the SQLite form.
    return "(floor(EXTRACT(EPOCH FROM " + to + ") / 60) - floor(EXTRACT(EPOCH FROM " + from + ") / 60))";
}

} // namespace

// --- time entries -----------------------------------------------------------------------------

std::optional<TimeEntry> loadTimeEntry(qint64 id, db::Database& database)
{
    // The values below are read by position and must follow this column order.
    QSqlQuery q = database.query("SELECT ID, EmployeeID, TranDate, Hours, TypeID, Description, EnteredBy, "
                                 "EnteredDate, EditedBy, EditedDate, RowVersion FROM EmployeeTime WHERE ID = ?",
                                 {id});
    if (!q.next())
        return std::nullopt;
    TimeEntry e;
    e.id = db::toId(q.value(0));
    e.employeeId = db::toId(q.value(1));
    e.tranDate = db::toDate(q.value(2));
    e.hours = db::toDouble(q.value(3));
    e.typeId = db::toId(q.value(4));
    e.description = db::toText(q.value(5));
    e.enteredBy = db::toText(q.value(6));
    e.enteredDate = db::toDateTime(q.value(7));
    e.editedBy = db::toText(q.value(8));
    e.editedDate = db::toDateTime(q.value(9));
    // This version is what saveTimeEntry must still find for the update to succeed.
    e.rowVersion = q.value(10).toInt();
    return e;
}

TimeEntrySaveResult saveTimeEntry(const TimeEntry& entry, const QString& user, const QDateTime& now,
                                  db::Database& database)
{
    // EditedBy and EditedDate are among the common fields, so a new entry is marked edited as well
    // as entered.
    const db::Fields fields = {{"EditedBy", user},
                               {"EditedDate", now},
                               {"EmployeeID", db::idOrNull(entry.employeeId)},
                               {"TranDate", entry.tranDate},
                               {"Hours", entry.hours},
                               {"TypeID", db::idOrNull(entry.typeId)},
                               {"Description", entry.description}};
    TimeEntrySaveResult result;
    db::Transaction tx(database);
    if (entry.id > 0) {
        result.id = entry.id;
        // result.rowVersion is preset to the loaded version, and updateRecord is given its address
        // for the version after the save.
        result.rowVersion = entry.rowVersion;
        result.outcome = db::updateRecord(database, kTable, entry.id, entry.rowVersion, fields, &result.rowVersion);
    } else {
        db::Fields all = {{"EnteredBy", user}, {"EnteredDate", now}};
        all << fields;
        result.id = db::insertRecord(database, kTable, all);
        // The version is read back after the insert so the caller can save the same entry again
        // without loading it.
        result.rowVersion = db::recordVersion(database, kTable, result.id);
    }
    // Only a saved entry is announced; an entry changed or gone elsewhere is not.
    if (result.outcome == db::SaveOutcome::Saved)
        announceSaved(tx, RecordKind::TimeEntry, 0, {result.id});
    tx.commit();
    return result;
}

bool deleteTimeEntry(qint64 id, db::Database& database)
{
    const bool deleted = db::deleteRecord(database, kTable, id);
    // Gone either way: a list that still shows it (another user deleted it first) drops it.
    announceDeleted(database, RecordKind::TimeEntry, 0, {id});
    return deleted;
}

// --- lists --------------------------------------------------------------------------------------

LookupList timeTypes(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // Names that sort equal keep the order of their IDs.
    return readLookup(database, db::Sql("SELECT ID, Name FROM EmployeeTimeType ORDER BY " + d.asc(d.ci("Name")) + ", ID"));
}

QList<EmployeeChoice> activeEmployeeChoices(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // Inactive employees are left out here; employeeChoice still finds them by ID.
    QSqlQuery q = database.query(QString(kChoiceColumns) + "WHERE Inactive = 0 ORDER BY " + d.asc(d.ci("LastName")) +
                                 ", " + d.asc(d.ci("FirstName")) + ", ID");
    QList<EmployeeChoice> out;
    while (q.next())
        out << readChoice(q);
    return out;
}

std::optional<EmployeeChoice> employeeChoice(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query(QString(kChoiceColumns) + "WHERE ID = ?", {id});
    if (!q.next())
        return std::nullopt;
    return readChoice(q);
}

// Each match overwrites found, so the last match wins. An empty user name never matches and gives
// -1.
int choiceOfUser(const QList<EmployeeChoice>& choices, const QString& username)
{
    int found = -1;
    for (int i = 0; i < choices.size(); ++i)
        if (!username.isEmpty() && choices[i].username == username)
            found = i;
    return found;
}

// --- worked time --------------------------------------------------------------------------------

db::Sql timeRowsQuery(const TimeFilter& f, TimeOrder order, const db::Dialect& d)
{
    // Whole days, half open: from midnight of the first day to midnight after the last.
    const QDate dayAfter = f.lastDay.addDays(1);
    // The parameters must be appended in the order their placeholders appear in the SQL, across
    // both branches.
    QVariantList params;

    // A time entry's day is the moment of its midnight, so that it sorts with the contacts of
    // that day the same way on both databases.
    const QString entryMoment = d.isSQLite() ? "datetime(ET.TranDate)" : "CAST(ET.TranDate AS timestamp)";
    QString sql = "SELECT 'Time' AS TranType, ET.ID AS TranID, " + entryMoment +
                  " AS TranDate, ET.Hours AS Hours, E.LastName || ', ' || E.FirstName AS EmployeeName, "
                  "ETT.Name AS TypeContract, ET.Description AS Description, ET.EnteredBy AS EnteredBy, "
                  "ET.EnteredDate AS EnteredDate, ET.EditedBy AS EditedBy, ET.EditedDate AS EditedDate, "
                  "0 AS TravelTime "
                  "FROM EmployeeTime ET LEFT JOIN Employee E ON ET.EmployeeID = E.ID "
                  "LEFT JOIN EmployeeTimeType ETT ON ET.TypeID = ETT.ID "
                  "WHERE ET.TranDate >= ? AND ET.TranDate < ?";
    // Entries compare with the day values themselves. For a range of one day D, this keeps
    // TranDate from D up to, but not including, the day after D.
    params << f.firstDay << dayAfter;
    // Any non-zero ID filters, so an ID that belongs to nobody gives no rows.
    if (f.employeeId != 0) {
        sql += " AND ET.EmployeeID = ?";
        params << f.employeeId;
    }
    if (f.typeId > 0) {
        sql += " AND ET.TypeID = ?";
        params << f.typeId;
    }
    if (f.contractId > 0)
        sql += " AND 1 = 0";

    // Dividing by 60.0 keeps fractions, so 90 whole minutes give 1.5 hours. PostgreSQL casts the
    // result to double precision.
    const QString hours = d.isSQLite()
                              ? wholeMinutesBetween(d, "CC.StartTime", "CC.EndTime") + " / 60.0"
                              : "CAST(" + wholeMinutesBetween(d, "CC.StartTime", "CC.EndTime") +
                                    " / 60.0 AS double precision)";
    // UNION ALL pairs columns by position, so this branch lists the same 12 columns in the same
    // order as the first.
    sql += " UNION ALL SELECT 'Contract' AS TranType, CC.ID AS TranID, CC.StartTime AS TranDate, " + hours +
           " AS Hours, E.LastName || ', ' || E.FirstName AS EmployeeName, C.Name || ' - ' || " +
           d.toText("CC.ContractID") +
           " AS TypeContract, CC.ShortDescription AS Description, CC.EnteredBy AS EnteredBy, "
           "CC.EnteredDate AS EnteredDate, CC.EditedBy AS EditedBy, CC.EditedDate AS EditedDate, "
           "CC.TravelTime AS TravelTime "
           "FROM CustomerContact CC LEFT JOIN Employee E ON CC.EmployeeID = E.ID "
           "LEFT JOIN ServiceContract SC ON CC.ContractID = SC.ID LEFT JOIN Customer C ON SC.CustomerID = C.ID "
           "WHERE CC.StartTime >= ? AND CC.StartTime < ?";
    // Contacts compare by start moment, so their bounds are the midnights of the first day and of
    // the day after the last.
    params << QDateTime(f.firstDay, QTime(0, 0)) << QDateTime(dayAfter, QTime(0, 0));
    if (f.employeeId != 0) {
        sql += " AND CC.EmployeeID = ?";
        params << f.employeeId;
    }
    if (f.contractId > 0) {
        sql += " AND CC.ContractID = ?";
        params << f.contractId;
    }
    if (f.typeId > 0)
        sql += " AND 1 = 0";

    // The dates leave PostgreSQL as ISO text, as SQLite keeps them: the program reads that text
    // by hand, far faster than the driver turns each value into a date with the local time
    // zone. The rows are still ordered by the dates themselves.
    QString select = "*";
    if (d.isPostgres()) {
        // Each date keeps its own column name as the alias, so callers read the same names on both
        // databases.
        auto iso = [](const char* column) {
            return QStringLiteral("to_char(T.%1, 'YYYY-MM-DD HH24:MI:SS') AS %1").arg(QLatin1String(column));
        };
        select = "T.TranType, T.TranID, " + iso("TranDate") + ", T.Hours, T.EmployeeName, T.TypeContract, "
                 "T.Description, T.EnteredBy, " + iso("EnteredDate") + ", T.EditedBy, " + iso("EditedDate") +
                 ", T.TravelTime";
    }
    const QString employee = d.asc(d.ci("T.EmployeeName"));
    // The union is wrapped as T so the ORDER BY applies to the rows of both branches together.
    // TranType and TranID decide ties within the same moment and employee.
    sql = "SELECT " + select + " FROM (" + sql +
          (order == TimeOrder::ByDate ? ") T ORDER BY T.TranDate, " + employee + ", T.TranType, T.TranID"
                                      : ") T ORDER BY " + employee + ", T.TranDate, T.TranType, T.TranID");
    return {sql, params};
}

} // namespace data
