#include "db/Permissions.h"
#include "db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

// The reference rows the program relies on but never writes. Each version's rows are added
// once, when that version first reaches a database: the firm may delete or rename them
// afterwards (a state it never serves, a bill period under its own name), and no upgrade puts
// them back. Every step adds only what is missing, so a database that held tables before it
// had a version row keeps the rows it has.

namespace db::schema {

namespace {



const QStringList kStates = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA", "ID", "IL", "IN", "KS",
    "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS", "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV",
    "NY", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY",
};

// The kinds a calendar item can be; the IDs are the kind numbers of the calendar query.
const QList<QPair<int, QString>> kCalendarItems = {
    {1, "Client Contact"}, {2, "COV Expire"},      {3, "DL Expire"},        {4, "Employee Birthday"},
    {5, "Issue Due"},      {6, "MC Expire"},       {7, "MVR Expire"},       {8, "Passport Expire"},
    {9, "Reg. Doc. Expire"}, {10, "Vehicle Tag Expire"}, {11, "Vehicle PAI Due"},
};

// The contact task type that prices and names every billable drug and alcohol test.
constexpr int kDrugTestTaskTypeId = 4;

// The days the calendar can list client contacts and events on.
const QDate kFirstDay(1990, 1, 1);
const QDate kLastDay(2060, 12, 31);

// After rows were inserted with explicit IDs, PostgreSQL's identity must continue past
// them (SQLite's AUTOINCREMENT follows by itself).
void resetIdentity(Database& database, const QString& table)
{
    if (!database.dialect().isPostgres())
        return;
    database.query(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), "
                                  "(SELECT MAX(ID) FROM %1))").arg(table),
                   {table.toLower()});
}

QSet<QString> existingTexts(Database& database, const QString& table, const QString& column)
{
    QSet<QString> have;
    QSqlQuery q = database.query(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    while (q.next())
        have.insert(q.value(0).toString());
    return have;
}

QSet<qint64> existingIds(Database& database, const QString& table)
{
    QSet<qint64> have;
    QSqlQuery q = database.query(QStringLiteral("SELECT ID FROM %1").arg(table));
    while (q.next())
        have.insert(q.value(0).toLongLong());
    return have;
}

// Adds each row whose first value (in keyColumn) is not present yet, in the given order.
void addMissingByText(Database& database, const QString& table, const QStringList& columns,
                      const QList<QVariantList>& rows)
{
    const QSet<QString> have = existingTexts(database, table, columns.first());
    QList<QVariantList> missing;
    for (const QVariantList& row : rows)
        if (!have.contains(row.first().toString()))
            missing << row;
    if (missing.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << "?";
    database.execBatch(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columns.join(", "), marks.join(", ")),
                       missing);
}

void addMissingNames(Database& database, const QString& table, const QStringList& names,
                     const QString& column = "Name")
{
    QList<QVariantList> rows;
    for (const QString& n : names)
        rows << QVariantList{n};
    addMissingByText(database, table, {column}, rows);
}

// Adds the rows (ID first) whose ID is not present yet: rows whose ID the program relies on.
void addMissingById(Database& database, const QString& table, const QStringList& columns,
                    const QList<QVariantList>& rows)
{
    const QSet<qint64> have = existingIds(database, table);
    QList<QVariantList> missing;
    for (const QVariantList& row : rows)
        if (!have.contains(row.first().toLongLong()))
            missing << row;
    if (missing.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < columns.size() + 1; ++i)
        marks << "?";
    database.execBatch(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (%3)")
                           .arg(table, columns.join(", "), marks.join(", ")),
                       missing);
    resetIdentity(database, table);
}

void seedDateRange(Database& database)
{
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    const qint64 have = database.scalar("SELECT COUNT(*) FROM DateRange WHERE DateField >= ? AND DateField <= ?",
                                        {kFirstDay, kLastDay}).toLongLong();
    if (have >= days)
        return;
    QSet<QDate> present;
    if (have > 0) {
        QSqlQuery q = database.query("SELECT DateField FROM DateRange WHERE DateField >= ? AND DateField <= ?",
                                     {kFirstDay, kLastDay});
        while (q.next()) {
            const QVariant v = q.value(0);
            present.insert(v.typeId() == QMetaType::QDate ? v.toDate()
                                                          : QDate::fromString(v.toString().left(10), Qt::ISODate));
        }
    }
    QList<QDate> missing;
    for (QDate d = kFirstDay; d <= kLastDay; d = d.addDays(1))
        if (!present.contains(d))
            missing << d;

    // Many days per statement: one round trip per day would make a new database slow to
    // create on a server.
    constexpr int kPerStatement = 500;
    auto insertChunks = [&](int perStatement, qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        QStringList marks;
        for (int i = 0; i < perStatement; ++i)
            marks << "(?)";
        QList<QVariantList> batch;
        for (qsizetype i = from; i < to; i += perStatement) {
            QVariantList row;
            for (int j = 0; j < perStatement; ++j)
                row << missing.at(i + j);
            batch << row;
        }
        database.execBatch("INSERT INTO DateRange (DateField) VALUES " + marks.join(", "), batch);
    };
    const qsizetype full = missing.size() / kPerStatement * kPerStatement;
    insertChunks(kPerStatement, 0, full);
    insertChunks(int(missing.size() - full), full, missing.size());
}

} // namespace

