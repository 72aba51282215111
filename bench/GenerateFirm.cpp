#include "GenerateFirm.h"

#include "db/Record.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// Many rows per statement and one transaction per table: a row per round trip would make
// a server database take minutes to fill.
void insertRows(db::Database& database, const QString& table, const QStringList& cols,
                const QList<QVariantList>& rows)
{
    if (rows.isEmpty())
        return;
    const int perStatement = std::max<int>(1, 900 / int(cols.size()));
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << "?";
    const QString group = "(" + marks.join(", ") + ")";
    auto statement = [&](int groups) {
        QStringList g;
        for (int i = 0; i < groups; ++i)
            g << group;
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, cols.join(", "), g.join(", "));
    };
    const int full = int(rows.size()) / perStatement * perStatement;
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
    if (full < rows.size())
        database.execBatch(statement(int(rows.size()) - full), flatten(full, int(rows.size())));
}

const QStringList kWords = {"Acme",   "Blue",    "Cedar",  "Delta",  "Eagle",   "Falcon", "Granite", "Harbor",
                            "Iron",   "Juniper", "Keystone", "Liberty", "Maple", "Nexus",  "Oak",     "Pioneer",
                            "Quarry", "River",   "Summit", "Titan",  "Union",   "Valley", "Western", "Yukon"};
const QStringList kLast = {"Smith",  "johnson", "Williams", "Brown", "Jones",  "garcia", "Miller", "Davis",
                           "Rodriguez", "Martinez", "Hernandez", "lopez", "Gonzalez", "Wilson", "Anderson"};
const QStringList kFirst = {"James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda",
                            "David", "Elizabeth", "William", "Barbara"};

class Generator {
public:
    Generator(db::Database& database, bool verbose) : db_(database), verbose_(verbose) {}

