#include "data/RecordDeletes.h"

#include "data/Invoices.h"
#include "db/Record.h"

namespace data {

bool deleteClientContact(qint64 contactID, db::Database& database)
{
    db::Transaction transaction(database);
    // A contact's task lines mean nothing without it.
    database.exec("DELETE FROM CustomerContactTask WHERE ContactID = ?", {contactID});
    const bool deleted = db::deleteRecord(database, "CustomerContact", contactID);
    transaction.commit();
    return deleted;
}

bool deleteRecord(RecordList list, qint64 id, db::Database& database)
{
    switch (list) {
    case RecordList::Invoices:
        return deleteInvoice(id, database);
    case RecordList::Contacts:
        return deleteClientContact(id, database);
    default:
        return db::deleteRecord(database, recordTable(list), id);
    }
}

} // namespace data
