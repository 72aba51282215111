/*
 * Writes one contract record's row and formats the audit pairs shown beneath its fields. The save
 * inserts the row when the key has no ID yet. Otherwise it updates the row only if it still has
 * the loaded RowVersion. The key moves forward only after a write succeeds.
 */
#include "data/ContractRecord.h"

#include "db/Values.h"

namespace data {

namespace {
QString auditText(const QString& by, const QVariant& when)
{
    return by + " - " + db::formatDbDate(when);
}
} // namespace

QString AuditTrail::enteredText() const { return auditText(enteredBy, enteredDate); }
QString AuditTrail::editedText() const { return auditText(editedBy, editedDate); }

AuditTrail readAudit(const QSqlQuery& row)
{
    return {db::toText(row.value("EnteredBy")), row.value("EnteredDate"), db::toText(row.value("EditedBy")),
            row.value("EditedDate")};
}

db::SaveOutcome saveContractRecord(db::Database& database, const QString& table, RecordKey& key,
                                   qint64 contractID, const db::Fields& fields, const QString& userName,
                                   const QDateTime& now)
{
    db::Fields all = {{"ContractID", db::idOrNull(contractID)}, {"EditedBy", userName}, {"EditedDate", now}};
    all += fields;
    // An ID of 0 means the record was never saved. Prepending puts EnteredBy and EnteredDate ahead
    // of ContractID in the insert, and the new row starts counting at version 0.
    if (key.id == 0) {
        all.prepend({"EnteredDate", now});
        all.prepend({"EnteredBy", userName});
        key.id = db::insertRecord(database, table, all);
        key.rowVersion = 0;
        return db::SaveOutcome::Saved;
    }
    const db::SaveOutcome outcome = db::updateRecord(database, table, key.id, key.rowVersion, all);
    if (outcome == db::SaveOutcome::Saved)
        ++key.rowVersion;
    return outcome;
}

} // namespace data
