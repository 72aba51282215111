#pragma once
// Clients (Customer) with their own price per contact task type (CustomerPricing), and the
// contact-person block that clients and service contracts both keep.
#include "data/Address.h"
#include "data/Lookup.h"
#include "data/RecordSave.h"
#include "db/Database.h"
#include "db/Record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QSqlRecord;

namespace data {

// One contact person: nine columns named after a prefix ("PrimaryContact",
// "PrimaryContactPhone1", ... "PrimaryContactZip").
struct ContactPerson {
    QString name, phone1, phone2, fax, email, address, city, state, zip;
    bool operator==(const ContactPerson&) const = default;
};

// The person's columns as a save writes them, and as a loaded row holds them.
void appendContactFields(db::Fields& fields, const QString& prefix, const ContactPerson& person);
ContactPerson readContact(const QSqlRecord& row, const QString& prefix);

struct Client {
    qint64 id = 0;          // 0 while the client is not stored
    int rowVersion = -1;    // as loaded: a save overwrites the row only while it still has it
    QString name;
    Address address;
    QString phone1, phone2, fax, email, website, dotNumber;
    qint64 typeID = 0;
    QString typeName;       // read with the client; not written
    bool iftaApplicable = false, hazmat = false, passengerCarrier = false, inactive = false;
    QString notes;
    ContactPerson primaryContact, secondaryContact;
    // Written by the save from the user and the time it is given.
    QString enteredBy, editedBy;
    QDateTime enteredDate, editedDate;
    bool operator==(const Client&) const = default;
};

// A contact task type with its default price and the client's own price, each absent while
// none is stored.
struct TaskPrice {
    qint64 taskID = 0;
    QString name, description;
    std::optional<double> defaultPrice, clientPrice;
};

// A price the client pays for one task type instead of the default.
struct ClientPrice {
    qint64 taskID = 0;
    double price = 0;
};

// The client of that ID, or nothing when there is no such row.
std::optional<Client> loadClient(qint64 id, db::Database& database = db::current());

// Every task type by name with the client's own price where it has one (clientID 0: none has).
QList<TaskPrice> taskPrices(qint64 clientID, db::Database& database = db::current());

// Stores the client (a new row when client.id is 0) and replaces its prices with `prices`, as
// one change. The entered pair is written for a new client only; the edited pair always. When
// another copy changed or deleted the row since it was loaded nothing is written and the
// outcome says which.
SaveResult saveClient(const Client& client, const QList<ClientPrice>& prices, const QString& userName,
                      const QDateTime& now, db::Database& database = db::current());

// Every client by name (the client editor's picker).
LookupList clients(db::Database& database = db::current());
// The clients a new contract may be made for (not inactive), by name.
LookupList activeClients(db::Database& database = db::current());
LookupList customerTypes(db::Database& database = db::current());

} // namespace data