    Firm run(const FirmSize& size)
    {
        QElapsedTimer total;
        total.start();
        Firm firm;
        db::Transaction transaction(db_);
        const QDateTime now(QDate(2011, 3, 1), QTime(9, 30));

        const qint64 adminType = db_.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"Admin"}).toLongLong();
        auto employee = [&](const QString& user, const QString& last, const QString& first, bool manager,
                            bool specialist, qint64 type) {
            return db::insertRecord(db_, "Employee",
                                    {{"Username", user}, {"LastName", last}, {"FirstName", first},
                                     {"ContractManager", manager ? 1 : 0}, {"ContractSpecialist", specialist ? 1 : 0},
                                     {"UserTypeID", type}, {"Inactive", 0}});
        };
        firm.adminID = employee("admin", "Admin", "Ada", false, false, adminType);
        firm.managerID = employee("boss", "Boss", "Bea", true, false, 0);
        firm.specialistID = employee("sid", "Serra", "Sid", false, true, 0);
        QList<qint64> staff;
        for (int i = 0; i < 20; ++i)
            staff << employee(QString(), kLast[i % kLast.size()], kFirst[i % kFirst.size()], i % 2 == 0, true, 0);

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
        const qint64 monthly = db_.scalar("SELECT ID FROM ServiceContractBillPeriod ORDER BY ID").toLongLong();

        step("clients");
        QList<QVariantList> rows;
        for (int i = 0; i < size.clients; ++i) {
            const QString name = QStringLiteral("%1 %2 Freight %3")
                                     .arg(kWords[rng_.bounded(int(kWords.size()))],
                                          kWords[rng_.bounded(int(kWords.size()))])
                                     .arg(i + 1);
            rows << QVariantList{name, "1 Main St", "Tulsa", "OK", "74101", "918-555-0100",
                                 customerTypes[i % customerTypes.size()], 0, "DOT-" + QString::number(100000 + i),
                                 now, "bench"};
        }
        insertRows(db_, "Customer",
                   {"Name", "Address1", "City", "State", "Zip", "Phone1", "TypeID", "InActive", "DOTNumber",
                    "EnteredDate", "EnteredBy"},
                   rows);
        const qint64 firstClient = db_.scalar("SELECT MIN(ID) FROM Customer").toLongLong();

        step("contracts");
        rows.clear();
        for (int i = 0; i < size.contracts; ++i)
            rows << QVariantList{firstClient + (i % size.clients), "Active", "Billing", "1 Main St", "Tulsa", "OK",
                                 QDate(2009, 1 + i % 12, 1), monthly, 250.0, firm.managerID, now, "bench"};
        insertRows(db_, "ServiceContract",
                   {"CustomerID", "Status", "BillTo", "Address1", "City", "State", "ContractDate", "BillPeriodID",
                    "BillAmount", "ContractManagerID", "EnteredDate", "EnteredBy"},
                   rows);
        QList<qint64> contracts;
        {
            QSqlQuery q = db_.query("SELECT ID FROM ServiceContract ORDER BY ID");
            while (q.next())
                contracts << q.value(0).toLongLong();
        }
        firm.contracts = int(contracts.size());
        firm.bigContractID = contracts.first();
        rows.clear();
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
        const int few = std::max(1, n / 3);

        step("vehicles");
        generate("Vehicle",
                 {"ContractID", "Unit", "UnitYear", "Make", "Model", "VIN", "PAIDue", "TagNumber", "TagExpiration",
                  "TireSize", "TypeID", "Location", "NotInService", "NotInServiceDate", "Notes", "EnteredBy",
                  "EnteredDate", "EditedBy", "EditedDate"},
                 perContract(size.bigContractVehicles, n), [&](qint64 c, int i) {
                     return QVariantList{c, QStringLiteral("T-%1").arg(i + 1), QString::number(2000 + i % 12),
                                         kWords[i % kWords.size()], "Model " + QString::number(i % 7),
                                         QStringLiteral("1HGBH41JXMN%1").arg(100000 + i), date(i), "TAG" + QString::number(i),
                                         date(i + 40), "11R22.5", vehicleTypes[i % vehicleTypes.size()], "Yard",
                                         i % 10 == 0 ? 1 : 0, i % 10 == 0 ? QVariant(date(i + 7)) : QVariant(),
                                         "Unit notes " + QString::number(i), "bench", now, "bench", now};
                 });
        step("drivers");
        generate("Driver",
                 {"ContractID", "LastName", "FirstName", "MiddleName", "Suffix", "Address1", "Address2", "City",
                  "State", "Zip", "Phone1", "Phone2", "Phone3", "Email", "DOB", "SSN", "CDL", "DLNumber", "DLState",
                  "DLClass", "DLExpire", "MCExpire", "MVRExpire", "COVExpire", "PreEmp", "HireDate", "Terminated",
                  "TermDate", "Suspended", "Location", "EnteredBy", "EnteredDate", "EditedBy", "EditedDate"},
                 perContract(size.bigContractDrivers, n), [&](qint64 c, int i) {
                     return QVariantList{c, kLast[i % kLast.size()], kFirst[(i / 3) % kFirst.size()],
                                         QString(QChar('A' + i % 26)), i % 20 == 0 ? "Jr" : "",
                                         QString::number(i) + " Elm St", "", "Tulsa", "OK", "74101", "918-555-0101",
                                         "", "", "driver@example.com", date(i - 12000), "123-45-6789", i % 3 ? 1 : 0,
                                         "D" + QString::number(1000000 + i), "OK", "A", date(i + 100), date(i + 200),
                                         date(i + 300), date(i + 400), 1, date(i - 2000), 0, QVariant(), 0, "Yard",
                                         "bench", now, "bench", now};
                 });
        step("issues");
        const QStringList categories = {"Vehicle", "Driver", "Accident", "Roadside Inspection"};
        generate("Issues",
                 {"ContractID", "Category", "ItemID", "ItemDesc", "IssueDate", "DueDate", "Status", "Priority",
                  "Description", "EnteredBy", "EnteredDate", "EditedBy", "EditedDate"},
                 perContract(size.bigContractIssues, few), [&](qint64 c, int i) {
                     return QVariantList{c, categories[i % categories.size()], i, "Item " + QString::number(i),
                                         date(i), date(i + 30), i % 3 ? "Open" : "Closed",
                                         i % 4 == 0 ? "High" : "Medium", "Follow up item " + QString::number(i),
                                         "bench", now, "bench", now};
                 });
        const int bigOther = 1000;
        step("accidents");
        generate("Accident",
                 {"ContractID", "AccidentDate", "DriverName", "VehicleDesc", "CityState", "NumberInjured",
                  "NumberFatal", "VehicleTowed", "HazMatRelease", "AccidentReport", "Recordable", "Description",
                  "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Smith, John", "T-1", "Tulsa, OK", i % 3, 0, 1, 0, 1, i % 2,
                                         "Rear-end collision", "bench", now};
                 });
        step("roadside inspections");
        generate("RoadsideInspection",
                 {"ContractID", "InspectionDate", "DriverName", "Vehicle1Desc", "HaveCopy", "InspectionDesc",
                  "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Smith, John", "T-1", 1, "Level 1", "bench", now};
                 });
        step("drug and alcohol tests");
        generate("DrugAlcoholTest",
                 {"ContractID", "TestDate", "DriverName", "TestTypeID", "TestPositive", "Billable", "Notes",
                  "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Smith, John", testTypes[i % testTypes.size()], 0, 1, "",
                                         "bench", now};
                 });
        step("registration documents");
        generate("RegistrationDoc", {"ContractID", "TypeID", "ExpDate", "Notes", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, docTypes[i % docTypes.size()], date(i + 365), "", "bench", now};
                 });
        step("safety scores");
        generate("SafetyScore",
                 {"ContractID", "ScoreDate", "Score1", "Score2", "Score3", "Score4", "Score5", "Score6", "Score7",
                  "Score8", "Notes", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), 72.5, 10.0, 0.0, 0.0, 55.0, 0.0, 12.5, 80.0, "", "bench", now};
                 });
        step("client contacts");
        generate("CustomerContact",
                 {"ContractID", "EmployeeID", "StartTime", "EndTime", "ContactTypeID", "TravelTime",
                  "ShortDescription", "Location", "Status", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     const QDateTime start(date(i), QTime(9, 0));
                     return QVariantList{c, staff[i % staff.size()], start, start.addSecs(5400),
                                         contactTypes[i % contactTypes.size()], 0.5, "Quarterly review", "Office",
                                         "Closed", "bench", now};
                 });
        step("notes");
        generate("ContractNote", {"ContractID", "NoteDate", "Note", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Called the client about item " + QString::number(i), "bench",
                                         now};
                 });
        step("onsite reports");
        generate("OnsiteContract", {"ContractID", "ReportDate", "Notes", "ReportData", "EnteredBy", "EnteredDate"},
                 perContract(bigOther / 10, 1), [&](qint64 c, int i) {
                     return QVariantList{c, date(i), "Annual visit", QString(20000, QChar('x')), "bench", now};
                 });
        step("invoices");
        generate("Invoice",
                 {"ContractID", "CustomerID", "InvoiceDate", "Total", "Paid", "QBID", "EnteredBy", "EnteredDate"},
                 perContract(bigOther, few), [&](qint64 c, int i) {
                     return QVariantList{c, firstClient, date(i), 250.0 + i, 0.0, i % 2 ? "TX-" + QString::number(i) : "",
                                         "bench", now};
                 });

        transaction.commit();
        step(nullptr);
        if (verbose_)
            std::printf("  generated in %.1f s\n", total.elapsed() / 1000.0);
        return firm;
    }

