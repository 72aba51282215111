#pragma once
// The twelve lists of records kept under a service contract (vehicles, drivers, ... invoices),
// as the contract workspace shows them: which rows, in which order, and the text of each cell.
//
// Each list is one query built here from the contract's ID and a typed filter. Its row set --
// the FROM with its joins, the WHERE with its bound values, and the ORDER BY, which always ends
// on the record's ID so that rows which tie come back in one order -- is kept apart from the
// select list, so a contract report can select columns of its own over exactly the rows the
// workspace lists, in the same order:
//
//     const data::RowSet rows = data::recordRows(data::RecordList::Vehicles, contractID, {}, db.dialect());
//     QSqlQuery q = db.query(rows.select("Vehicle.ID, Vehicle.Unit, VehicleType.Name"));
//
// The tables a row set names (qualify columns by them):
//   Issues          Issues
//   Vehicles        Vehicle LEFT JOIN VehicleType
//   Drivers         Driver
//   Accidents       Accident
//   Inspections     RoadsideInspection
//   DrugTests       DrugAlcoholTest LEFT JOIN DrugAlcoholTestType
//   RegDocs         RegistrationDoc LEFT JOIN RegistrationDocType
//   SafetyScores    SafetyScore
//   Contacts        CustomerContact LEFT JOIN CustomerContactType LEFT JOIN Employee
//   Notes           ContractNote
//   OnsiteReports   OnsiteContract
//   Invoices        Invoice
#include "data/Lookup.h"
#include "data/RecordKind.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace data {

enum class RecordList {
    Issues, Vehicles, Drivers, Accidents, Inspections, DrugTests, RegDocs, SafetyScores, Contacts, Notes,
    OnsiteReports, Invoices
};

inline constexpr RecordList kRecordLists[] = {
    RecordList::Issues,   RecordList::Vehicles, RecordList::Drivers,       RecordList::Accidents,
    RecordList::Inspections, RecordList::DrugTests, RecordList::RegDocs,    RecordList::SafetyScores,
    RecordList::Contacts, RecordList::Notes,    RecordList::OnsiteReports, RecordList::Invoices};

// The table a list's records are kept in ("Vehicle", "RoadsideInspection", ...).
QString recordTable(RecordList list);
// The kind of record a list holds; the list of a kind (none for a kind kept under no contract).
RecordKind recordKind(RecordList list);
std::optional<RecordList> recordList(RecordKind kind);
// The list whose records are kept in that table (case aside); none for another table.
std::optional<RecordList> listOfTable(const QString& table);

// Both days included.
struct DateRange {
    QDate from, to;
};

// What narrows the lists. A default filter narrows nothing.
struct RecordFilter {
    // Issues: the stored status, priority and category must equal the given name (case aside).
    std::optional<QString> issueStatus, issuePriority, issueCategory;
    // Issues: the issue's date / due date must fall in the range.
    std::optional<DateRange> issueDate, dueDate;
    bool activeDriversOnly = false;   // drivers not terminated
    bool cdlOnly = false;             // drivers holding a CDL
    bool recordableOnly = false;      // recordable accidents
};

// The rows of a list, in its order, without the select list.
struct RowSet {
    QString from;          // "FROM ... WHERE ...", bound values marked '?'
    QVariantList params;   // the values of `from`, in order
    QString orderBy;       // the ORDER BY terms, the last one the record's ID ("..., Vehicle.ID")
    // SELECT `columns` over these rows, in this order.
    db::Sql select(const QString& columns) const;
};

RowSet recordRows(RecordList list, qint64 contractID, const RecordFilter& filter, const db::Dialect& dialect);

// The query the workspace lists a contract's records with: the list's own select list over
// recordRows.
db::Sql recordListQuery(RecordList list, qint64 contractID, const RecordFilter& filter, const db::Dialect& dialect);

// --- the lists as shown ----------------------------------------------------------------------

// How a cell's text is made from the row's columns.
enum class CellKind {
    Text,        // the column's text, NULL as empty
    Date,        // a date, or a date and time, as the program shows dates; NULL as empty
    Bit,         // "True" / "False", NULL as empty
    DateIfFlag,  // fields[1] as a date, only while the yes/no column fields[0] is set
    Joined,      // the fields' texts with seps between them, every separator always written
    Audit        // fields[0], " - ", fields[1] as a date (who entered or last saved the record)
};

// What the cells of a column hold, for the window that shows them.
enum class ColumnType { Text, Date, Boolean, Money };

struct ListColumn {
    QString caption;
    CellKind kind;
    QStringList fields;
    QStringList seps;
    ColumnType type = ColumnType::Text;
};

// A list's columns in order; column 0 is the record's ID.
const QList<ListColumn>& listColumns(RecordList list);
// The column of a list shown under that caption ("Priority", "Unit", ...); -1 when none is.
int listColumn(RecordList list, const QString& caption);

// A list as read: the values its columns are made of, kept as the database gave them, each
// cell's text made only when it is asked for. A grid of tens of thousands of rows then costs
// little more than reading them, and formats only the cells it shows.
class RecordTable {
public:
    RecordTable() = default;
    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    // The cell as listColumns(list) shows it ("12/1/2010", "True", "Smith, John  ", ...).
    QString text(int row, int col) const;
    // The ID of the record a row shows (column 0); 0 when the row is out of range.
    qint64 id(int row) const;

private:
    friend RecordTable readRecordTable(RecordList, qint64, const RecordFilter&, db::Database&);
    struct Column {
        CellKind kind;
        QList<int> fields;   // indexes into a row's values
        QStringList seps;
    };
    // A value's text; a number kept as one is written into scratch first.
    QByteArrayView value(int row, int field, QByteArray& scratch) const;
    bool isNull(int row, int field) const;
    QList<Column> columns_;
    int fields_ = 0;       // values per row
    int rows_ = 0;
    std::string bytes_;    // every value's UTF-8 text, one after the other
    // Where each value starts in bytes_ (row-major, one more at the end); kNull marks NULL,
    // kNumber a floating-point number kept as its 8 bytes until it is shown.
    std::vector<quint32> starts_;
    static constexpr quint32 kNull = 0x80000000u;
    static constexpr quint32 kNumber = 0x40000000u;
    static constexpr quint32 kOffset = ~(kNull | kNumber);
};

RecordTable readRecordTable(RecordList list, qint64 contractID, const RecordFilter& filter,
                            db::Database& database = db::current());

// Every row of the list as the cell texts of listColumns(list), in the list's order.
QList<QStringList> readRecordList(RecordList list, qint64 contractID, const RecordFilter& filter,
                                  db::Database& database = db::current());

// --- the issue filters' lists -------------------------------------------------------------------

// Issue statuses and categories by name, priorities in their own order.
LookupList issueStatuses(db::Database& database = db::current());
LookupList issuePriorities(db::Database& database = db::current());
LookupList issueCategories(db::Database& database = db::current());

} // namespace data
