#include "db/Record.h"

#include <QSqlQuery>
#include <QSqlRecord>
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

namespace {

// Every row a query reads, each as its values.
QList<QVariantList> readRows(Database& database, const Sql& sql)
{
    QSqlQuery q = database.query(sql);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0, n = q.record().count(); i < n; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

// The edit stamp is written by every save, a change or none.
bool isEditStamp(const QString& column)
{
    return column.compare(QLatin1String("EditedBy"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("EditedDate"), Qt::CaseInsensitive) == 0;
}

} // namespace

SaveOutcome updateRecord(Database& database, const QString& table, qint64 id, int loadedVersion,
                         const Fields& fields, int* version, const std::function<bool()>& writeRest)
{
    QStringList sets, compared;
    QVariantList values;
    for (const auto& f : fields) {
        sets << f.first + " = ?";
        values << f.second;
        if (!isEditStamp(f.first))
            compared << f.first;
    }
    values << id << loadedVersion;
    Transaction transaction(database);
    // Taking the row first (a write that changes nothing) holds off every other writer while
    // the stored values are read, and finds a row another copy changed or deleted.
    if (database.exec(QStringLiteral("UPDATE %1 SET RowVersion = RowVersion WHERE ID = ? AND RowVersion = ?").arg(table),
                      {id, loadedVersion}) == 0) {
        const SaveOutcome outcome = recordVersion(database, table, id) < 0 ? SaveOutcome::DeletedElsewhere
                                                                           : SaveOutcome::ChangedElsewhere;
        transaction.commit();   // nothing was written; the caller's transaction goes on
        return outcome;
    }
    bool changed = false;
    if (!sets.isEmpty()) {
        // The stored values are read back through the same conversions as the written ones, so
        // a value typed as it was compares equal whatever type the caller bound it as.
        const QString columns = compared.isEmpty() ? QStringLiteral("ID") : compared.join(", ");
        const QList<QVariantList> before =
            readRows(database, {QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columns, table), {id}});
        const QList<QVariantList> after =
            readRows(database, {QStringLiteral("UPDATE %1 SET %2 WHERE ID = ? AND RowVersion = ? RETURNING %3")
                                    .arg(table, sets.join(", "), columns),
                                values});
        changed = after != before;
    }
    if (writeRest && writeRest())
        changed = true;
    if (changed)
        raiseVersion(database, table, id);
    transaction.commit();
    if (version)
        *version = loadedVersion + (changed ? 1 : 0);
    return SaveOutcome::Saved;
}

void raiseVersion(Database& database, const QString& table, qint64 id)
{
    database.exec(QStringLiteral("UPDATE %1 SET RowVersion = RowVersion + 1 WHERE ID = ?").arg(table), {id});
}

RowsWatch::RowsWatch(Database& database, Sql query)
    : db_(database), query_(std::move(query)), before_(readRows(db_, query_))
{
}

bool RowsWatch::changed() const { return readRows(db_, query_) != before_; }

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

QString busyRecordMessage()
{
    return "This record is busy: another user or program is using it. Nothing was saved; what you typed is "
           "still here. Try again in a moment.";
}

} // namespace db
