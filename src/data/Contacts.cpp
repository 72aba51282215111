#include "data/Contacts.h"

#include "db/BoundLists.h"
#include "db/Record.h"
#include "db/Values.h"

#include <optional>

namespace data {

namespace {

// Where a category's items come from: the select list, the table with its joins, the order,
// and how one row becomes the item's text. Every list is read for one contract.
struct ItemSource {
    const char* category;
    const char* select;
    const char* from;
    QString (*order)(const db::Dialect&);
    QString (*text)(const QSqlQuery&);
};

QString nameAndDate(const QSqlQuery& q) { return db::toText(q.value(0)) + " - " + db::formatDbDate(q.value(1)); }
QString nameAndID(const QSqlQuery& q) { return db::toText(q.value(0)) + " - " + db::toText(q.value(1)); }
QString lastFirst(const QSqlQuery& q) { return db::toText(q.value(0)) + ", " + db::toText(q.value(1)); }
QString firstColumn(const QSqlQuery& q) { return db::formatDbDate(q.value(0)); }
QString plainText(const QSqlQuery& q) { return db::toText(q.value(0)); }

QString byNameThenDate(const db::Dialect& d, const char* date)
{
    return d.asc(d.ci("DriverName")) + ", " + d.asc(date) + ", ID";
}

const ItemSource kItemSources[] = {
    {"Accident", "DriverName, AccidentDate", "Accident",
     [](const db::Dialect& d) { return byNameThenDate(d, "AccidentDate"); }, nameAndDate},
    {"Driver", "LastName, FirstName", "Driver",
     [](const db::Dialect& d) { return d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", ID"; },
     lastFirst},
    {"Drug & Alcohol Test", "DriverName, TestDate", "DrugAlcoholTest",
     [](const db::Dialect& d) { return byNameThenDate(d, "TestDate"); }, nameAndDate},
    {"Issue", "ItemDesc, ID", "Issues", [](const db::Dialect& d) { return d.asc(d.ci("ItemDesc")) + ", ID"; },
     nameAndID},
    {"Registration Document", "RegistrationDocType.Name, RegistrationDoc.ID",
     "RegistrationDoc LEFT JOIN RegistrationDocType ON RegistrationDoc.TypeID = RegistrationDocType.ID",
     [](const db::Dialect& d) { return d.asc(d.ci("RegistrationDocType.Name")) + ", RegistrationDoc.ID"; },
     nameAndID},
    {"Roadside Inspection", "DriverName, InspectionDate", "RoadsideInspection",
     [](const db::Dialect& d) { return byNameThenDate(d, "InspectionDate"); }, nameAndDate},
    {"Safety Score", "ScoreDate", "SafetyScore", [](const db::Dialect& d) { return d.desc("ScoreDate") + ", ID"; },
     firstColumn},
    {"Vehicle", "Unit", "Vehicle", [](const db::Dialect& d) { return d.asc(d.ci("Unit")) + ", ID"; }, plainText},
};

// A line of the lines query, by column position: reading a column by name looks the name up
// in a record the driver builds afresh on every call.
ContactTaskLine readLine(const QSqlQuery& q)
{
    ContactTaskLine line;
    line.id = db::toId(q.value(0));
    line.taskID = db::toId(q.value(1));
    line.qty = db::toDouble(q.value(2));
    line.category = db::toText(q.value(3));
    line.itemDesc = db::toText(q.value(4));
    line.notes = db::toText(q.value(5));
    line.complete = db::toBit(q.value(6));
    const QVariant price = q.value(7);
    if (!price.isNull())
        line.price = db::toDouble(price);
    line.invoiceID = db::toId(q.value(8));
    line.taskName = db::toText(q.value(9));
    return line;
}

} // namespace

LookupList activeEmployees(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database,
                      db::Sql("SELECT ID, COALESCE(LastName, '') || ', ' || COALESCE(FirstName, '') FROM Employee "
                              "WHERE Inactive = 0 ORDER BY " +
                              d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", ID"));
}

QStringList taskCategories()
{
    QStringList names;
    for (const ItemSource& s : kItemSources)
        names << QString::fromLatin1(s.category);
    return names;
}

QStringList taskItems(const QString& category, qint64 contractID, db::Database& database)
{
    QStringList items;
    for (const ItemSource& s : kItemSources) {
        if (category != QLatin1String(s.category))
            continue;
        const QString table = QString::fromLatin1(s.from).section(' ', 0, 0);
        QSqlQuery q = database.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3.ContractID = ? ORDER BY %4")
                                         .arg(QString::fromLatin1(s.select), QString::fromLatin1(s.from), table,
                                              s.order(database.dialect())),
                                     {contractID});
        while (q.next())
            items << s.text(q);
    }
    return items;
}

QList<ContactTaskLine> loadContactTasks(qint64 contactID, db::Database& database)
{
    const db::Dialect& d = database.dialect();
    QSqlQuery q = database.query(
        "SELECT T.ID, T.TaskID, T.Qty, T.Category, T.ItemDesc, T.Notes, T.Complete, T.Price, T.InvoiceID, "
        "ContactTaskType.Name AS TaskName FROM CustomerContactTask T "
        "LEFT JOIN ContactTaskType ON T.TaskID = ContactTaskType.ID WHERE T.ContactID = ? ORDER BY " +
            d.asc(d.ci("ContactTaskType.Name")) + ", " + d.asc(d.ci("T.Category")) + ", " +
            d.asc(d.ci("T.ItemDesc")) + ", T.ID",
        {contactID});
    QList<ContactTaskLine> lines;
    while (q.next())
        lines.append(readLine(q));
    return lines;
}

