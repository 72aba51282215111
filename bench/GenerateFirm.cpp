/*
 * Fills a database with a generated firm of clients, contracts and the records under them, and can
 * multiply that firm in place. Generator::run does all of the filling inside one long transaction:
 * staff and lookup types first, then clients, contracts and their specialists, then each kind of
 * record per contract. The lowest-ID contract gets far more vehicles, drivers, issues and other
 * records than the rest, and every table is written through insertRows' multi-row statements.
 * generateFirm generates only when ServiceContract is empty, reads the key IDs back either way,
 * and with a scale above one calls copyFirm to repeat the client and contract tables with shifted
 * IDs. readArguments turns the command line into a connection string, a firm size and run options.
 */
#include "GenerateFirm.h"

#include "db/Record.h"
#include "db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

namespace {

// Many rows per statement and one transaction per table: a row per round trip would make
// a server database take minutes to fill.
void insertRows(db::Database& database, const QString& table, const QStringList& cols,
                const QList<QVariantList>& rows)
{
    // With no rows, no statement is run.
    if (rows.isEmpty())
        return;
    // Caps a statement at 900 bound values. With 12 columns that is 75 rows per statement, 900
    // values in all; with more than 900 columns std::max keeps it at one row.
    const int perStatement = std::max<int>(1, 900 / int(cols.size()));
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    // A group of one placeholder per column, such as "(?, ?, ?)" for three columns.
    const QString group = "(" + marks.join(", ") + ")";
    // Builds one INSERT that carries `groups` rows, listing the groups after VALUES.
    auto statement = [&](int groups) {
        QStringList g;
        for (int i = 0; i < groups; ++i)
            g << group;
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, cols.join(", "), g.join(", "));
    };
    // The largest multiple of perStatement that fits in rows.size(). For 200 rows at 75 per
    // statement, 150 rows go in two full statements and the last 50 go in a shorter one.
    const int full = int(rows.size()) / perStatement * perStatement;
    // Each batch entry concatenates the values of up to perStatement consecutive rows and is one
    // parameter list for the statement. Every row must hold exactly cols.size() values, or the
    // values no longer line up with the placeholders.
    auto flatten = [&](int from, int to) {
        QList<QVariantList> batch;
        for (int i = from; i < to;) {
            QVariantList values;
            const int end = std::min(to, i + perStatement);
            for (; i < end; ++i)
                values += rows.at(i);
            batch << values;
        }
        return batch;
    };
    if (full > 0)
        database.execBatch(statement(perStatement), flatten(0, full));
    // The remainder needs a statement of its own, because the statement text fixes how many rows
    // it carries.
    if (full < rows.size())
        database.execBatch(statement(int(rows.size()) - full), flatten(full, int(rows.size())));
}

// Client names are made from two of these words, drawn at random, plus a running number.
const QStringList kWords = {"Acme",   "Blue",    "Cedar",  "Delta",  "Eagle",   "Falcon", "Granite", "Harbor",
                            "Iron",   "Juniper", "Keystone", "Liberty", "Maple", "Nexus",  "Oak",     "Pioneer",
                            "Quarry", "River",   "Summit", "Titan",  "Union",   "Valley", "Western", "Yukon"};
// Some entries start lowercase, so case-sensitive and case-insensitive orderings of the generated
// names differ.
const QStringList kLast = {"Smith",  "johnson", "Williams", "Brown", "Jones",  "garcia", "Miller", "Davis",
                           "Rodriguez", "Martinez", "Hernandez", "lopez", "Gonzalez", "Wilson", "Anderson"};
