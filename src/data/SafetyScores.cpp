/*
 * Loads and saves a contract's set of eight safety scores, mapping the numbered columns to the
 * scores array. A NULL column becomes an empty optional on read, and an empty optional is written
 * as NULL. Saving goes through saveContractRecord with the set's key and contract.
 */
#include "data/SafetyScores.h"

#include "db/Values.h"

namespace data {

namespace {
// Columns are numbered from 1: index 0 maps to Score1 and index 7 to Score8.
QString scoreColumn(int i) { return QStringLiteral("Score%1").arg(i + 1); }
} // namespace

std::optional<SafetyScore> loadSafetyScore(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query("SELECT * FROM SafetyScore WHERE ID = ?", {id});
    if (!q.next())
        return std::nullopt;
    SafetyScore s;
    s.key = {db::toId(q.value("ID")), q.value("RowVersion").toInt()};
    s.contractID = db::toId(q.value("ContractID"));
    s.scoreDate = db::toDate(q.value("ScoreDate"));
    for (int i = 0; i < SafetyScore::Count; ++i) {
        const QVariant v = q.value(scoreColumn(i));
        // A NULL column leaves the optional empty rather than reading it as 0.
        if (!v.isNull())
            s.scores[i] = db::toDouble(v);
    }
    s.notes = db::toText(q.value("Notes"));
    s.audit = readAudit(q);
    return s;
}

db::SaveOutcome saveSafetyScore(SafetyScore& score, const QString& userName, const QDateTime& now,
                                db::Database& database)
{
    db::Fields fields = {{"ScoreDate", score.scoreDate}};
    for (int i = 0; i < SafetyScore::Count; ++i)
        fields.append({scoreColumn(i), score.scores[i] ? QVariant(*score.scores[i]) : QVariant()});
    fields.append({"Notes", score.notes});
    return saveContractRecord(database, "SafetyScore", score.key, score.contractID, fields, userName, now);
}

} // namespace data
