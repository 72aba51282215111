#pragma once
// Accidents of a contract. The first save of a recordable accident without an accident report
// raises an automatic issue in the same transaction.
#include "data/Records.h"

namespace data {

inline const QString kAccidentTable = QStringLiteral("Accident");
inline const QString kNoAccidentReportIssue =
    QStringLiteral("No Accident Report for this Recordable Accident. (Auto Added)");

// Stores the accident (as writeRecord). When it is new, recordable and has no report, one
// "Accident" issue about it follows (its ID into raisedIssue, when given), its item text the
// accident's driver text. Both rows or neither.
db::SaveOutcome saveAccident(ContractRecord& accident, const QString& user, const QDateTime& now,
                             db::Database& database = db::current(), qint64* raisedIssue = nullptr);

} // namespace data