// Free text as people write it: `sentences` sentences (none: empty text), varying with i.
QString longText(int i, int sentences)
{
    // The sentences are taken in turn, starting at i modulo six. For i = 4 and three sentences the
    // text is sentences 4, 5 and 0, joined by spaces.
    static const QStringList kSentences = {
        "Called the safety manager about the open items from the last visit and agreed on a date for the follow-up.",
        "The unit was out of service for two weeks after the brake inspection; the shop replaced both chambers.",
        "Driver file is missing the annual review of the driving record; requested a copy from the terminal office.",
        "Medical certificate expires next month, reminder sent to the driver and his dispatcher by e-mail and letter.",
        "Client asked whether the new trailers need a separate registration; explained the apportioned plates again.",
        "Roadside inspection found a cracked lamp lens and a logbook form-and-manner violation, both corrected on site.",
    };
    QString out;
    for (int s = 0; s < sentences; ++s) {
        if (s > 0)
            out += QLatin1Char(' ');
        out += kSentences[(i + s) % kSentences.size()];
    }
    return out;
}

const QStringList kFirst = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda",
                            "David", "Elizabeth", "William", "Barbara"};

// Holds the target database, the progress flag and a seeded random generator; run creates the
// whole firm and returns its key IDs.
class Generator {
public:
    Generator(db::Database& database, bool verbose) : db_(database), verbose_(verbose) {}

