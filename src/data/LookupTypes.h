#pragma once
// The seven lookup-type tables (client types, vehicle types, ...): the kinds that other
// records point to by ID. A kind in use by any record cannot be deleted.
#include "data/Lookup.h"
#include "data/RecordKind.h"
#include "db/Database.h"
#include "db/Record.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace data {

struct LookupTable {
    const char* table;        // the lookup table
    const char* inUseTable;   // the records that point to a row of it ...
    const char* inUseColumn;  // ... through this column
    bool taskFields;          // BillableAmount and QBItemName (contact task types)
    RecordKind kind;          // what a save or delete announces
};

namespace tables {
inline constexpr LookupTable CustomerType{"CustomerType", "Customer", "TypeID", false, RecordKind::CustomerType};
inline constexpr LookupTable CustomerContactType{"CustomerContactType", "CustomerContact", "ContactTypeID", false,
                                                 RecordKind::ContactType};
inline constexpr LookupTable ContactTaskType{"ContactTaskType", "CustomerContactTask", "TaskID", true,
                                             RecordKind::ContactTaskType};
inline constexpr LookupTable DrugAlcoholTestType{"DrugAlcoholTestType", "DrugAlcoholTest", "TestTypeID", false,
                                                 RecordKind::DrugTestType};
inline constexpr LookupTable RegistrationDocType{"RegistrationDocType", "RegistrationDoc", "TypeID", false,
                                                 RecordKind::RegDocType};
inline constexpr LookupTable VehicleType{"VehicleType", "Vehicle", "TypeID", false, RecordKind::VehicleType};
inline constexpr LookupTable EmployeeTimeType{"EmployeeTimeType", "EmployeeTime", "TypeID", false,
                                              RecordKind::TimeType};
} // namespace tables

struct LookupTypeRecord {
    qint64 id = 0;   // 0: a new kind
    QString name, description;
    double billableAmount = 0;   // contact task types only
    QString qbItemName;          // contact task types only
    QString enteredBy, editedBy;           // as loaded; empty for NULL
    QDateTime enteredDate, editedDate;     // as loaded; invalid for NULL
    int rowVersion = -1;                   // as loaded

    bool operator==(const LookupTypeRecord&) const = default;
};

// The kinds of the table by name (case ignored), then ID.
LookupList lookupTypeList(const LookupTable& table, db::Database& database = db::current());

// The kind of that ID, or nothing when there is no such row.
std::optional<LookupTypeRecord> loadLookupType(const LookupTable& table, qint64 id,
                                               db::Database& database = db::current());

// Inserts a new kind (id 0) stamped entered and edited by user at now, or updates the row as
// it was loaded, stamped edited. Writes nothing when another copy changed or deleted the row.
db::SaveOutcome saveLookupType(const LookupTable& table, const LookupTypeRecord& record, const QString& user,
                               const QDateTime& now, db::Database& database = db::current());

enum class LookupDeleteOutcome { Deleted, InUse, AlreadyGone };

// Deletes the kind unless a record uses it. The check and the delete are one change: no
// record can take the kind between them, not even one another copy has written but not yet
// committed.
LookupDeleteOutcome deleteLookupType(const LookupTable& table, qint64 id, db::Database& database = db::current());

} // namespace data
