/*
 * Maps an Address to the five column pairs a save writes, and back from a loaded row.
 */
#include "data/Address.h"

#include "db/Values.h"

namespace data {

void appendAddressFields(db::Fields& fields, const Address& a)
{
    fields << qMakePair(QStringLiteral("Address1"), QVariant(a.address1))
           << qMakePair(QStringLiteral("Address2"), QVariant(a.address2))
           << qMakePair(QStringLiteral("City"), QVariant(a.city)) << qMakePair(QStringLiteral("State"), QVariant(a.state))
           << qMakePair(QStringLiteral("Zip"), QVariant(a.zip));
}

Address readAddress(const QSqlRecord& row)
{
    // Each column is read by name through db::toText, which turns NULL into empty text.
    auto text = [&row](const char* column) { return db::toText(row.value(QLatin1String(column))); };
    return {text("Address1"), text("Address2"), text("City"), text("State"), text("Zip")};
}

} // namespace data
