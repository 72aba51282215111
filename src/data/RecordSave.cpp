/*
 * Writes a record and the rows that belong to it as one transaction. saveRecord stamps the audit
 * columns and then either inserts the row or runs the version-checked update. replaceChildRows is
 * the kind of body writeChildren can use: it swaps a parent's child rows and reports whether they
 * differ.
 */
#include "data/RecordSave.h"

namespace data {

SaveResult saveRecord(db::Database& database, const QString& table, qint64 id, int loadedVersion,
                      db::Fields fields, const QString& userName, const QDateTime& now,
                      const std::function<bool(qint64 id)>& writeChildren)
{
    fields.prepend({"EditedBy", userName});
    fields.prepend({"EditedDate", now});
    SaveResult result{db::SaveOutcome::Saved, id};
    db::Transaction transaction(database);
    if (id > 0) {
        // writeChildren runs inside updateRecord, so its answer can count toward the version rise.
        // On a stale or deleted row this returns before the commit.
        result.outcome = db::updateRecord(database, table, id, loadedVersion, fields, nullptr,
                                          [&] { return writeChildren(id); });
        if (result.outcome != db::SaveOutcome::Saved)
            return result;
    } else {
        fields.prepend({"EnteredBy", userName});
        fields.prepend({"EnteredDate", now});
        result.id = db::insertRecord(database, table, fields);
        // The answer is not needed here, because the row is new anyway.
        writeChildren(result.id);
    }
    transaction.commit();
    return result;
}

bool replaceChildRows(db::Database& database, const QString& table, const QString& parentColumn, qint64 parentID,
                      const QStringList& columns, const QList<QVariantList>& rows)
{
    // Snapshots the current child rows, sorted by every column, so changed() can compare before
    // and after whatever order the rows are inserted in.
    const db::RowsWatch watch(database, {QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ? ORDER BY %2")
                                             .arg(table, columns.join(", "), parentColumn),
                                         {parentID}});
    database.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, parentColumn), {parentID});
    if (!rows.isEmpty()) {
        QList<QVariantList> values;
        values.reserve(rows.size());
        for (const QVariantList& row : rows)
            values.append(QVariantList{parentID} + row);
        // One placeholder per column plus one for parentColumn. For example, columns {Price, Qty}
        // give "?, ?, ?".
        const QString marks = QStringList(QList<QString>(columns.size() + 1, "?")).join(", ");
        database.execBatch(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                               .arg(table, parentColumn, columns.join(", "), marks),
                           values);
    }
    return watch.changed();
}

} // namespace data
