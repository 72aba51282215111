/*
 * Deletes one record of a contract's lists, each inside one transaction. Invoices are handed to
 * deleteInvoice, a client contact first loses its task lines, and any other list deletes its row
 * alone. The shared deleteKept reads the deleted row's contract back through RETURNING and
 * announces the deletion inside that same transaction, so the announcement is committed only with
 * the delete.
 */
#include "data/RecordDeletes.h"

#include "data/Changes.h"
#include "data/Invoices.h"
#include "db/Record.h"
#include "db/Values.h"

#include <QSqlQuery>

namespace data {

namespace {

// Deletes the row and announces it with the contract it was kept under.
bool deleteKept(db::Transaction& transaction, RecordList list, qint64 id)
{
    db::Database& database = transaction.database();
    qint64 contractID = 0;
    {
        // RETURNING yields a row only when a row was actually deleted, so an ID that is already
        // gone ends here with false and no announcement.
        QSqlQuery q = database.query(QStringLiteral("DELETE FROM %1 WHERE ID = ? RETURNING ContractID")
                                         .arg(recordTable(list)),
                                     {id});
        if (!q.next())
            return false;
        contractID = db::toId(q.value(0));
    }
    announceDeleted(transaction, recordKind(list), contractID, {id});
    return true;
}

} // namespace

bool deleteClientContact(qint64 contactID, db::Database& database)
{
    db::Transaction transaction(database);
    // A contact's task lines mean nothing without it.
    database.exec("DELETE FROM CustomerContactTask WHERE ContactID = ?", {contactID});
    const bool deleted = deleteKept(transaction, RecordList::Contacts, contactID);
    // The commit happens even when the contact was already gone, so any task lines left under its
    // ID are removed either way.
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
    default: {
        db::Transaction transaction(database);
        const bool deleted = deleteKept(transaction, list, id);
        transaction.commit();
        return deleted;
    }
    }
}

} // namespace data
