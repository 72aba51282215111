#pragma once
// Deleting one record of a contract's lists, with what belongs to it.
#include "data/ContractRecords.h"
#include "db/Database.h"

namespace data {

// Deletes a client contact and its task lines as one change; false when it was already gone.
bool deleteClientContact(qint64 contactID, db::Database& database = db::current());

// Deletes the record of that list: an invoice as deleteInvoice, a client contact with its task
// lines, any other record by itself. False when it was already gone.
bool deleteRecord(RecordList list, qint64 id, db::Database& database = db::current());

} // namespace data
