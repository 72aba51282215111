/*
 * Binds a query's result to a layout's declared fields. columnsOf maps each field to a column
 * index by case-insensitive name, counting repeats so that the nth field of a name takes the nth
 * column of that name. bind uses that map to copy every row into a vector in field order. indexOf
 * runs the same occurrence-counting search over the declared fields, so a name and an occurrence
 * give a value's position within a row.
 */
#include "report/Report.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ferrow::report {

QVector<int> ReportData::columnsOf(const QStringList& columnNames, const QList<Field>& fields)
{
    // The nth field of a name takes the nth column of that name.
    auto columnOf = [&](const QString& name, int occurrence) {
        // seen counts the matching columns met so far: with occurrence 1, the first match is
        // passed over and the second is returned.
        int seen = 0;
        for (int i = 0; i < columnNames.size(); ++i) {
            if (columnNames[i].compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (seen++ == occurrence)
                return i;
        }
        return -1;
    };
    QVector<int> columns;
    columns.reserve(fields.size());
    QHash<QString, int> occurrences;
    for (const Field& f : fields) {
        // Counting by lower-cased name matches the case-insensitive column comparison, so fields
        // "Phone" and "phone" get nth 0 and 1 and take the first and second column of that name.
        const int nth = occurrences[f.name.toLower()]++;
        const int c = columnOf(f.name, nth);
        if (c < 0)
            throw ReportError(QStringLiteral("The report's data has no column named %1.").arg(f.name));
        columns << c;
    }
    return columns;
}

ReportData ReportData::bind(QSqlQuery& query, const QList<Field>& fields)
{
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    // Every column is resolved before any row is read, so a missing field throws before the query
    // is advanced.
    const QVector<int> columns = columnsOf(names, fields);

    ReportData data;
    data.fields = fields;
    while (query.next()) {
        // A row holds exactly one value per declared field, in field order; columns the fields do
        // not name are never copied.
        QVector<QVariant> row(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row[i] = query.value(columns[i]);
        data.rows.append(std::move(row));
    }
    return data;
}

int ReportData::indexOf(const QString& name, int occurrence) const
{
    int seen = 0;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (seen++ == occurrence)
            return i;
    }
    return -1;
}

} // namespace ferrow::report
