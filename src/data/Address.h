#pragma once
// A postal address as the records that have one keep it (a client, a contract's bill-to, an
// employee, the company settings): the columns Address1, Address2, City, State and Zip, read
// and written through this one mapping.
#include "db/Record.h"

#include <QSqlRecord>
#include <QString>

namespace data {

struct Address {
    QString address1, address2, city, state, zip;
    bool operator==(const Address&) const = default;
};

// The address's columns as a save writes them, and as a loaded row holds them (NULL as empty).
void appendAddressFields(db::Fields& fields, const Address& address);
Address readAddress(const QSqlRecord& row);

} // namespace data
