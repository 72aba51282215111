#pragma once
// Demo data: a small compliance firm with its staff, clients, contracts and their records,
// so a new installation is worth opening.
#include "db/Database.h"

#include <QString>

namespace demo {

// Loads the demo firm in one transaction. Refuses (throws db::DbError) when the database
// already holds clients or contracts, unless force is true: then the tables the demo fills
// are emptied first (logins other than the demo's own are kept). The database must have
// the current schema.
void loadDemo(db::Database& database, bool force);

// Gives the company file of our own that accounting.txt in settingsFolder names every item the
// firm's invoice lines can name (a contract month, a drug and alcohol test, each task type), so
// the demo's invoices can be sent to it. Returns that file; an empty text when accounting.txt
// names no company file of ours (there is none, it names another transport, or it cannot be
// used). Raises db::DbError with the company file's answer when the file does not take them.
QString stockCompanyFile(db::Database& database, const QString& settingsFolder);
// Gives the named company file of our own (made when missing) those items. Raises db::DbError
// with the company file's answer when the file does not take them.
void stockItems(db::Database& database, const QString& companyFile);

} // namespace demo
