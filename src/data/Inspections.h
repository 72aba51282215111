#pragma once
// Roadside inspections of a contract. The first save of an inspection of which the firm holds
// no copy raises an automatic issue in the same transaction.
#include "data/Records.h"

namespace data {

inline const QString kInspectionTable = QStringLiteral("RoadsideInspection");
inline const QString kNoInspectionCopyIssue = QStringLiteral("No copy of Inspection. (Auto Added)");

// Stores the inspection (as writeRecord). When it is new and HaveCopy is false, one "Roadside
// Inspection" issue about it follows (its ID into raisedIssue, when given), its item text the
// inspection date, " - " and the driver text. Both rows or neither.
db::SaveOutcome saveInspection(ContractRecord& inspection, const QString& user, const QDateTime& now,
                               db::Database& database = db::current(), qint64* raisedIssue = nullptr);

} // namespace data
