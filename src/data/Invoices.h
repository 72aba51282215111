#pragma once
// Invoices (Invoice with its lines InvoiceItems) as the contract workspace removes them.
#include "db/Database.h"

namespace data {

// Deletes an invoice as one change: queues the deletion of its accounting transaction in
// QBInvoicesToBeDeleted when the accounting package really holds one (a QB ID that is not empty
// and not the sync's "Removed - " mark), makes the drug and alcohol tests and contact tasks it
// billed billable again, and removes its lines and the invoice. False when the invoice was
// already gone.
bool deleteInvoice(qint64 invoiceID, db::Database& database = db::current());

} // namespace data
