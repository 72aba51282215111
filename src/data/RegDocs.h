#pragma once
// A contract's registration documents (RegistrationDoc): what kind, when it expires, notes.
#include "data/ContractRecord.h"
#include "data/Lookup.h"

#include <QDate>
#include <optional>

namespace data {

struct RegDoc {
    RecordKey key;
    qint64 contractID = 0;
    qint64 typeID = 0;
    QDate expDate;
    QString notes;
    AuditTrail audit;
};

// The document types by name; types of equal names in the order of their IDs.
LookupList regDocTypes(db::Database& database = db::current());

// The stored document, or nothing when no row has that ID.
std::optional<RegDoc> loadRegDoc(qint64 id, db::Database& database = db::current());

// Writes the document (a new one when doc.key.id is 0); see saveContractRecord.
db::SaveOutcome saveRegDoc(RegDoc& doc, const QString& userName, const QDateTime& now,
                           db::Database& database = db::current());

} // namespace data
