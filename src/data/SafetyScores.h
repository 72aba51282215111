#pragma once
// A contract's safety scores (SafetyScore): eight scores as of a date, with notes.
#include "data/ContractRecord.h"

#include <QDate>
#include <array>
#include <optional>

namespace data {

struct SafetyScore {
    static constexpr int Count = 8;
    RecordKey key;
    qint64 contractID = 0;
    QDate scoreDate;
    std::array<std::optional<double>, Count> scores;   // nothing for a NULL column
    QString notes;
    AuditTrail audit;
};

std::optional<SafetyScore> loadSafetyScore(qint64 id, db::Database& database = db::current());

// Writes the set (a new one when score.key.id is 0); a score without a value is written NULL.
db::SaveOutcome saveSafetyScore(SafetyScore& score, const QString& userName, const QDateTime& now,
                                db::Database& database = db::current());

} // namespace data
