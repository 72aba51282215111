#include "db/Record.h"

#include <QStringList>

namespace db {

qint64 insertRecord(Database& database, const QString& table, const Fields& fields)
{
    QStringList cols, marks;
    QVariantList values;
    for (const auto& f : fields) {
        cols << f.first;
        marks << "?";
        values << f.second;
    }
    const QString sql = cols.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING ID").arg(table)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
              .arg(table, cols.join(", "), marks.join(", "));
    return database.insert(sql, values);
}

int recordVersion(Database& database, const QString& table, qint64 id)
{
    const QVariant v = database.scalar(QStringLiteral("SELECT RowVersion FROM %1 WHERE ID = ?").arg(table), {id});
    return v.isValid() ? v.toInt() : -1;
}

SaveOutcome updateRecord(Database& database, const QString& table, qint64 id, int loadedVersion,
                         const Fields& fields)
{
    QStringList sets;
    QVariantList values;
    for (const auto& f : fields) {
        sets << f.first + " = ?";
        values << f.second;
    }
    sets << "RowVersion = RowVersion + 1";
    values << id << loadedVersion;
    const int n = database.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ? AND RowVersion = ?")
                                    .arg(table, sets.join(", ")),
                                values);
    if (n > 0)
        return SaveOutcome::Saved;
    return recordVersion(database, table, id) < 0 ? SaveOutcome::DeletedElsewhere
                                                  : SaveOutcome::ChangedElsewhere;
}

bool deleteRecord(Database& database, const QString& table, qint64 id)
{
    return database.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {id}) > 0;
}

QString saveConflictMessage(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::ChangedElsewhere:
        return "This record was changed by another user since you opened it. Nothing was saved. "
               "Open the record again to see the other change, then make yours.";
    case SaveOutcome::DeletedElsewhere:
        return "This record was deleted by another user since you opened it. Nothing was saved.";
    case SaveOutcome::Saved:
        break;
    }
    return QString();
}

QString saveConflictTitle() { return "Record Not Saved"; }

} // namespace db
