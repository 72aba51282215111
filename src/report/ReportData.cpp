#include "report/Report.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ferrow::report {

namespace {

// The column of query that carries the nth field of that name, or -1.
int columnOf(const QSqlRecord& record, const QString& name, int occurrence)
{
    int seen = 0;
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (seen++ == occurrence)
            return i;
    }
    return -1;
}

} // namespace

ReportData ReportData::bind(QSqlQuery& query, const QList<Field>& fields)
{
    const QSqlRecord record = query.record();
    QVector<int> columns;
    columns.reserve(fields.size());
    QHash<QString, int> occurrences;
    for (const Field& f : fields) {
        const int nth = occurrences[f.name.toLower()]++;
        const int c = columnOf(record, f.name, nth);
        if (c < 0)
            throw ReportError(QStringLiteral("The report's data has no column named %1.").arg(f.name));
        columns << c;
    }

    ReportData data;
    data.fields = fields;
    while (query.next()) {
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
