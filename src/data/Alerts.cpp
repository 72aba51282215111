/*
 * Loads and saves the alert settings rows. Loading keeps NULL switches and day counts as empty
 * optionals. Saving writes them back against the loaded row version, with empty switches as 0 and
 * empty counts as NULL, then announces a save that went through.
 */
#include "data/Alerts.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

namespace {

// Empty for NULL or an invalid value, so a stored NULL can be told apart from a stored 0.
std::optional<bool> bit(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return db::toBit(v);
}

std::optional<qint64> count(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return db::toId(v);
}

// Empty and false both become 0, so a save never writes NULL into a switch column.
QVariant bitValue(const std::optional<bool>& b) { return QVariant(b.value_or(false) ? 1 : 0); }

// An empty count goes back as a typed integer NULL rather than 0, so a count loaded as NULL stays
// NULL after a save.
QVariant countOrNull(const std::optional<qint64>& n) { return n ? QVariant(*n) : QVariant(QMetaType(QMetaType::Int)); }

} // namespace

QList<Alert> alerts(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // Category and item are sorted without regard to case, and ID breaks ties so that equal names
    // keep a fixed order.
    QSqlQuery q = database.query(
        "SELECT ID, Category, Item, EmailContractManager, EmailContractSpecialist, EmailClient, DaysInAdvance, "
        "CreateIssue, CreateIssueDaysInAdvance, IssuePriority, AutoCloseIssue, Notes, RowVersion "
        "FROM AutomationServer_Alert ORDER BY " +
        d.asc(d.ci("Category")) + ", " + d.asc(d.ci("Item")) + ", ID");
    QList<Alert> list;
    while (q.next()) {
        Alert a;
        a.id = db::toId(q.value(0));
        a.category = db::toText(q.value(1));
        a.item = db::toText(q.value(2));
        a.emailContractManager = bit(q.value(3));
        a.emailContractSpecialist = bit(q.value(4));
        a.emailClient = bit(q.value(5));
        a.daysInAdvance = count(q.value(6));
        a.createIssue = bit(q.value(7));
        a.createIssueDaysInAdvance = count(q.value(8));
        a.issuePriority = db::toText(q.value(9));
        a.autoCloseIssue = bit(q.value(10));
        a.notes = db::toText(q.value(11));
        // Kept for saveAlert, which hands it to updateRecord so that a row changed since this load
        // is left alone.
        a.rowVersion = q.value(12).toInt();
        list << a;
    }
    return list;
}

db::SaveOutcome saveAlert(const Alert& a, db::Database& database)
{
    const db::SaveOutcome outcome =
        db::updateRecord(database, "AutomationServer_Alert", a.id, a.rowVersion,
                         {
                             {"Category", a.category},
                             {"Item", a.item},
                             {"EmailContractManager", bitValue(a.emailContractManager)},
                             {"EmailContractSpecialist", bitValue(a.emailContractSpecialist)},
                             {"EmailClient", bitValue(a.emailClient)},
                             {"DaysInAdvance", countOrNull(a.daysInAdvance)},
                             {"CreateIssue", bitValue(a.createIssue)},
                             {"CreateIssueDaysInAdvance", countOrNull(a.createIssueDaysInAdvance)},
                             {"IssuePriority", a.issuePriority},
                             {"AutoCloseIssue", bitValue(a.autoCloseIssue)},
                             {"Notes", a.notes},
                         });
    // Only a write that took place is announced, naming this alert's ID.
    if (outcome == db::SaveOutcome::Saved)
        announceSaved(database, RecordKind::Alert, 0, {a.id});
    return outcome;
}

} // namespace data
