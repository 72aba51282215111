#pragma once
// Saving one record together with the rows that belong to it (a client's prices, a contract's
// specialists) as one change, with the optimistic check on the record's row.
#include "db/Database.h"
#include "db/Record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace data {

// What a save did, and the row's ID (the new one after an insert).
struct SaveResult {
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    qint64 id = 0;
};

// Writes the record's row -- a new row when id is 0, stamped as entered by userName at now;
// otherwise only while the row still has loadedVersion -- stamped as edited by userName at now,
// then lets writeChildren(id) write the rows that belong to it, all in one transaction. When
// another copy changed or deleted the row since it was loaded nothing is written and the
// outcome says which. writeChildren says whether it changed anything: the row's version rises
// only when the row or its children changed.
SaveResult saveRecord(db::Database& database, const QString& table, qint64 id, int loadedVersion,
                      db::Fields fields, const QString& userName, const QDateTime& now,
                      const std::function<bool(qint64 id)>& writeChildren);

// Replaces every row of `table` whose parentColumn is parentID by one row per entry of rows
// (the values of `columns`, in order). Table and column names come from the program.
// True when the rows stored now differ from those before.
bool replaceChildRows(db::Database& database, const QString& table, const QString& parentColumn, qint64 parentID,
                      const QStringList& columns, const QList<QVariantList>& rows);

} // namespace data
