#pragma once
// Client contacts (CustomerContact) and their task lines (CustomerContactTask): the billable
// work done for a contract's client. A contact is written together with all its lines and
// the removal of the lines the user took out, as one change.
#include "data/Lookup.h"
#include "data/Records.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace data {

inline const QString kContactTable = QStringLiteral("CustomerContact");

struct ContactTaskLine {
    qint64 id = 0;                  // 0 until the line is saved
    qint64 taskID = 0;              // ContactTaskType
    QString taskName;               // read for showing only
    double qty = 0;
    QString category;               // one of taskCategories(), or empty
    QString itemDesc;               // the chosen record's item text, or empty
    QString notes;
    bool complete = false;
    std::optional<double> price;    // nothing: billing prices the line by the client's price list
    qint64 invoiceID = 0;           // set by billing; never written here
    bool operator==(const ContactTaskLine&) const = default;
};

// --- lists the contact editor offers ----------------------------------------------------
// Active employees as "Last, First", by last and first name, then ID.
LookupList activeEmployees(db::Database& database = db::current());

// The eight categories a task line can concern, in the order they are offered.
QStringList taskCategories();
// The item texts a category offers for a contract, in the category's order; empty for a
// category that is not one of the eight.
QStringList taskItems(const QString& category, qint64 contractID, db::Database& database = db::current());

// --- reading and writing -------------------------------------------------------------------
// The contact's lines by task type name, category and item text.
QList<ContactTaskLine> loadContactTasks(qint64 contactID, db::Database& database = db::current());

struct ContactSaveResult {
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    QList<qint64> lineIDs;          // every line's ID, in the order the lines were given
    QList<qint64> billedKept;       // queued removals not carried out: billed meanwhile
};

// Writes the contact row (as writeRecord: inserted without an ID, else updated only while it
// has the version read), then every line (inserting those without an ID), then removes the
// queued line IDs, all in one transaction. A contact another copy changed or deleted writes
// nothing (outcome says which); a failing statement throws db::DbError after the whole change
// was rolled back. Only a committed save changes contact (its ID, version and audit values).
ContactSaveResult saveContact(ContractRecord& contact, const QList<ContactTaskLine>& lines,
                              const QList<qint64>& removedLineIDs, const QString& userName, const QDateTime& now,
                              db::Database& database = db::current());

} // namespace data
