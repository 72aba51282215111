#include "data/DrugTests.h"

#include "db/Values.h"

namespace data {

LookupList drugTestTypes(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database, db::Sql("SELECT ID, Name FROM DrugAlcoholTestType ORDER BY " +
                                        d.asc(d.ci("Name")) + ", ID"));
}

LookupList contractDrivers(qint64 contractID, db::Database& database)
{
    const db::Dialect& d = database.dialect();
    LookupList items;
    QSqlQuery q = database.query("SELECT ID, FirstName, LastName, MiddleName FROM Driver WHERE ContractID = ? "
                                 "ORDER BY " + d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", " +
                                     d.asc(d.ci("MiddleName")) + ", ID",
                                 {contractID});
    while (q.next())
        items.append({db::toId(q.value(0)),
                      db::toText(q.value(2)) + ", " + db::toText(q.value(1)) + " " + db::toText(q.value(3))});
    return items;
}

std::optional<DrugTest> loadDrugTest(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query("SELECT * FROM DrugAlcoholTest WHERE ID = ?", {id});
    if (!q.next())
        return std::nullopt;
    DrugTest t;
    t.key = {db::toId(q.value("ID")), q.value("RowVersion").toInt()};
    t.contractID = db::toId(q.value("ContractID"));
    t.driverID = db::toId(q.value("DriverID"));
    t.driverName = db::toText(q.value("DriverName"));
    t.testTypeID = db::toId(q.value("TestTypeID"));
    t.testDate = db::toDate(q.value("TestDate"));
    t.notes = db::toText(q.value("Notes"));
    t.positive = db::toBit(q.value("TestPositive"));
    t.billable = db::toBit(q.value("Billable"));
    t.invoiceID = db::toId(q.value("InvoiceID"));
    t.audit = readAudit(q);
    return t;
}

db::SaveOutcome saveDrugTest(DrugTest& test, const QString& userName, const QDateTime& now, db::Database& database)
{
    // Billing selects the tests whose Billable is 1: the two ticks are stored as 1 and 0.
    return saveContractRecord(database, "DrugAlcoholTest", test.key, test.contractID,
                              {{"DriverID", db::idOrNull(test.driverID)},
                               {"DriverName", test.driverName},
                               {"TestTypeID", db::idOrNull(test.testTypeID)},
                               {"TestDate", test.testDate},
                               {"Notes", test.notes},
                               {"TestPositive", test.positive ? 1 : 0},
                               {"Billable", test.billable ? 1 : 0}},
                              userName, now);
}

} // namespace data
