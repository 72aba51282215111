#pragma once
// Issues: points to follow up about one record of a contract. The issue editor keeps them one
// at a time; the accident and roadside inspection saves raise an automatic issue of their own.
#include "data/Lookup.h"
#include "data/Records.h"
#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace data {

inline const QString kIssuesTable = QStringLiteral("Issues");

// An issue raised by the program itself about a record just stored: "Open", "Medium", raised
// and due on the day of `now`.
struct AutomaticIssue {
    qint64 contractID = 0;
    QString category;       // "Accident", "Roadside Inspection"
    qint64 itemID = 0;
    QString itemDesc;
    QString description;    // ends in "(Auto Added)"
};
qint64 addAutomaticIssue(const AutomaticIssue& issue, const QString& user, const QDateTime& now,
                         db::Database& database = db::current());

// Stores a record as writeRecord does; when it was new and raiseIssue gives an issue for the
// stored record (its ID known), adds that issue too. The record and its issue are one
// transaction: both rows or neither, and the record is left as it was when nothing was stored.
// raisedIssue, when given, gets the issue's ID (0 when none was raised).
db::SaveOutcome writeRecordRaisingIssue(
    const QString& table, ContractRecord& record, const QString& user, const QDateTime& now,
    const std::function<std::optional<AutomaticIssue>(const ContractRecord& stored)>& raiseIssue,
    db::Database& database = db::current(), qint64* raisedIssue = nullptr);

// Deletes the issue; false when it was already gone.
bool deleteIssue(qint64 id, db::Database& database = db::current());

} // namespace data
