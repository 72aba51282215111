/*
 * Reads and stores onsite contract reports and each user's report template, and builds the texts
 * that fill a new report's placeholders. Both save functions run in a db::Transaction and change
 * the caller's struct only after the commit. On any outcome other than Saved, the struct still
 * holds what was read. To fill a new report, the caller passes the result of openIssuesForReport
 * for the contract to reportPlaceholders. Both functions walk kIssueLists, so the categories
 * queried and the tags filled come from one table.
 */
#include "data/OnsiteReports.h"

#include "data/Changes.h"
#include "db/Values.h"

namespace data {

namespace {

const QString kReportTable = QStringLiteral("OnsiteContract");
const QString kTemplateTable = QStringLiteral("OnsiteContractTemplate");

// The issue categories a report lists, each with the placeholder its list replaces.
struct IssueList {
    const char* category;
    const char* tag;
};
// The order of these entries sets both the category parameters of the issue query and the order of
// the six issue placeholders after the date and the address.
constexpr IssueList kIssueLists[] = {
    {"Vehicle", "[VEHICLE_ISSUES]"},
    {"Driver", "[DRIVER_ISSUES]"},
    {"Accident", "[ACCIDENT_ISSUES]"},
    {"Roadside Inspection", "[ROADSIDE_INSPECTION_ISSUES]"},
    {"Drug & Alcohol Test", "[DRUG_AND_ALCOHOL_ISSUES]"},
    {"Registration Document", "[REGISTRATION_DOCUMENT_ISSUES]"},
};

// Line breaks inside the placeholder texts are CR LF, as Placeholder's text expects.
const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

std::optional<OnsiteContract> readOnsiteContract(qint64 id, db::Database& database)
{
    // The values are read by position, so the order of the SELECT list must match the indexes
    // below.
    QSqlQuery q = database.query("SELECT ID, ContractID, ReportDate, ReportData, Notes, EnteredBy, EnteredDate, "
                                 "EditedBy, EditedDate, RowVersion FROM OnsiteContract WHERE ID = ?",
                                 {id});
    if (!q.next())
        return std::nullopt;
    OnsiteContract r;
    r.id = db::toId(q.value(0));
    r.contractID = db::toId(q.value(1));
    r.reportDate = db::toDate(q.value(2));
    r.reportData = db::toText(q.value(3));
    r.notes = db::toText(q.value(4));
    r.enteredBy = db::toText(q.value(5));
    r.enteredDate = db::toDateTime(q.value(6));
    r.editedBy = db::toText(q.value(7));
    r.editedDate = db::toDateTime(q.value(8));
    r.version = q.value(9).toInt();
    return r;
}

db::SaveOutcome saveOnsiteContract(OnsiteContract& report, const QString& user, const QDateTime& now,
                                   db::Database& database)
{
    const db::Fields fields = {{"EditedDate", now},
                               {"EditedBy", user},
                               {"ContractID", report.contractID},
                               {"ReportDate", report.reportDate},
                               {"ReportData", report.reportData},
                               {"Notes", report.notes}};
    db::Transaction tx(database);
    // A new report gets the entered stamps first, then the shared fields. recordVersion then reads
    // the RowVersion the new row started with, so the next save can update it.
    if (report.id == 0) {
        db::Fields insert = {{"EnteredDate", now}, {"EnteredBy", user}};
        insert += fields;
        const qint64 id = db::insertRecord(database, kReportTable, insert);
        const int version = db::recordVersion(database, kReportTable, id);
        // The announcement goes through the transaction, before the commit.
        announceSaved(tx, RecordKind::OnsiteReport, report.contractID, {id});
        tx.commit();
        // The caller's report takes its new ID, version and entered stamps only after the commit.
        report.id = id;
        report.version = version;
        report.enteredDate = now;
        report.enteredBy = user;
    } else {
        // updateRecord writes only while the row's RowVersion equals report.version, and it puts
        // the new version into the local copy. On a failed outcome, report.version stays as it
        // was.
        int version = report.version;
        const db::SaveOutcome outcome =
            db::updateRecord(database, kReportTable, report.id, report.version, fields, &version);
        if (outcome != db::SaveOutcome::Saved)
            return outcome;
        announceSaved(tx, RecordKind::OnsiteReport, report.contractID, {report.id});
        tx.commit();
        report.version = version;
    }
    // Both paths end here, so every successful save stamps the edit.
    report.editedDate = now;
    report.editedBy = user;
    return db::SaveOutcome::Saved;
}

std::optional<OnsiteReportTemplate> readOwnTemplate(qint64 userID, db::Database& database)
{
    // One row per user; should an older database hold more, the first one counts.
    QSqlQuery q = database.query("SELECT ID, ReportData, RowVersion FROM OnsiteContractTemplate WHERE UserID = ? "
                                 "ORDER BY ID LIMIT 1",
                                 {userID});
    if (!q.next())
        return std::nullopt;
    OnsiteReportTemplate t;
    t.id = db::toId(q.value(0));
    t.reportData = db::toText(q.value(1));
    t.version = q.value(2).toInt();
    return t;
}

OnsiteReportTemplate templateToEdit(qint64 userID, db::Database& database)
{
    // The user's own template wins. Otherwise only the starting user's text is copied, leaving id
    // 0 and version -1, so saving it adds a row for this user and never updates the starting
    // user's row.
    if (std::optional<OnsiteReportTemplate> own = readOwnTemplate(userID, database))
        return *own;
    OnsiteReportTemplate t;
    // When the starting user has no row either, the result is an empty, unborrowed template.
    if (std::optional<OnsiteReportTemplate> start = readOwnTemplate(kTemplateStartingUser, database)) {
        t.reportData = start->reportData;
        t.borrowed = true;
    }
    return t;
}

db::SaveOutcome saveTemplate(OnsiteReportTemplate& tmpl, qint64 userID, db::Database& database)
{
    const db::Fields fields = {{"UserID", userID}, {"ReportData", tmpl.reportData}};
    db::Transaction tx(database);
    // A template with a row of its own is updated with a version check, like a report.
    if (tmpl.id != 0) {
        int version = tmpl.version;
        const db::SaveOutcome outcome =
            db::updateRecord(database, kTemplateTable, tmpl.id, tmpl.version, fields, &version);
        if (outcome != db::SaveOutcome::Saved)
            return outcome;
        announceSaved(tx, RecordKind::OnsiteTemplate, 0, {tmpl.id});
        tx.commit();
        tmpl.version = version;
    } else {
        // The user had no row when the editor read; another copy may have added one since.
        if (readOwnTemplate(userID, database))
            return db::SaveOutcome::ChangedElsewhere;
        // Only UserID and ReportData are written; templates carry no audit stamps.
        const qint64 id = db::insertRecord(database, kTemplateTable, fields);
        const int version = db::recordVersion(database, kTemplateTable, id);
        announceSaved(tx, RecordKind::OnsiteTemplate, 0, {id});
        tx.commit();
        tmpl.id = id;
        tmpl.version = version;
    }
    // Either way the template is now the user's own, so it is no longer marked borrowed.
    tmpl.borrowed = false;
    return db::SaveOutcome::Saved;
}

QList<OpenIssue> openIssuesForReport(qint64 contractID, db::Database& database)
{
    // The bound values follow the placeholders in order: the contract ID, the status, then one
    // value per category. That makes eight values for the six categories.
    QVariantList params = {contractID, QStringLiteral("Open")};
    QStringList marks;
    for (const IssueList& list : kIssueLists) {
        params << QString::fromUtf8(list.category);
        marks << QStringLiteral("?");
    }
    const db::Dialect& d = database.dialect();
    // ItemDesc and Priority go through the dialect's case-ignoring form, and every term through
    // its ascending form. ID comes last so that ties keep a fixed order.
    QSqlQuery q = database.query(QStringLiteral("SELECT Category, IssueDate, ItemDesc, Description FROM Issues "
                                                "WHERE ContractID = ? AND Status = ? AND Category IN (%1) "
                                                "ORDER BY %2, %3, %4, ID")
                                     .arg(marks.join(", "), d.asc(d.ci("ItemDesc")), d.asc("IssueDate"),
                                          d.asc(d.ci("Priority"))),
                                 params);
    QList<OpenIssue> issues;
    while (q.next())
        issues.append({db::toText(q.value(0)), q.value(1), db::toText(q.value(2)), db::toText(q.value(3))});
    return issues;
}

QList<Placeholder> reportPlaceholders(const QDate& today, const CompanyAddress& company, const QList<OpenIssue>& issues)
{
    QList<Placeholder> out;
    // The date and the address block come first, before the issue lists.
    out.append({QStringLiteral("[CURRENT_DATE]"), db::formatDate(today)});
    // The address block has three lines, each ending in CR LF: name, address1, and then city, a
    // comma, the state, a space and the zip.
    out.append({QStringLiteral("[COMP_CONTACT_INFO]"), company.name + kLineBreak + company.address1 + kLineBreak +
                                                          company.city + QStringLiteral(", ") + company.state +
                                                          QLatin1Char(' ') + company.zip + kLineBreak});
    // Each category takes its issues by an exact, case-sensitive match of the category text, in
    // the order the query gave them. A category with no issues gets empty text, so its tag is
    // still replaced.
    for (const IssueList& list : kIssueLists) {
        QString text;
        for (const OpenIssue& issue : issues) {
            if (issue.category != QLatin1String(list.category))
                continue;
            text += QStringLiteral("* ") + db::formatDbDate(issue.issueDate) + QStringLiteral(" - (") + issue.itemDesc +
                    QStringLiteral(") ") + issue.description + kLineBreak;
        }
        out.append({QString::fromLatin1(list.tag), text});
    }
    return out;
}

} // namespace data
