#pragma once
// Lists of bound values in one statement: "?, ?, ?" for an IN list, "(?, ?), (?, ?)" for a
// VALUES list, and long ID lists taken in slices so a statement stays within what it may bind.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// count copies of row ("?" or "(?, ?)") joined with ", ".
inline QString repeatedRows(const QString& row, qsizetype count)
{
    QStringList rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rows << row;
    return rows.join(QStringLiteral(", "));
}

// Runs step(marks, values) for the IDs in slices of at most slice: marks is "?, ?, ..." and
// values the slice's IDs.
template <class Step> void forEachIdSlice(const QList<qint64>& ids, qsizetype slice, Step step)
{
    for (qsizetype from = 0; from < ids.size(); from += slice) {
        const QList<qint64> part = ids.mid(from, slice);
        QVariantList values;
        values.reserve(part.size());
        for (qint64 id : part)
            values << id;
        step(repeatedRows(QStringLiteral("?"), part.size()), values);
    }
}

} // namespace db
