#pragma once
// What every record kept under a contract shares: the audit pairs shown under the fields,
// and the write of one row that inserts a new record or updates a loaded one only while no
// other copy of the program has changed it since it was loaded.
#include "db/Record.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace data {

struct AuditTrail {
    QString enteredBy;
    QVariant enteredDate;
    QString editedBy;
    QVariant editedDate;

    // "jsmith - 12/2/2010 3:04:05 PM"; a missing part is empty text.
    QString enteredText() const;
    QString editedText() const;
};

// The four audit columns of the row the query stands on.
AuditTrail readAudit(const QSqlQuery& row);

// Where a record stands in the database: its ID (0 while not saved) and the RowVersion it
// was loaded or last saved with.
struct RecordKey {
    qint64 id = 0;
    int rowVersion = 0;
};

// Inserts the row (with EnteredBy/EnteredDate) when key.id is 0, otherwise updates it if it
// still has key.rowVersion. ContractID, EditedBy and EditedDate are written first, then
// fields. On success key holds the row's ID and new version; otherwise nothing was written
// and key is unchanged.
db::SaveOutcome saveContractRecord(db::Database& database, const QString& table, RecordKey& key,
                                   qint64 contractID, const db::Fields& fields, const QString& userName,
                                   const QDateTime& now);

} // namespace data