    // Relies on EmployeeType already holding a row named "Admin" and on ServiceContractBillPeriod
    // holding at least one row. A missing row gives NULL, which becomes ID 0.
    Firm run(const FirmSize& size)
    {
        QElapsedTimer total;
        total.start();
        Firm firm;
        // Generating a firm takes far longer than a save may wait for a lock.
        db::Transaction transaction(db_, db::Access::LongChange);
        // A fixed time rather than the clock, so every generated firm gets the same entry times.
        const QDateTime now(QDate(2011, 3, 1), QTime(9, 30));

        // Only the admin gets this type; every other employee gets type 0.
        const qint64 adminType = db_.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"Admin"}).toLongLong();
        // Returns the new employee's ID. An inactive employee gets no hire date, and the
        // six-sentence responsibilities text varies with the lengths of the username and last
        // name.
        auto employee = [&](const QString& user, const QString& last, const QString& first, bool manager,
                            bool specialist, qint64 type, bool inactive = false) {
            return db::insertRecord(db_, "Employee",
                                    {{"Username", user}, {"LastName", last}, {"FirstName", first},
                                     {"ContractManager", manager ? 1 : 0}, {"ContractSpecialist", specialist ? 1 : 0},
                                     {"UserTypeID", type}, {"Inactive", inactive ? 1 : 0},
                                     {"Address1", "12 Depot Rd"}, {"City", "Tulsa"}, {"State", "OK"},
                                     {"HireDate", inactive ? QVariant() : QVariant(QDate(2004, 3, 1))},
                                     {"WorkResponsibilities", longText(user.size() + last.size(), 6)}});
        };
        // generateFirm finds these three again by the usernames "admin", "boss" and "sid", so the
        // names must match that lookup.
        firm.adminID = employee("admin", "Admin", "Ada", false, false, adminType);
        firm.managerID = employee("boss", "Boss", "Bea", true, false, 0);
        firm.specialistID = employee("sid", "Serra", "Sid", false, true, 0);
        QList<qint64> staff;
        // Twenty active staff without usernames, all specialists and every second one a manager.
        // Their IDs are reused for contract specialists and client contacts.
        for (int i = 0; i < 20; ++i)
            staff << employee(QString(), kLast[i % kLast.size()], kFirst[i % kFirst.size()], i % 2 == 0, true, 0);
        // Staff who left: still named on old records, no longer offered.
        for (int i = 0; i < 10; ++i)
            employee(QString(), kLast[(i + 5) % kLast.size()], kFirst[(i + 3) % kFirst.size()], i % 3 == 0, i % 2 == 0,
                     0, true);

        // Inserts each name into a lookup table and returns the IDs in the same order as the
        // names, so later rows can pick a type with i modulo the list's size.
        auto types = [&](const QString& table, const QStringList& names) {
            QList<qint64> ids;
            for (const QString& n : names)
                ids << db::insertRecord(db_, table, {{"Name", n}, {"EnteredDate", now}});
            return ids;
        };
        const QList<qint64> customerTypes = types("CustomerType", {"Carrier", "Broker", "Shipper"});
        const QList<qint64> vehicleTypes = types("VehicleType", {"Tractor", "Trailer", "Straight Truck", "Bus", "Van"});
        const QList<qint64> testTypes = types("DrugAlcoholTestType", {"Random", "Pre-Employment", "Post-Accident"});
        const QList<qint64> docTypes = types("RegistrationDocType", {"Title", "IRP", "IFTA", "Permit"});
        const QList<qint64> contactTypes = types("CustomerContactType", {"Visit", "Call", "E-Mail"});
        // The value of the first row by ID, used as every contract's bill period.
        const qint64 monthly = db_.scalar("SELECT ID FROM ServiceContractBillPeriod ORDER BY ID").toLongLong();

        step("clients");
        QList<QVariantList> rows;
        // The order of each row's values must match the column list passed to insertRows below.
        // Phone1 is NULL for clients 0, 6, 12 and so on.
        for (int i = 0; i < size.clients; ++i) {
            const QString name = QStringLiteral("%1 %2 Freight %3")
                                     .arg(kWords[rng_.bounded(int(kWords.size()))],
                                          kWords[rng_.bounded(int(kWords.size()))])
                                     .arg(i + 1);
            // Every tenth client no longer does business with the firm.
            rows << QVariantList{name, "1 Main St", "Tulsa", "OK", "74101",
                                 i % 6 == 0 ? QVariant() : QVariant("918-555-0100"),
                                 customerTypes[i % customerTypes.size()], i % 10 == 9 ? 1 : 0,
                                 "DOT-" + QString::number(100000 + i), longText(i, 1 + i % 8), now, "bench"};
        }
        insertRows(db_, "Customer",
                   {"Name", "Address1", "City", "State", "Zip", "Phone1", "TypeID", "InActive", "DOTNumber", "Notes",
                    "EnteredDate", "EnteredBy"},
                   rows);
        // Contracts point at firstClient plus an offset, which relies on the clients having
        // consecutive IDs starting at this minimum.
        const qint64 firstClient = db_.scalar("SELECT MIN(ID) FROM Customer").toLongLong();

        step("contracts");
        rows.clear();
        // Contracts go round the clients in turn, so 200 contracts over 50 clients give each
        // client four. Their contract months cycle through the year.
        for (int i = 0; i < size.contracts; ++i)
            rows << QVariantList{firstClient + (i % size.clients), "Active", "Billing", "1 Main St", "Tulsa", "OK",
                                 QDate(size.firstContractYear, 1 + i % 12, 1), monthly, 250.0, firm.managerID, now, "bench"};
        insertRows(db_, "ServiceContract",
                   {"CustomerID", "Status", "BillTo", "Address1", "City", "State", "ContractDate", "BillPeriodID",
                    "BillAmount", "ContractManagerID", "EnteredDate", "EnteredBy"},
                   rows);
        // The IDs are read back in ascending order, so the first one is the big contract, which is
        // the same contract generateFirm picks with MIN(ID).
        QList<qint64> contracts;
        {
            QSqlQuery q = db_.query("SELECT ID FROM ServiceContract ORDER BY ID");
            while (q.next())
                contracts << q.value(0).toLongLong();
        }
        firm.contracts = int(contracts.size());
        firm.bigContractID = contracts.first();
        rows.clear();
        // Even-indexed contracts get the specialist "sid" plus one staff member, odd ones only the
        // staff member. With 200 contracts that makes 300 rows.
        for (int i = 0; i < contracts.size(); ++i) {
            if (i % 2 == 0)
                rows << QVariantList{contracts[i], firm.specialistID};
            rows << QVariantList{contracts[i], staff[i % staff.size()]};
        }
        insertRows(db_, "ServiceContractSpecialist", {"ServiceContractID", "EmployeeID"}, rows);

        // How many records of a kind each contract holds: the big one many, the others a few.
        auto perContract = [&](int big, int ordinary) {
            QList<QPair<qint64, int>> counts;
            for (int i = 0; i < contracts.size(); ++i)
                counts << qMakePair(contracts[i], i == 0 ? big : ordinary);
            return counts;
        };
        const int n = size.recordsPerContract;
        // A third of the usual count, but at least one: 10 gives 3, and 2 gives 1.
        const int few = std::max(1, n / 3);

        step("vehicles");
        // i counts within a contract, so unit numbers restart at T-1 in each contract. Every tenth
        // vehicle is out of service with a date.
        generate("Vehicle",
                 {"ContractID", "Unit", "UnitYear", "Make", "Model", "VIN", "PAIDue", "TagNumber", "TagExpiration",
                  "TireSize", "TypeID", "Location", "NotInService", "NotInServiceDate", "Notes", "EnteredBy",
                  "EnteredDate", "EditedBy", "EditedDate"},
                 perContract(size.bigContractVehicles, n), [&](qint64 c, int i) {
                     return QVariantList{c, QStringLiteral("T-%1").arg(i + 1), QString::number(2000 + i % 12),
                                         kWords[i % kWords.size()], "Model " + QString::number(i % 7),
                                         QStringLiteral("1HGBH41JXMN%1").arg(100000 + i), dateOrNull(i, 5),
                                         "TAG" + QString::number(i), dateOrNull(i + 40, 9), "11R22.5",
                                         vehicleTypes[i % vehicleTypes.size()], "Yard", i % 10 == 0 ? 1 : 0,
                                         i % 10 == 0 ? QVariant(date(i + 7)) : QVariant(), longText(i, i % 7),
                                         "bench", now, editedBy(i), editedDate(i, now)};
                 });
        step("drivers");
        generate("Driver",
                 {"ContractID", "LastName", "FirstName", "MiddleName", "Suffix", "Address1", "Address2", "City",
                  "State", "Zip", "Phone1", "Phone2", "Phone3", "Email", "DOB", "SSN", "CDL", "DLNumber", "DLState",
                  "DLClass", "DLExpire", "MCExpire", "MVRExpire", "COVExpire", "PreEmp", "HireDate", "Terminated",
                  "TermDate", "TerminatedReason", "Suspended", "Notes", "Location", "EnteredBy", "EnteredDate",
                  "EditedBy", "EditedDate"},
                 perContract(size.bigContractDrivers, n), [&](qint64 c, int i) {
                     // One driver in ten has left (18,000 of the big contract's 20,000 still
                     // drive), one in twenty is suspended; dates nobody entered stay NULL.
                     const bool terminated = i % 10 == 9;
                     // The last name cycles through 15 entries, the first name changes every three
                     // rows, and the middle letter runs A to Z. For i = 4 this gives Jones, Mary,
                     // E.
                     return QVariantList{c, kLast[i % kLast.size()], kFirst[(i / 3) % kFirst.size()],
                                         QString(QChar('A' + i % 26)), i % 20 == 0 ? "Jr" : "",
                                         QString::number(i) + " Elm St", i % 4 == 0 ? QVariant() : QVariant("Apt 2"),
                                         "Tulsa", "OK", "74101", "918-555-0101", i % 3 ? QVariant() : QVariant("918-555-0199"),
                                         "", "driver@example.com", dateOrNull(i - 12000, 8), "123-45-6789",
                                         i % 3 ? 1 : 0, "D" + QString::number(1000000 + i), "OK", "A",
                                         dateOrNull(i + 100, 6), date(i + 200), dateOrNull(i + 300, 11),
                                         date(i + 400), 1, dateOrNull(i - 2000, 13), terminated ? 1 : 0,
                                         terminated ? QVariant(date(i + 500)) : QVariant(),
                                         terminated ? QVariant(longText(i, 2)) : QVariant(), i % 20 == 7 ? 1 : 0,
                                         longText(i, i % 3), "Yard", "bench", now, editedBy(i), editedDate(i, now)};
                 });
        step("issues");
        const QStringList categories = {"Vehicle", "Driver", "Accident", "Roadside Inspection"};
        generate("Issues",
                 {"ContractID", "Category", "ItemID", "ItemDesc", "IssueDate", "DueDate", "Status", "Priority",
                  "Description", "EnteredBy", "EnteredDate", "EditedBy", "EditedDate"},
                 perContract(size.bigContractIssues, few), [&](qint64 c, int i) {
                     // ItemID is just the row index within the contract. Status is Closed when i
                     // is a multiple of 3.
                     return QVariantList{c, categories[i % categories.size()], i, "Item " + QString::number(i),
                                         date(i), dateOrNull(i + 30, 4), i % 3 ? "Open" : "Closed",
                                         i % 4 == 0 ? "High" : "Medium", longText(i, 1 + i % 6), "bench", now,
                                         editedBy(i), editedDate(i, now)};
                 });
        // The big contract gets 1,000 of each of the remaining kinds, and a tenth of that, 100,
        // onsite reports.
        const int bigOther = 1000;
        step("accidents");
        generate("Accident",
                 {"ContractID", "AccidentDate", "DriverName", "VehicleDesc", "CityState", "NumberInjured",
                  "NumberFatal", "VehicleTowed", "HazMatRelease", "AccidentReport", "Recordable", "Description",
                  "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     // AccidentReport is always 1, Recordable alternates with i, and HazMatRelease
                     // is NULL for every fifth row.
                     return QVariantList{c, dateOrNull(i, 17), "Smith, John", "T-1", "Tulsa, OK", i % 3, 0, 1,
                                         i % 5 == 0 ? QVariant() : QVariant(0), 1, i % 2, longText(i, 1 + i % 4),
                                         "bench", now};
                 });
        step("roadside inspections");
        generate("RoadsideInspection",
                 {"ContractID", "InspectionDate", "DriverName", "Vehicle1Desc", "HaveCopy", "InspectionDesc",
                  "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, dateOrNull(i, 19), "Smith, John", "T-1", 1, longText(i, i % 4), "bench",
                                         now};
                 });
        step("drug and alcohol tests");
        generate("DrugAlcoholTest",
                 {"ContractID", "TestDate", "DriverName", "TestTypeID", "TestPositive", "Billable", "Notes",
                  "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Smith, John", testTypes[i % testTypes.size()], 0, 1,
                                         longText(i, i % 3), "bench", now};
                 });
        step("registration documents");
        generate("RegistrationDoc", {"ContractID", "TypeID", "ExpDate", "Notes", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, docTypes[i % docTypes.size()], dateOrNull(i + 365, 7), longText(i, i % 3),
                                         "bench", now};
                 });
        step("safety scores");
        generate("SafetyScore",
                 {"ContractID", "ScoreDate", "Score1", "Score2", "Score3", "Score4", "Score5", "Score6", "Score7",
                  "Score8", "Notes", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     // Score4 is NULL whenever i is a multiple of 4.
                     return QVariantList{c, date(i), 72.5, 10.0, 0.0, i % 4 ? QVariant(0.0) : QVariant(), 55.0, 0.0,
                                         12.5, 80.0, longText(i, i % 3), "bench", now};
                 });
        step("client contacts");
        generate("CustomerContact",
                 {"ContractID", "EmployeeID", "StartTime", "EndTime", "ContactTypeID", "TravelTime",
                  "ShortDescription", "Location", "Status", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     // Each contact starts at nine and ends 5,400 seconds, that is 90 minutes,
                     // later.
                     const QDateTime start(date(i), QTime(9, 0));
                     return QVariantList{c, staff[i % staff.size()], start, start.addSecs(5400),
                                         contactTypes[i % contactTypes.size()], 0.5, "Quarterly review", "Office",
                                         "Closed", "bench", now};
                 });
        step("notes");
        generate("ContractNote", {"ContractID", "NoteDate", "Note", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Called the client about item " + QString::number(i) + ". " +
                                                             longText(i, 1 + i % 9),
                                         "bench", now};
                 });
        step("onsite reports");
        generate("OnsiteContract", {"ContractID", "ReportDate", "Notes", "ReportData", "EnteredBy", "EnteredDate"},
                 perContract(bigOther / 10, 1), [&](qint64 c, int i) {
                     // Each report carries a 20,000-character ReportData, so these rows are large.
                     // Every other contract gets one report.
                     return QVariantList{c, date(i), "Annual visit", QString(20000, QChar('x')), "bench", now};
                 });
        step("invoices");
        generate("Invoice",
                 {"ContractID", "CustomerID", "InvoiceDate", "Total", "Paid", "QBID", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     // Every invoice points at the first client, and only odd-indexed invoices get
                     // a QBID.
                     return QVariantList{c, firstClient, date(i), 250.0 + i, 0.0, i % 2 ? "TX-" + QString::number(i) : "",
                                         "bench", now};
                 });

        // Every insert since the transaction opened becomes visible here at once.
        transaction.commit();
        // Prints nothing but flushes the progress already written.
        step(nullptr);
        if (verbose_)
            std::printf("  generated in %.1f s\n", total.elapsed() / 1000.0);
        return firm;
    }

