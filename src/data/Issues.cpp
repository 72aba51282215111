/*
 * Adds automatic issues and wraps writeRecord so that a new record and the issue it raises commit
 * together. writeRecordRaisingIssue saves into a copy, asks the caller's callback about the stored
 * copy, and hands results back only after the commit; addAutomaticIssue inserts the issue row and
 * announces it.
 */
#include "data/Issues.h"

#include "data/Changes.h"
#include "data/RecordDeletes.h"
#include "db/Record.h"

namespace data {

qint64 addAutomaticIssue(const AutomaticIssue& issue, const QString& user, const QDateTime& now,
                         db::Database& database)
{
    // EnteredBy and EditedBy both take user, and IssueDate and DueDate both take now's date, so a
    // fresh issue is due the day it is raised.
    const qint64 id = db::insertRecord(database, kIssuesTable,
                            {{"EnteredBy", user},
                             {"EnteredDate", now},
                             {"ContractID", issue.contractID},
                             {"Category", issue.category},
                             {"ItemID", issue.itemID},
                             {"ItemDesc", issue.itemDesc},
                             {"EditedBy", user},
                             {"EditedDate", now},
                             {"IssueDate", now.date()},
                             {"DueDate", now.date()},
                             {"Description", issue.description},
                             {"Status", QStringLiteral("Open")},
                             {"Priority", QStringLiteral("Medium")}});
    announceSaved(database, RecordKind::Issue, issue.contractID, {id});
    return id;
}

db::SaveOutcome writeRecordRaisingIssue(
    const QString& table, ContractRecord& record, const QString& user, const QDateTime& now,
    const std::function<std::optional<AutomaticIssue>(const ContractRecord& stored)>& raiseIssue,
    db::Database& database, qint64* raisedIssue)
{
    // Only the first save of a record can raise its issue; later saves never add another.
    const bool isNew = record.id <= 0;
    // Writing into a copy leaves the caller's record untouched when writeRecord does not save or a
    // later step throws.
    ContractRecord stored = record;
    qint64 issueID = 0;
    db::Transaction tx(database);
    const db::SaveOutcome outcome = writeRecord(table, stored, user, now, database);
    if (outcome != db::SaveOutcome::Saved)
        return outcome;
    if (isNew) {
        if (const std::optional<AutomaticIssue> issue = raiseIssue(stored))
            issueID = addAutomaticIssue(*issue, user, now, database);
    }
    tx.commit();
    // The copy is handed back only after the commit, so the caller sees IDs of committed rows.
    record = stored;
    if (raisedIssue)
        *raisedIssue = issueID;
    return outcome;
}

bool deleteIssue(qint64 id, db::Database& database) { return deleteRecord(RecordList::Issues, id, database); }

} // namespace data
