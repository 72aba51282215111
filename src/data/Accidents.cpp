/*
 * Saves an accident through the shared record write, supplying the rule that decides whether it
 * raises an automatic issue.
 */
#include "data/Accidents.h"

#include "data/Issues.h"

namespace data {

db::SaveOutcome saveAccident(ContractRecord& accident, const QString& user, const QDateTime& now,
                             db::Database& database, qint64* raisedIssue)
{
    return writeRecordRaisingIssue(
        kAccidentTable, accident, user, now,
        [](const ContractRecord& a) -> std::optional<AutomaticIssue> {
            // Only a recordable accident without a report gets an issue; an absent value reads as
            // false.
            if (!a.values.value("Recordable").toBool() || a.values.value("AccidentReport").toBool())
                return std::nullopt;
            return AutomaticIssue{a.contractID, QStringLiteral("Accident"), a.id,
                                  a.values.value("DriverName").toString(), kNoAccidentReportIssue};
        },
        database, raisedIssue);
}

} // namespace data
