/*
 * Saves a roadside inspection through writeRecordRaisingIssue, whose lambda decides, for a newly
 * stored inspection only, whether an automatic issue follows.
 */
#include "data/Inspections.h"

#include "data/Issues.h"
#include "db/Values.h"

namespace data {

db::SaveOutcome saveInspection(ContractRecord& inspection, const QString& user, const QDateTime& now,
                               db::Database& database, qint64* raisedIssue)
{
    return writeRecordRaisingIssue(
        kInspectionTable, inspection, user, now,
        [](const ContractRecord& i) -> std::optional<AutomaticIssue> {
            if (i.values.value("HaveCopy").toBool())
                return std::nullopt;
            // The lambda receives the stored copy, so i.id is already the new row's ID; ItemDesc
            // is the formatted inspection date, " - ", then the driver text.
            const QString itemDesc = db::formatDate(i.values.value("InspectionDate").toDate()) +
                                     QStringLiteral(" - ") + i.values.value("DriverName").toString();
            return AutomaticIssue{i.contractID, QStringLiteral("Roadside Inspection"), i.id, itemDesc,
                                  kNoInspectionCopyIssue};
        },
        database, raisedIssue);
}

} // namespace data