private:
    QDate date(int i) const { return QDate(2005, 1, 1).addDays(((i % 3000) + 3000) % 3000); }

    template <class F>
    void generate(const QString& table, const QStringList& cols, const QList<QPair<qint64, int>>& counts, F row)
    {
        QList<QVariantList> rows;
        for (const auto& [contract, count] : counts)
            for (int i = 0; i < count; ++i)
                rows << row(contract, i);
        insertRows(db_, table, cols, rows);
    }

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
    QRandomGenerator rng_{20110301};
};

} // namespace

Firm generateFirm(db::Database& database, const FirmSize& size, bool verbose)
{
    if (database.scalar("SELECT COUNT(*) FROM ServiceContract").toLongLong() == 0)
        return Generator(database, verbose).run(size);
    Firm firm;
    auto user = [&](const char* name) {
        return database.scalar("SELECT ID FROM Employee WHERE Username = ?", {QString::fromLatin1(name)}).toLongLong();
    };
    firm.adminID = user("admin");
    firm.managerID = user("boss");
    firm.specialistID = user("sid");
    firm.bigContractID = database.scalar("SELECT MIN(ID) FROM ServiceContract").toLongLong();
    firm.contracts = database.scalar("SELECT COUNT(*) FROM ServiceContract").toInt();
    return firm;
}

bool readArguments(const QStringList& args, const char* program, QString& connection, FirmSize& size)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            connection = args[++i];
        } else if (args[i] == "--small") {
            size.clients = 50;
            size.contracts = 200;
            size.bigContractVehicles = size.bigContractDrivers = 2000;
            size.bigContractIssues = 500;
        } else {
            std::fprintf(stderr, "usage: %s [--db CONNECTION] [--small]\n", program);
            return false;
        }
    }
    return true;
}

} // namespace bench