private:
    // Maps i to a day 0 to 2999 after a fixed start. The double modulo keeps negative i in range:
    // -12000 gives day 0, and -2001 gives -2001, then 999.
    QDate date(int i) const { return QDate(2005, 1, 1).addDays(((i % 3000) + 3000) % 3000); }
    // A date left empty for one row in `every`, as real records have them.
    QVariant dateOrNull(int i, int every) const { return ((i % every) + every) % every == 0 ? QVariant() : QVariant(date(i)); }
    // Records nobody has saved since they were entered have no edited pair.
    static QVariant editedBy(int i) { return i % 3 == 0 ? QVariant() : QVariant("bench"); }
    // editedBy and editedDate are both NULL for the same rows, those with i a multiple of 3, so a
    // record has both values or neither. Edited dates go back up to 399 days from now.
    static QVariant editedDate(int i, const QDateTime& now) { return i % 3 == 0 ? QVariant() : QVariant(now.addDays(-(i % 400))); }

    // Builds all rows of the table in memory, contract by contract in the order of counts, then
    // writes them with a single insertRows call.
    template <class F>
    void generate(const QString& table, const QStringList& cols, const QList<QPair<qint64, int>>& counts, F row)
    {
        QList<QVariantList> rows;
        for (const auto& [contract, count] : counts)
            for (int i = 0; i < count; ++i)
                rows << row(contract, i);
        insertRows(db_, table, cols, rows);
    }

    // Does nothing unless verbose. With a null label it only flushes the output.
    void step(const char* what)
    {
        if (!verbose_)
            return;
        if (what)
            std::printf("  %s...\n", what);
        std::fflush(stdout);
    }

    db::Database& db_;
    bool verbose_;
    // With a fixed seed, the random client names come out the same in every generated firm.
    QRandomGenerator rng_{20110301};
};

} // namespace

