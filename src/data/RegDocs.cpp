#include "data/RegDocs.h"

#include "db/Values.h"

namespace data {

LookupList regDocTypes(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database, db::Sql("SELECT ID, Name FROM RegistrationDocType ORDER BY " +
                                        d.asc(d.ci("Name")) + ", ID"));
}

std::optional<RegDoc> loadRegDoc(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query("SELECT * FROM RegistrationDoc WHERE ID = ?", {id});
    if (!q.next())
        return std::nullopt;
    RegDoc doc;
    doc.key = {db::toId(q.value("ID")), q.value("RowVersion").toInt()};
    doc.contractID = db::toId(q.value("ContractID"));
    doc.typeID = db::toId(q.value("TypeID"));
    doc.expDate = db::toDate(q.value("ExpDate"));
    doc.notes = db::toText(q.value("Notes"));
    doc.audit = readAudit(q);
    return doc;
}

db::SaveOutcome saveRegDoc(RegDoc& doc, const QString& userName, const QDateTime& now, db::Database& database)
{
    return saveContractRecord(database, "RegistrationDoc", doc.key, doc.contractID,
                              {{"TypeID", db::idOrNull(doc.typeID)}, {"ExpDate", doc.expDate}, {"Notes", doc.notes}},
                              userName, now);
}

} // namespace data
