/*
 * Reads a contract's drivers for pick lists and checks whether a driver is still stored, naming
 * each driver through driverListName so list entries match the driver texts other records keep.
 */
#include "data/Drivers.h"

#include "db/Values.h"

namespace data {

QString driverListName(const QString& firstName, const QString& lastName, const QString& middleName)
{
    // The separators stay even for empty parts: "Ann", "Smith", "" gives "Smith, Ann " with a
    // trailing space.
    return lastName + QStringLiteral(", ") + firstName + QLatin1Char(' ') + middleName;
}

LookupList contractDrivers(qint64 contractID, db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // ID comes last so drivers with the same name keep a fixed order.
    QSqlQuery q = database.query("SELECT ID, FirstName, LastName, MiddleName FROM Driver WHERE ContractID = ? "
                                 "ORDER BY " + d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", " +
                                     d.asc(d.ci("MiddleName")) + ", ID",
                                 {contractID});
    LookupList items;
    while (q.next())
        items.append({db::toId(q.value(0)),
                      driverListName(db::toText(q.value(1)), db::toText(q.value(2)), db::toText(q.value(3)))});
    return items;
}

bool driverExists(qint64 driverID, db::Database& database)
{
    // Zero or negative IDs are answered false without querying.
    return driverID > 0 && database.scalar("SELECT COUNT(*) FROM Driver WHERE ID = ?", {driverID}).toLongLong() > 0;
}

} // namespace data
