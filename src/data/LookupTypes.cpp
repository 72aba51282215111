/*
 * Reads, lists, saves and deletes the rows of any one lookup-type table, so a single set of
 * functions serves every kind. The LookupTable passed in supplies the table and column names,
 * which are placed into the SQL text; IDs and values go as bound parameters. A save or delete
 * announces the changed ID under the table's RecordKind only once the write has happened, and a
 * delete announces through its own transaction.
 */
#include "data/LookupTypes.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

LookupList lookupTypeList(const LookupTable& t, db::Database& database)
{
    // Sorting by the dialect's case-ignoring form of Name, then by ID, keeps kinds whose names
    // differ only in case in a fixed order.
    return readLookup(database, db::Sql(QStringLiteral("SELECT ID, Name FROM %1 ORDER BY %2, ID")
                                            .arg(t.table, database.dialect().ci("Name"))));
}

std::optional<LookupTypeRecord> loadLookupType(const LookupTable& t, qint64 id, db::Database& database)
{
    QString cols = "ID, Name, Description, EnteredBy, EnteredDate, EditedBy, EditedDate, RowVersion";
    // The two billing columns are read only when taskFields is set, which matches the fields
    // saveLookupType writes.
    if (t.taskFields)
        cols += ", BillableAmount, QBItemName";
    QSqlQuery q = database.query(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(cols, t.table), {id});
    if (!q.next())
        return std::nullopt;
    LookupTypeRecord r;
    r.id = db::toId(q.value("ID"));
    r.name = db::toText(q.value("Name"));
    r.description = db::toText(q.value("Description"));
    r.enteredBy = db::toText(q.value("EnteredBy"));
    r.enteredDate = db::toDateTime(q.value("EnteredDate"));
    r.editedBy = db::toText(q.value("EditedBy"));
    r.editedDate = db::toDateTime(q.value("EditedDate"));
    // The version as loaded is what saveLookupType hands to updateRecord, so a later save can tell
    // whether another copy changed the row.
    r.rowVersion = q.value("RowVersion").toInt();
    if (t.taskFields) {
        r.billableAmount = db::toDouble(q.value("BillableAmount"));
        r.qbItemName = db::toText(q.value("QBItemName"));
    }
    return r;
}

db::SaveOutcome saveLookupType(const LookupTable& t, const LookupTypeRecord& r, const QString& user,
                               const QDateTime& now, db::Database& database)
{
    db::Fields fields = {{"EditedDate", now}, {"EditedBy", user}, {"Name", r.name}, {"Description", r.description}};
    if (t.taskFields)
        fields << qMakePair(QString("BillableAmount"), QVariant(r.billableAmount))
               << qMakePair(QString("QBItemName"), QVariant(r.qbItemName));
    // With a nonzero id the row is updated only while its version still matches. On any other
    // outcome nothing is announced and the outcome goes back to the caller.
    if (r.id != 0) {
        const db::SaveOutcome outcome = db::updateRecord(database, t.table, r.id, r.rowVersion, fields);
        if (outcome == db::SaveOutcome::Saved)
            announceSaved(database, t.kind, 0, {r.id});
        return outcome;
    }
    fields.prepend(qMakePair(QString("EnteredBy"), QVariant(user)));
    // Both prepends leave the order EnteredDate, EnteredBy, EditedDate, EditedBy, Name, and so on,
    // so only a new row gets the entered stamps.
    fields.prepend(qMakePair(QString("EnteredDate"), QVariant(now)));
    // The new ID that insertRecord returns is announced, and the insert is always reported as
    // Saved.
    announceSaved(database, t.kind, 0, {db::insertRecord(database, t.table, fields)});
    return db::SaveOutcome::Saved;
}

LookupDeleteOutcome deleteLookupType(const LookupTable& t, qint64 id, db::Database& database)
{
    // The delete itself checks that nothing uses the row. PostgreSQL also needs the using
    // table held against writers until the delete is done (an uncommitted record is invisible
    // to the check); SQLite lets one writer in at a time, and the delete is this
    // transaction's first statement.
    db::Transaction tx(database);
    if (database.dialect().isPostgres())
        database.exec(QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(t.inUseTable));
    // With the use check inside the DELETE, deleted is 0 both when the row is missing and when a
    // record uses it.
    const int deleted =
        database.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ? AND NOT EXISTS (SELECT 1 FROM %2 WHERE %3 = ?)")
                          .arg(t.table, t.inUseTable, t.inUseColumn),
                      {id, id});
    LookupDeleteOutcome outcome = LookupDeleteOutcome::Deleted;
    // The two zero cases are told apart by counting uses in the same transaction: 3 uses gives
    // InUse, 0 gives AlreadyGone.
    if (deleted == 0) {
        const qint64 uses = database
                                .scalar(QStringLiteral("SELECT COUNT(ID) AS UseCount FROM %1 WHERE %2 = ?")
                                            .arg(t.inUseTable, t.inUseColumn),
                                        {id})
                                .toLongLong();
        outcome = uses != 0 ? LookupDeleteOutcome::InUse : LookupDeleteOutcome::AlreadyGone;
    } else {
        announceDeleted(tx, t.kind, 0, {id});
    }
    // The commit runs even when nothing was deleted, which ends the transaction and with it the
    // PostgreSQL table lock.
    tx.commit();
    return outcome;
}

} // namespace data