namespace {

// The tables of a firm's clients and contracts, parents first, with the columns that point at
// a row of another copied table.
struct CopiedTable {
    const char* name;
    // The column and the table whose IDs it holds. copyFirm shifts the column's values by that
    // table's largest ID.
    QList<QPair<const char*, const char*>> references;   // column, table it points into
};
// Listed parents first, so each copied row's shifted references point at rows that are already
// copied. A table without its own ID must list at least one reference, because copyFirm selects
// its rows by the first one.
const CopiedTable kCopied[] = {
    {"Customer", {}},
    {"ServiceContract", {{"CustomerID", "Customer"}}},
    {"ServiceContractSpecialist", {{"ServiceContractID", "ServiceContract"}}},
    {"Vehicle", {{"ContractID", "ServiceContract"}}},
    {"Driver", {{"ContractID", "ServiceContract"}}},
    {"Issues", {{"ContractID", "ServiceContract"}}},
    {"Accident", {{"ContractID", "ServiceContract"}}},
    {"RoadsideInspection", {{"ContractID", "ServiceContract"}}},
    {"DrugAlcoholTest", {{"ContractID", "ServiceContract"}}},
    {"RegistrationDoc", {{"ContractID", "ServiceContract"}}},
    {"SafetyScore", {{"ContractID", "ServiceContract"}}},
    {"CustomerContact", {{"ContractID", "ServiceContract"}}},
    {"ContractNote", {{"ContractID", "ServiceContract"}}},
    {"OnsiteContract", {{"ContractID", "ServiceContract"}}},
    {"Invoice", {{"ContractID", "ServiceContract"}, {"CustomerID", "Customer"}}},
    {"CustomerContactTask", {{"ContactID", "CustomerContact"}, {"InvoiceID", "Invoice"}}},
    {"InvoiceItems", {{"InvoiceID", "Invoice"}, {"ContractID", "ServiceContract"}}},
};

// Copy k of every row gets the ID the row has plus k times the table's largest ID, and so do
// the IDs it points at; a client's name gets the copy's number.
void copyFirm(db::Database& database, int scale, bool verbose)
{
    // The largest ID of each table with its own IDs, read before anything is copied so the spans
    // stay the size of the original firm. Tables without IDs get no entry, and span.value returns
    // 0 for them.
    QHash<QString, qint64> span;
    for (const CopiedTable& t : kCopied)
        if (db::schema::findTable(t.name)->hasId())
            span[t.name] = database.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(t.name)).toLongLong();
    db::Transaction transaction(database, db::Access::LongChange);
    for (const CopiedTable& t : kCopied) {
        if (verbose) {
            std::printf("  %d copies of %s...\n", scale - 1, t.name);
            std::fflush(stdout);
        }
        const db::schema::Table* table = db::schema::findTable(t.name);
        // Each column as the copy selects it, and what the copy's "?" in it stands for: an ID
        // moved by a table's largest ID times the copy's number, or the name's suffix.
        QStringList columns, values;
        // One function per "?" in column order, giving that placeholder's value for copy k.
        QList<std::function<QVariant(int k)>> marks;
        for (const db::schema::Column& c : table->columns) {
            columns << c.name;
            QString value = c.name;
            // A table's own ID moves by its own span, and a listed reference moves by its target's
            // span instead. With 50 customers, copy 2 turns customer 7 into 107, and a contract's
            // CustomerID of 7 into 107 as well.
            const char* moved = c.type == db::schema::Type::Id ? t.name : nullptr;
            for (const auto& [column, target] : t.references)
                if (c.name == QLatin1String(column))
                    moved = target;
            if (moved) {
                value += " + ?";
                marks << [&span, moved](int k) { return QVariant(k * span.value(moved)); };
            } else if (QLatin1String(t.name) == QLatin1String("Customer") && c.name == QLatin1String("Name")) {
                value += " || ?";
                marks << [](int k) { return QVariant(QStringLiteral(" (%1)").arg(k + 1)); };
            }
            values << value;
        }
        // Only the rows of the first copy are copied: those of a table without IDs of its own by
        // the ID of the row they belong to.
        const QString firstCopy = table->hasId() ? QStringLiteral("ID") : QString::fromLatin1(t.references.first().first);
        const qint64 firstCopyEnd = span.value(table->hasId() ? t.name : t.references.first().second);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 <= ?")
                                .arg(t.name, columns.join(", "), values.join(", "), firstCopy);
        // scale - 1 copies; a scale of 1 copies nothing.
        for (int k = 1; k < scale; ++k) {
            QVariantList params;
            for (const auto& mark : marks)
                params << mark(k);
            // The marks' values come first, then the original table's last key for the WHERE.
            database.exec(sql, params << firstCopyEnd);
        }
        // The database's own numbering goes on after the copies.
        if (table->hasId() && database.dialect().isPostgres())
            database.query(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), (SELECT MAX(ID) FROM %1))")
                               .arg(t.name),
                           {QString::fromLatin1(t.name).toLower()});
    }
    // All copies of all tables are committed together.
    transaction.commit();
}

} // namespace

