#pragma once
// Service contracts (ServiceContract) with their specialists (ServiceContractSpecialist), the
// contract picker, and the lists a contract's terms are chosen from.
#include "data/Clients.h"
#include "data/Lookup.h"
#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace data {

// Where a contract's invoices go: taken from its client when the contract is made, then kept
// with the contract.
struct BillingAddress : Address {
    QString billTo, phone1, phone2, fax, email;
    ContactPerson primaryContact, secondaryContact;
    bool operator==(const BillingAddress&) const = default;
};

struct Contract {
    qint64 id = 0;          // 0 while the contract is not stored
    int rowVersion = -1;    // as loaded: a save overwrites the row only while it still has it
    qint64 customerID = 0;
    QString status;
    BillingAddress address;
    QDate contractDate;                 // invalid when none is stored
    qint64 billPeriodID = 0;
    std::optional<double> billAmount;   // absent when none is stored
    qint64 contractManagerID = 0;
    QList<qint64> specialists;          // employee IDs
    // Written by the save from the user and the time it is given.
    QString enteredBy, editedBy;
    QDateTime enteredDate, editedDate;
    bool operator==(const Contract&) const = default;
};

// The contract of that ID with its specialists, or nothing when there is no such row.
std::optional<Contract> loadContract(qint64 id, db::Database& database = db::current());

// Stores the contract (a new row when contract.id is 0) and replaces its specialists, as one
// change. A missing bill amount is stored as 0. The entered pair is written for a new contract
// only; the edited pair always. When another copy changed or deleted the row since it was
// loaded nothing is written and the outcome says which.
SaveResult saveContract(const Contract& contract, const QString& userName, const QDateTime& now,
                        db::Database& database = db::current());

// What a contract copies from its client: the client's name as bill-to, its address, phones,
// e-mail and contact persons; with the client's DOT number and type shown beside them.
struct ClientCopy {
    QString dotNumber, typeName;
    BillingAddress address;
};
// Nothing when the client does not exist.
std::optional<ClientCopy> copyFromClient(qint64 clientID, db::Database& database = db::current());

// The contracts a user may open, each shown as "client - contract ID", by client name (a
// contract whose client is gone first), then ID. The user type "Admin" (exactly so) sees every
// contract; anyone else those he manages or serves as a specialist.
db::Sql contractPickerQuery(qint64 userID, const QString& userType, const db::Dialect& dialect);
LookupList contractPicker(qint64 userID, const QString& userType, db::Database& database = db::current());

// The lists a contract's terms are chosen from, by name.
LookupList contractStatuses(db::Database& database = db::current());
LookupList billPeriods(db::Database& database = db::current());
// Employees flagged as contract managers / specialists, "Last, First" by last and first name.
LookupList contractManagers(db::Database& database = db::current());
LookupList contractSpecialists(db::Database& database = db::current());

} // namespace data