void seed(Database& database, int fromVersion)
{
    Transaction tx(database);
    const QDateTime now = QDateTime::currentDateTime();

    // Version 1 brought every row below. Rows a later version brings go in a block of their
    // own, under "if (fromVersion < N)".
    if (fromVersion < 1) {
        addMissingNames(database, "Permission", perm::all());
        addMissingNames(database, "EmployeeType", {"Admin", "User"});
        addMissingNames(database, "State", kStates, "State");
        addMissingNames(database, "ServiceContractStatus", {"Active", "Inactive"});
        addMissingByText(database, "ServiceContractBillPeriod", {"Name", "InvoiceDesc"},
                         {{"Monthly", "Monthly Compliance Service"},
                          {"Quarterly", "Quarterly Compliance Service"},
                          {"Annually", "Annual Compliance Service"}});
        addMissingNames(database, "IssueStatus", {"Open", "Closed"});
        // Listed in ID order, so Low, Medium, High must be added in that order.
        addMissingNames(database, "Issuepriority", {"Low", "Medium", "High"});
        addMissingNames(database, "IssueCategory",
                        {"Vehicle", "Driver", "Accident", "Roadside Inspection", "Drug & Alcohol Test",
                         "Registration Document", "Safety Score"});
        addMissingNames(database, "DocumentCategory",
                        {"Accident Report", "Contract", "Correspondence", "Driver Qualification File",
                         "Drug & Alcohol Test Result", "Inspection Report", "Insurance", "Invoice",
                         "Permit / Registration", "Photo", "Other"});

        {
            QList<QVariantList> rows;
            for (const auto& item : kCalendarItems)
                rows << QVariantList{item.first, item.second};
            addMissingById(database, "CalendarItems", {"Name"}, rows);
        }

        addMissingById(database, "ContactTaskType",
                       {"EnteredDate", "EditedDate", "Name", "Description", "BillableAmount", "QBItemName"},
                       {{kDrugTestTaskTypeId, now, now, "Drug & Alcohol Test",
                         "Random drug and alcohol test; its prices apply to every billable test", 0.0,
                         "Drug & Alcohol Test"}});

        // The alert items of the outside alerting service: one per date the calendar watches.
        {
            const QStringList cols = {"Category", "Item", "EmailContractManager", "EmailContractSpecialist",
                                      "EmailClient", "DaysInAdvance", "CreateIssue", "CreateIssueDaysInAdvance",
                                      "IssuePriority", "AutoCloseIssue", "Notes"};
            const QList<QPair<QString, QString>> items = {
                {"Driver", "DL Expire"},          {"Driver", "MC Expire"},
                {"Driver", "MVR Expire"},         {"Driver", "COV Expire"},
                {"Driver", "Passport Expire"},    {"Registration Document", "Expire"},
                {"Vehicle", "Tag Expire"},        {"Vehicle", "PAI Due"},
                {"Issue", "Due"},
            };
            QList<QVariantList> rows;
            int id = 0;
            for (const auto& it : items)
                rows << QVariantList{++id, it.first, it.second, 1, 1, 0, 30, 1, 14, "Medium", 0, ""};
            addMissingById(database, "AutomationServer_Alert", cols, rows);
        }

        seedDateRange(database);
    }
    tx.commit();
}

} // namespace db::schema
