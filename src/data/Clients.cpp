/*
 * Reads and writes Customer rows with their CustomerPricing child rows, and fills the pickers that
 * list clients and customer types. loadClient reads one joined row by column name, using
 * readAddress and readContact for the grouped column blocks. saveClient builds its field list
 * through the matching append helpers and hands it to saveRecord, whose callback replaces the
 * price rows and announces the client. taskPrices lists every task type whether or not the client
 * has its own price for it.
 */
#include "data/Clients.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlRecord>

namespace data {

namespace {

std::optional<double> optionalNumber(const QVariant& v)
{
    // An invalid variant and SQL NULL both read as no price, so a task type without a stored
    // default or client price keeps its optional empty.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return db::toDouble(v);
}

} // namespace

void appendContactFields(db::Fields& fields, const QString& prefix, const ContactPerson& person)
{
    // The name goes under the bare prefix and the other eight under the prefix plus a suffix; for
    // example, "PrimaryContact" gives "PrimaryContact", "PrimaryContactPhone1" through
    // "PrimaryContactZip", the same names readContact reads.
    fields << qMakePair(prefix, QVariant(person.name)) << qMakePair(prefix + "Phone1", QVariant(person.phone1))
           << qMakePair(prefix + "Phone2", QVariant(person.phone2)) << qMakePair(prefix + "Fax", QVariant(person.fax))
           << qMakePair(prefix + "Email", QVariant(person.email))
           << qMakePair(prefix + "Address", QVariant(person.address))
           << qMakePair(prefix + "City", QVariant(person.city)) << qMakePair(prefix + "State", QVariant(person.state))
           << qMakePair(prefix + "Zip", QVariant(person.zip));
}

ContactPerson readContact(const QSqlRecord& row, const QString& prefix)
{
    auto col = [&](const char* suffix) { return db::toText(row.value(prefix + QLatin1String(suffix))); };
    // The brace list follows ContactPerson's member order (name, phone1, phone2, fax, email,
    // address, city, state, zip), so reordering the struct would silently shift the values.
    return {col(""), col("Phone1"), col("Phone2"), col("Fax"), col("Email"), col("Address"), col("City"),
            col("State"), col("Zip")};
}

std::optional<Client> loadClient(qint64 id, db::Database& database)
{
    // The LEFT JOIN keeps a client whose TypeID matches no customer type; typeName then comes from
    // a NULL column.
    QSqlQuery q = database.query("SELECT Customer.*, CustomerType.Name AS CustomerTypeName FROM Customer "
                                 "LEFT JOIN CustomerType ON Customer.TypeID = CustomerType.ID WHERE Customer.ID = ?",
                                 {id});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    auto text = [&r](const char* column) { return db::toText(r.value(QLatin1String(column))); };
    Client c;
    c.id = db::toId(r.value("ID"));
    // The version is kept so that saveClient can hand it to saveRecord's check.
    c.rowVersion = r.value("RowVersion").toInt();
    c.name = text("Name");
    c.address = readAddress(r);
    c.phone1 = text("Phone1");
    c.phone2 = text("Phone2");
    c.fax = text("Fax");
    c.email = text("Email");
    c.website = text("Website");
    c.dotNumber = text("DOTNumber");
    c.typeID = db::toId(r.value("TypeID"));
    c.typeName = text("CustomerTypeName");
    c.iftaApplicable = db::toBit(r.value("IFTAApplicable"));
    // The hazmat flag lives in the HASMAT column, and saveClient writes it back under the same
    // name.
    c.hazmat = db::toBit(r.value("HASMAT"));
    c.passengerCarrier = db::toBit(r.value("PassengerCarrier"));
    c.inactive = db::toBit(r.value("InActive"));
    c.notes = text("Notes");
    c.primaryContact = readContact(r, "PrimaryContact");
    c.secondaryContact = readContact(r, "SecondaryContact");
    c.enteredBy = text("EnteredBy");
    c.enteredDate = db::toDateTime(r.value("EnteredDate"));
    c.editedBy = text("EditedBy");
    c.editedDate = db::toDateTime(r.value("EditedDate"));
    return c;
}

QList<TaskPrice> taskPrices(qint64 clientID, db::Database& database)
{
    // With no client the join matches nothing: every task type, no client price.
    QSqlQuery q = database.query(
        "SELECT CTT.ID, CTT.Name, CTT.Description, CTT.BillableAmount, CP.Price "
        "FROM ContactTaskType CTT LEFT JOIN "
        "(SELECT TaskID, Price FROM CustomerPricing WHERE CustomerID = ?) CP ON CTT.ID = CP.TaskID "
        "ORDER BY " + database.dialect().ci("CTT.Name") + ", CTT.ID",
        {clientID});
    QList<TaskPrice> prices;
    while (q.next())
        prices.append({db::toId(q.value(0)), db::toText(q.value(1)), db::toText(q.value(2)),
                       optionalNumber(q.value(3)), optionalNumber(q.value(4))});
    return prices;
}

SaveResult saveClient(const Client& client, const QList<ClientPrice>& prices, const QString& userName,
                      const QDateTime& now, db::Database& database)
{
    // Flags are written as 1 or 0, and loadClient reads them back through db::toBit.
    db::Fields fields = {
        {"Name", client.name},
        {"Phone1", client.phone1},
        {"Phone2", client.phone2},
        {"Fax", client.fax},
        {"Email", client.email},
        {"Website", client.website},
        {"DOTNumber", client.dotNumber},
        {"TypeID", client.typeID},
        {"IFTAApplicable", client.iftaApplicable ? 1 : 0},
        {"HASMAT", client.hazmat ? 1 : 0},
        {"PassengerCarrier", client.passengerCarrier ? 1 : 0},
        {"InActive", client.inactive ? 1 : 0},
        {"Notes", client.notes},
    };
    appendAddressFields(fields, client.address);
    appendContactFields(fields, "PrimaryContact", client.primaryContact);
    appendContactFields(fields, "SecondaryContact", client.secondaryContact);
    // The client's prices are the list as given now: old rows go, one row per price.
    QList<QVariantList> rows;
    for (const ClientPrice& p : prices)
        rows.append({p.taskID, p.price});
    // The callback receives the client's ID, so a new client's prices are keyed to the ID just
    // stored; it returns whether replaceChildRows changed any price row.
    return saveRecord(database, "Customer", client.id, client.rowVersion, fields, userName, now, [&](qint64 id) {
        const bool changed = replaceChildRows(database, "CustomerPricing", "CustomerID", id, {"TaskID", "Price"}, rows);
        // Clients belong to no contract, hence 0; the announcement goes on the connection, so it
        // is heard together with the transaction the save runs in.
        announceSaved(database, RecordKind::Client, 0, {id});
        return changed;
    });
}

LookupList clients(db::Database& database)
{
    // Ties on the name are broken by ID, which keeps the order fixed between reads.
    return readLookup(database, "SELECT ID, Name FROM Customer ORDER BY " + database.dialect().ci("Name") + ", ID");
}

LookupList activeClients(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    // Only rows with InActive = 0 are offered, matching the 0 that saveClient writes for an active
    // client.
    return readLookup(database, "SELECT ID, Name FROM Customer WHERE InActive = 0 ORDER BY " + d.asc(d.ci("Name")) +
                                    ", ID");
}

LookupList customerTypes(db::Database& database)
{
    return readLookup(database,
                      "SELECT ID, Name FROM CustomerType ORDER BY " + database.dialect().ci("Name") + ", ID");
}

} // namespace data
