#pragma once
// Onsite contract reports (OnsiteContract), each user's report template
// (OnsiteContractTemplate), and what a new report is filled with: the date, the firm's address
// block and the contract's open issues, one list per kind of record. Reports and templates are
// rich text (RTF), carried here as text.
#include "db/Database.h"
#include "db/Record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace data {

// --- reports ------------------------------------------------------------------------------------

struct OnsiteContract {
    qint64 id = 0;            // 0 until the report is stored
    qint64 contractID = 0;
    QDate reportDate;
    QString reportData;       // the document (RTF)
    QString notes;
    QString enteredBy;
    QDateTime enteredDate;
    QString editedBy;
    QDateTime editedDate;
    int version = -1;         // the RowVersion read or last written

    bool operator==(const OnsiteContract&) const = default;
};

// The report of that ID, or nothing when there is none.
std::optional<OnsiteContract> readOnsiteContract(qint64 id, db::Database& database = db::current());

// Stores the report: one without an ID is added (EnteredBy/EnteredDate set once), one with an
// ID updated only while its row is as it was read (EditedBy/EditedDate on every save). On
// success the report carries its ID, version and audit values; otherwise nothing was written.
db::SaveOutcome saveOnsiteContract(OnsiteContract& report, const QString& user, const QDateTime& now,
                                   db::Database& database = db::current());

// --- templates ----------------------------------------------------------------------------------

// The user whose template is the starting point of users who have none.
constexpr qint64 kTemplateStartingUser = 1;

struct OnsiteReportTemplate {
    QString reportData;       // the document (RTF); empty when there is no template at all
    qint64 id = 0;            // the user's own row, 0 when they have none yet
    int version = -1;         // its RowVersion
    bool borrowed = false;    // reportData is the starting user's, not the user's own
};

// The user's own template, which new reports are made from; nothing when they have none.
std::optional<OnsiteReportTemplate> readOwnTemplate(qint64 userID, db::Database& database = db::current());

// What the template editor shows: the user's own template, else the starting user's, else an
// empty one.
OnsiteReportTemplate templateToEdit(qint64 userID, db::Database& database = db::current());

// Stores the user's template: updates their own row while it is as it was read, or adds their
// row when they had none (a row another copy added meanwhile is not overwritten). On success the
// template is the user's own with its ID and version. The starting user's row is never touched
// on another user's behalf.
db::SaveOutcome saveTemplate(OnsiteReportTemplate& tmpl, qint64 userID, db::Database& database = db::current());

// --- filling a new report -----------------------------------------------------------------------

struct OpenIssue {
    QString category;
    QVariant issueDate;       // as stored (a date, perhaps with a time of day)
    QString itemDesc;
    QString description;
};

// The contract's open issues of the kinds a report lists (not safety scores), each kind's in
// the order of item description, issue date and priority. One query.
QList<OpenIssue> openIssuesForReport(qint64 contractID, db::Database& database = db::current());

struct CompanyAddress {
    QString name, address1, city, state, zip;
};

struct Placeholder {
    QString tag;              // "[CURRENT_DATE]"
    QString text;             // plain text; a line break is CR LF
};

// The eight placeholders of a template with their texts, in the order they are replaced: the
// date, the firm's address block, then the open issues of vehicles, drivers, accidents,
// roadside inspections, drug and alcohol tests and registration documents, one line each
// ("* 3/1/2024 - (T-12) Brakes worn" and a line break).
QList<Placeholder> reportPlaceholders(const QDate& today, const CompanyAddress& company, const QList<OpenIssue>& issues);

} // namespace data