// Generates a firm only when there are no contracts. Either way it reads the key IDs back from the
// database, then copies or checks the firm against the requested scale.
Firm generateFirm(db::Database& database, const FirmSize& size, bool verbose, int scale)
{
    Firm firm;
    if (database.scalar("SELECT COUNT(*) FROM ServiceContract").toLongLong() == 0)
        firm = Generator(database, verbose).run(size);
    // Looks up an employee by username; a missing username gives 0.
    auto user = [&](const char* name) {
        return database.scalar("SELECT ID FROM Employee WHERE Username = ?", {QString::fromLatin1(name)}).toLongLong();
    };
    firm.adminID = user("admin");
    firm.managerID = user("boss");
    firm.specialistID = user("sid");
    // The lowest contract ID, the same contract Generator gave the large record counts.
    firm.bigContractID = database.scalar("SELECT MIN(ID) FROM ServiceContract").toLongLong();
    firm.contracts = database.scalar("SELECT COUNT(*) FROM ServiceContract").toInt();
    // How many whole firms of this size the database holds, or 0 when the count is not a multiple.
    // 400 contracts with a size of 200 give 2, and 300 give 0.
    const int held = firm.contracts % size.contracts == 0 ? firm.contracts / size.contracts : 0;
    // Only a database holding exactly one firm is copied. Otherwise it must already hold `scale`
    // firms: scale 3 accepts 600 contracts of 200 without copying but rejects 400.
    if (held == 1 && scale > 1) {
        QElapsedTimer t;
        t.start();
        copyFirm(database, scale, verbose);
        firm.contracts = database.scalar("SELECT COUNT(*) FROM ServiceContract").toInt();
        if (verbose)
            std::printf("  copied in %.1f s\n", t.elapsed() / 1000.0);
    } else if (held != scale) {
        std::fprintf(stderr, "The database holds %d contracts, not the firm of %d contracts %d times.\n", firm.contracts,
                     size.contracts, scale);
        // On a mismatch the firm is returned with a contract count of 0, before scale is set.
        firm.contracts = 0;
        return firm;
    }
    firm.scale = scale;
    if (verbose && scale > 1)
        std::printf("The firm %d times: %d contracts\n", scale, firm.contracts);
    return firm;
}

