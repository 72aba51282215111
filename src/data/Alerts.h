#pragma once
// The alert settings: the rows of AutomationServer_Alert that the outside alerting service
// reads. The database supplies the rows; the program only changes them.
#include "db/Database.h"
#include "db/Record.h"

#include <QList>
#include <QString>
#include <optional>

namespace data {

struct Alert {
    qint64 id = 0;
    QString category, item;
    // The switches as stored; empty for NULL (which the service reads as off).
    std::optional<bool> emailContractManager, emailContractSpecialist, emailClient, createIssue, autoCloseIssue;
    std::optional<qint64> daysInAdvance, createIssueDaysInAdvance;   // empty: NULL
    QString issuePriority, notes;
    int rowVersion = -1;

    bool operator==(const Alert&) const = default;
};

// Every alert, by category, then item, then ID (names compared without regard to case).
QList<Alert> alerts(db::Database& database = db::current());

// Writes the alert over its row as it was loaded (rowVersion); a switch that is empty is
// written as off. Writes nothing when another copy changed or deleted the row meanwhile.
db::SaveOutcome saveAlert(const Alert& alert, db::Database& database = db::current());

} // namespace data
