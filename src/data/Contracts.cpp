/*
 * Loads and saves service contracts together with their specialist rows, and builds the contract
 * picker and the lists a contract's terms are chosen from. loadContract reads the contract row,
 * then its specialists. saveContract builds the field list and passes saveRecord a callback run
 * with the contract's ID. That callback replaces the specialists, extends the invoiced runs and
 * announces the save. The lookups all go through readLookup with case-insensitive name ordering.
 */
#include "data/Contracts.h"

#include "data/Changes.h"
#include "db/InvoicedRuns.h"
#include "db/Record.h"
#include "db/Values.h"

#include <QSqlRecord>

namespace data {

namespace {

// flag is spliced into the SQL as a column name, so only the two literal names the callers pass
// reach it. A missing name part becomes empty: LastName "Lee" with no FirstName shows as "Lee, ".
LookupList employeesFlagged(db::Database& database, const char* flag)
{
    const db::Dialect& d = database.dialect();
    return readLookup(database, "SELECT ID, COALESCE(LastName, '') || ', ' || COALESCE(FirstName, '') "
                                "FROM Employee WHERE " + QLatin1String(flag) + " = 1 ORDER BY " +
                                    d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", ID");
}

} // namespace

std::optional<Contract> loadContract(qint64 id, db::Database& database)
{
    QSqlQuery q = database.query("SELECT * FROM ServiceContract WHERE ID = ?", {id});
    // No row with that ID gives nothing, and the specialists are not read.
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    // The record is copied first, so this query can be finished before the specialists' query
    // runs.
    q.finish();
    Contract c;
    c.id = db::toId(r.value("ID"));
    // Kept so the save can tell whether the row changed since this load.
    c.rowVersion = r.value("RowVersion").toInt();
    c.customerID = db::toId(r.value("CustomerID"));
    c.status = db::toText(r.value("Status"));
    auto text = [&r](const char* column) { return db::toText(r.value(QLatin1String(column))); };
    // The braces follow BillingAddress's member order: the base Address, then billTo, phones, fax,
    // email and the two contact persons.
    c.address = {readAddress(r),      text("BillTo"), text("Phone1"), text("Phone2"), text("Fax"), text("Email"),
                 readContact(r, "PrimaryContact"), readContact(r, "SecondaryContact")};
    c.contractDate = db::toDate(r.value("ContractDate"));
    c.billPeriodID = db::toId(r.value("BillPeriodID"));
    const QVariant amount = r.value("BillAmount");
    // A null amount leaves billAmount empty. Saving it back writes 0, so a round trip turns null
    // into 0.
    if (amount.isValid() && !amount.isNull())
        c.billAmount = db::toDouble(amount);
    c.contractManagerID = db::toId(r.value("ContractManagerID"));
    c.enteredBy = db::toText(r.value("EnteredBy"));
    c.enteredDate = db::toDateTime(r.value("EnteredDate"));
    c.editedBy = db::toText(r.value("EditedBy"));
    c.editedDate = db::toDateTime(r.value("EditedDate"));

    // Sorted, so the same specialists load in the same order every time and two loaded contracts
    // compare equal.
    QSqlQuery s = database.query("SELECT EmployeeID FROM ServiceContractSpecialist WHERE ServiceContractID = ? "
                                 "ORDER BY EmployeeID",
                                 {id});
    while (s.next())
        c.specialists << db::toId(s.value(0));
    return c;
}

SaveResult saveContract(const Contract& contract, const QString& userName, const QDateTime& now,
                        db::Database& database)
{
    const BillingAddress& a = contract.address;
    db::Fields fields = {
        {"CustomerID", contract.customerID},
        {"Status", contract.status},
        {"BillTo", a.billTo},
        {"Phone1", a.phone1},
        {"Phone2", a.phone2},
        {"Fax", a.fax},
        {"Email", a.email},
        {"ContractDate", contract.contractDate},
        {"BillPeriodID", contract.billPeriodID},
        {"BillAmount", contract.billAmount.value_or(0.0)},
        {"ContractManagerID", contract.contractManagerID},
    };
    appendAddressFields(fields, a);
    appendContactFields(fields, "PrimaryContact", a.primaryContact);
    appendContactFields(fields, "SecondaryContact", a.secondaryContact);
    // The contract and its specialists are one change: all of it is written or none.
    QList<QVariantList> rows;
    // One single-value row per specialist, matching the column list {"EmployeeID"} given to
    // replaceChildRows.
    for (qint64 employee : contract.specialists)
        rows.append(QVariantList{employee});
    // The callback receives the stored ID, which is the new one for a new contract. It returns
    // whether the specialist rows changed.
    return saveRecord(database, "ServiceContract", contract.id, contract.rowVersion, fields, userName, now,
                      [&](qint64 id) {
                          const bool changed = replaceChildRows(database, "ServiceContractSpecialist",
                                                                "ServiceContractID", id, {"EmployeeID"}, rows);
                          // A contract date moved before its run of invoiced months starts the
                          // run again at the new first month.
                          db::invoicedRuns::lockInvoicing(database);
                          db::invoicedRuns::extend(database, {id});
                          // Announced under the contract's own ID.
                          announceSaved(database, RecordKind::Contract, id, {id});
                          return changed;
                      });
}

std::optional<ClientCopy> copyFromClient(qint64 clientID, db::Database& database)
{
    const std::optional<Client> client = loadClient(clientID, database);
    // An unknown client gives nothing.
    if (!client)
        return std::nullopt;
    const Client& c = *client;
    // The client's name becomes the bill-to. The DOT number and type travel beside the address,
    // not in it.
    return ClientCopy{c.dotNumber, c.typeName,
                      BillingAddress{c.address, c.name, c.phone1, c.phone2, c.fax, c.email, c.primaryContact,
                                     c.secondaryContact}};
}

db::Sql contractPickerQuery(qint64 userID, const QString& userType, const db::Dialect& d)
{
    // A contract whose client is gone shows as " - 12" for contract 12, since its name becomes
    // empty.
    const QString select = "SELECT ServiceContract.ID, COALESCE(Customer.Name, '') || ' - ' || " +
                           d.toText("ServiceContract.ID") +
                           " FROM ServiceContract LEFT JOIN Customer ON ServiceContract.CustomerID = Customer.ID";
    const QString order = " ORDER BY " + d.asc(d.ci("Customer.Name")) + ", ServiceContract.ID";
    // The comparison is exact: "admin" is an ordinary user type.
    if (userType == QLatin1String("Admin"))
        return {select + order};
    // The user ID is bound twice, once for the specialist test and once for the manager test.
    return {select +
                " WHERE ServiceContract.ID IN (SELECT ServiceContractID FROM ServiceContractSpecialist "
                "WHERE EmployeeID = ?) OR ServiceContract.ContractManagerID = ?" + order,
            {userID, userID}};
}

LookupList contractPicker(qint64 userID, const QString& userType, db::Database& database)
{
    return readLookup(database, contractPickerQuery(userID, userType, database.dialect()));
}

LookupList contractStatuses(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // Equal names fall back to ID order, so the list is the same on every read.
    return readLookup(database, "SELECT ID, Name FROM ServiceContractStatus ORDER BY " + d.asc(d.ci("Name")) + ", ID");
}

LookupList billPeriods(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // Same ordering as the status list: name ignoring case, then ID.
    return readLookup(database,
                      "SELECT ID, Name FROM ServiceContractBillPeriod ORDER BY " + d.asc(d.ci("Name")) + ", ID");
}

LookupList contractManagers(db::Database& database) { return employeesFlagged(database, "ContractManager"); }

LookupList contractSpecialists(db::Database& database) { return employeesFlagged(database, "ContractSpecialist"); }

} // namespace data
