/*
 * Reads and writes contract records of any table, driven by the schema description. readRecord
 * turns a row into a ContractRecord whose values hold every data column, converted by its schema
 * type. writeRecord binds those values back in the table's column order, then inserts the row or
 * runs a version-checked update, and announces the save when the table belongs to a record list.
 * bindableValue converts an editor's value into what the column stores. The frame columns stay in
 * the record's own fields, never in values.
 */
#include "data/Records.h"

#include "data/Changes.h"
#include "data/ContractRecords.h"
#include "db/Schema.h"
#include "db/Values.h"

#include <QSet>

#include <cmath>

namespace data {

namespace {

using db::schema::Type;

// Accepts only tables the schema knows that have an ID column; any other name throws before it
// reaches SQL.
const db::schema::Table& tableOf(const QString& table)
{
    const db::schema::Table* t = db::schema::findTable(table);
    if (!t || !t->hasId())
        throw db::DbError(QStringLiteral("%1 is not a table of records").arg(table));
    return *t;
}

// Matches case-insensitively and returns the schema's entry, so callers go on with its spelling;
// null when the column does not exist.
const db::schema::Column* columnOf(const db::schema::Table& t, const QString& column)
{
    for (const db::schema::Column& c : t.columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The key, the contract and the audit pair are written by writeRecord itself.
bool isFrameColumn(const QString& name)
{
    // Stored lowercase, because the lookup lowercases the name first.
    static const QSet<QString> frame = {"id", "contractid", "enteredby", "entereddate", "editedby", "editeddate",
                                        "rowversion"};
    return frame.contains(name.toLower());
}

// Normalizes a read value to its column type. Integer, ID and double columns keep NULL as an empty
// QVariant, and blobs pass through unchanged.
QVariant readValue(Type type, const QVariant& v)
{
    switch (type) {
    case Type::Text:
    case Type::Memo:
        return db::toText(v);
    case Type::Date:
        return db::toDate(v);
    case Type::DateTime:
        return db::toDateTime(v);
    case Type::Bit:
        return db::toBit(v);
    case Type::Int:
    case Type::BigInt:
    case Type::Id:
        return v.isNull() || !v.isValid() ? QVariant() : QVariant(db::toId(v));
    case Type::Double:
        return v.isNull() || !v.isValid() ? QVariant() : QVariant(db::toDouble(v));
    case Type::Blob:
        break;
    }
    return v;
}

} // namespace

QVariant bindableValue(const QString& table, const QString& column, const QVariant& value)
{
    const db::schema::Column* c = columnOf(tableOf(table), column);
    if (!c)
        throw db::DbError(QStringLiteral("%1 has no column %2").arg(table, column));
    if (value.isNull() || !value.isValid()) {
        // An empty box is stored as empty text; anything else empty is NULL.
        if (c->type == Type::Text || c->type == Type::Memo)
            return QString("");
        return QVariant();
    }
    switch (c->type) {
    case Type::Text:
    case Type::Memo:
        return value.toString();
    case Type::Date: {
        // A QDate is taken as it is, and other values go through db::toDate. An invalid result is
        // stored as NULL.
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate() : db::toDate(value);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Type::Bit:
        return value.toBool() ? 1 : 0;
    case Type::Int:
    case Type::BigInt: {
        // Rounds half away from zero, so 2.5 becomes 3 and -2.5 becomes -3. NaN or infinity
        // becomes 0.
        const double d = value.toDouble();
        return std::isfinite(d) ? QVariant(qint64(std::llround(d))) : QVariant(qint64(0));
    }
    case Type::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : 0.0;
    }
    default:
        return value;
    }
}

std::optional<ContractRecord> readRecord(const QString& table, qint64 id, db::Database& database)
{
    const db::schema::Table& t = tableOf(table);
    // The table name is the program's own, never the user's.
    QSqlQuery q = database.query(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(t.name), {id});
    if (!q.next())
        return std::nullopt;
    ContractRecord r;
    r.id = db::toId(q.value("ID"));
    r.contractID = db::toId(q.value("ContractID"));
    r.version = q.value("RowVersion").toInt();
    r.enteredBy = db::toText(q.value("EnteredBy"));
    r.enteredDate = db::toDateTime(q.value("EnteredDate"));
    r.editedBy = db::toText(q.value("EditedBy"));
    r.editedDate = db::toDateTime(q.value("EditedDate"));
    // Every data column appears in values, NULL or not, under the schema's spelling.
    for (const db::schema::Column& c : t.columns)
        if (!isFrameColumn(c.name))
            r.values.insert(c.name, readValue(c.type, q.value(c.name)));
    return r;
}

db::SaveOutcome writeRecord(const QString& table, ContractRecord& record, const QString& user,
                            const QDateTime& now, db::Database& database)
{
    const db::schema::Table& t = tableOf(table);
    if (record.contractID <= 0)
        throw db::DbError(QStringLiteral("A %1 record must belong to a service contract").arg(t.name));

    // Columns in the table's own order, whatever order the caller filled them in.
    db::Fields fields = {{"ContractID", record.contractID}, {"EditedBy", user}, {"EditedDate", now}};
    for (const db::schema::Column& c : t.columns) {
        if (isFrameColumn(c.name))
            continue;
        // Keys match case-insensitively, so "unitprice" fills UnitPrice.
        for (auto it = record.values.constBegin(); it != record.values.constEnd(); ++it)
            if (it.key().compare(c.name, Qt::CaseInsensitive) == 0)
                fields.append({c.name, bindableValue(t.name, c.name, it.value())});
    }
    // This check runs after the fields are built: a key naming no column, or naming a frame
    // column, throws before any transaction starts.
    for (auto it = record.values.constBegin(); it != record.values.constEnd(); ++it)
        if (!columnOf(t, it.key()) || isFrameColumn(it.key()))
            throw db::DbError(QStringLiteral("%1 has no data column %2").arg(t.name, it.key()));

    // A table that belongs to no record list is still written, only not announced.
    const std::optional<RecordList> list = listOfTable(t.name);
    db::Transaction tx(database);
    if (record.id <= 0) {
        fields.prepend({"EnteredDate", now});
        fields.prepend({"EnteredBy", user});
        const qint64 id = db::insertRecord(database, t.name, fields);
        if (list)
            announceSaved(tx, recordKind(*list), record.contractID, {id});
        tx.commit();
        record.id = id;
        // A new row's version is recorded as 0, which the record's next update checks against.
        record.version = 0;
        record.enteredBy = user;
        record.enteredDate = now;
    } else {
        int version = record.version;
        // updateRecord reports the new version through &version. On a conflict the record keeps
        // its old version and stamps, and nothing is announced.
        const db::SaveOutcome outcome = db::updateRecord(database, t.name, record.id, record.version, fields, &version);
        if (outcome != db::SaveOutcome::Saved)
            return outcome;
        if (list)
            announceSaved(tx, recordKind(*list), record.contractID, {record.id});
        tx.commit();
        record.version = version;
    }
    record.editedBy = user;
    record.editedDate = now;
    return db::SaveOutcome::Saved;
}

} // namespace data