namespace {

// Rewrites stored task lines, rows of (ID, ContactID, TaskID, Qty, Category, ItemDesc, Notes,
// Complete, Price); false when one of them is no longer there. SQLite, in the process, runs one
// prepared statement per line fastest; a server is sent a few hundred lines a statement, so a
// contact of many lines costs a few round trips instead of one per line (the casts give
// PostgreSQL the types of the list's columns).
bool updateStoredLines(db::Database& database, const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return true;
    if (database.dialect().isSQLite()) {
        db::Prepared update(database, "UPDATE CustomerContactTask SET ContactID = ?, TaskID = ?, Qty = ?, "
                                      "Category = ?, ItemDesc = ?, Notes = ?, Complete = ?, Price = ?, "
                                      "RowVersion = RowVersion + 1 WHERE ID = ?");
        for (QVariantList values : rows) {
            values.append(values.takeFirst());
            if (update.run(values) == 0)
                return false;
        }
        return true;
    }
    static const QString row = QStringLiteral(
        "(CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS DOUBLE PRECISION), CAST(? AS TEXT), "
        "CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS SMALLINT), CAST(? AS DOUBLE PRECISION))");
    constexpr int kValuesPerRow = 9;
    const int chunk = 5000 / kValuesPerRow;
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
        const int count = int(std::min<qsizetype>(chunk, rows.size() - from));
        QVariantList values;
        values.reserve(count * kValuesPerRow);
        for (qsizetype i = from; i < from + count; ++i)
            values << rows[i];
        const int changed = database.exec(
            "UPDATE CustomerContactTask SET ContactID = v.column2, TaskID = v.column3, Qty = v.column4, "
            "Category = v.column5, ItemDesc = v.column6, Notes = v.column7, Complete = v.column8, "
            "Price = v.column9, RowVersion = RowVersion + 1 FROM (VALUES " + db::repeatedRows(row, count) +
                ") AS v WHERE CustomerContactTask.ID = v.column1",
            values);
        if (changed != count)
            return false;
    }
    return true;
}

} // namespace

ContactSaveResult saveContact(ContractRecord& contact, const QList<ContactTaskLine>& lines,
                              const QList<qint64>& removedLineIDs, const QString& userName, const QDateTime& now,
                              db::Database& database)
{
    // Declared before the transaction so that a failed change is rolled back before the
    // statements are released (PostgreSQL refuses to release them inside an aborted one).
    // InvoiceID is billing's: no statement here writes it.
    db::Prepared insert(database, "INSERT INTO CustomerContactTask (ContactID, TaskID, Qty, Category, ItemDesc, Notes, "
                              "Complete, Price) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID");
    db::Prepared remove(database, "DELETE FROM CustomerContactTask WHERE ID = ? AND ContactID = ? AND InvoiceID IS NULL");
    ContactSaveResult result;
    ContractRecord written = contact;
    db::Transaction transaction(database);
    result.outcome = writeRecord(kContactTable, written, userName, now, database);
    if (result.outcome != db::SaveOutcome::Saved)
        return result;
    const qint64 contactID = written.id;
    // A save that changes only a task line changes the contact.
    std::optional<db::RowsWatch> linesWatch;
    if (contact.id > 0)
        linesWatch.emplace(database,
                           db::Sql{"SELECT ID, TaskID, Qty, Category, ItemDesc, Notes, Complete, Price FROM "
                                   "CustomerContactTask WHERE ContactID = ? ORDER BY ID",
                                   {contactID}});

    // New lines are inserted one by one (their IDs come back); the lines already stored are
    // rewritten after them, together.
    QList<QVariantList> stored;
    for (const ContactTaskLine& line : lines) {
        QVariantList values = {contactID,     db::idOrNull(line.taskID), line.qty,
                               line.category, line.itemDesc,            line.notes,
                               line.complete ? 1 : 0, line.price ? QVariant(*line.price) : QVariant()};
        if (line.id == 0) {
            result.lineIDs.append(insert.insert(values));
            continue;
        }
        values.prepend(line.id);
        stored.append(values);
        result.lineIDs.append(line.id);
    }
    if (!updateStoredLines(database, stored)) {
        // A line was removed by another copy since the contact was shown.
        result.outcome = db::SaveOutcome::ChangedElsewhere;
        result.lineIDs.clear();
        return result;
    }

    // A line billed since the contact was shown is kept: the invoice refers to it.
    for (qint64 id : removedLineIDs) {
        if (remove.run({id, contactID}) > 0)
            continue;
        if (database.scalar("SELECT 1 FROM CustomerContactTask WHERE ID = ? AND InvoiceID IS NOT NULL", {id}).isValid())
            result.billedKept.append(id);
    }
    if (linesWatch && written.version == contact.version && linesWatch->changed()) {
        db::raiseVersion(database, kContactTable, contactID);
        ++written.version;
    }
    transaction.commit();
    contact = written;
    return result;
}

} // namespace data
