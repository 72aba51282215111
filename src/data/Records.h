#pragma once
// One record kept under a service contract (a vehicle, a driver, an accident, a note, ...), read
// and written a row at a time. Every such table has the same key, contract and audit columns;
// the rest are the record's data columns, carried by name. Values are converted by the column's
// type in the schema, so callers see the same C++ types on SQLite and PostgreSQL:
//   text, memo   QString (NULL reads as empty text)
//   date         QDate   (NULL reads as an invalid QDate, and an invalid QDate writes NULL)
//   bit          bool    (NULL reads as false)
//   integer      qint64, or a null QVariant for NULL (a number written to an integer column is
//                rounded to the nearest whole number)
//   double       double, or a null QVariant for NULL
#include "db/Database.h"
#include "db/Record.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace data {

struct ContractRecord {
    qint64 id = 0;              // 0 until the row is stored
    qint64 contractID = 0;
    int version = -1;           // the RowVersion read or last written
    QString enteredBy;
    QDateTime enteredDate;
    QString editedBy;
    QDateTime editedDate;
    QVariantMap values;         // data columns by their schema names
};

// The row of that ID, or nothing when there is none. One query.
std::optional<ContractRecord> readRecord(const QString& table, qint64 id, db::Database& database = db::current());

// Stores the record: a record without an ID is inserted (EnteredBy/EnteredDate set once), one
// with an ID updated only while the row still has the version read (EditedBy/EditedDate on
// every save). Only the data columns present in values are written. On success the record
// carries its ID, version and audit values; otherwise nothing was written and the record is
// unchanged. Throws db::DbError when the record has no contract.
db::SaveOutcome writeRecord(const QString& table, ContractRecord& record, const QString& user,
                            const QDateTime& now, db::Database& database = db::current());

// A data column's value as the database binds it (the conversions above, in reverse).
QVariant bindableValue(const QString& table, const QString& column, const QVariant& value);

} // namespace data