// Reads the arguments after the program name. --runs is accepted only when N is at least 5 and
// --scale only when N is at least 1. An unknown option, a missing value or a rejected number
// prints the usage and returns false. Without options, --only, --runs and --scale are usage errors
// too.
bool readArguments(const QStringList& args, const char* program, QString& connection, FirmSize& size,
                   RunOptions* options)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            connection = args[++i];
        } else if (options && args[i] == "--only" && i + 1 < args.size()) {
            options->only = args[++i];
        } else if (options && args[i] == "--runs" && i + 1 < args.size() && args[i + 1].toInt() >= 5) {
            options->runs = args[++i].toInt();
        } else if (options && args[i] == "--scale" && i + 1 < args.size() && args[i + 1].toInt() >= 1) {
            options->scale = args[++i].toInt();
        } else if (args[i] == "--small") {
            // --small shrinks only the clients, contracts and the big contract's counts;
            // recordsPerContract and the contract year keep their values.
            size.clients = 50;
            size.contracts = 200;
            size.bigContractVehicles = size.bigContractDrivers = 2000;
            size.bigContractIssues = 500;
        } else {
            std::fprintf(stderr, "usage: %s [--db CONNECTION] [--small]%s\n", program,
                         options ? " [--only TEXT] [--runs N] [--scale N]" : "");
            return false;
        }
    }
    return true;
}

} // namespace bench
