/*
 * Fills a database with a complete demo compliance firm, and offers helpers that stock a
 * configured accounting company file with billing item names. loadDemo checks the schema version
 * and refuses to touch a database that already holds clients or contracts unless forced. It then
 * runs a Loader inside one long transaction. The Loader can first empty the demo's tables, then
 * inserts rows in a fixed order in which later steps reuse ids that earlier steps kept: lookup
 * types and employees by name, clients and contracts by position, and the test and task ids that
 * the invoices bill. Every date is an offset from the instant the Loader was built.
 */
#include "Demo.h"

#include "accounting/QBSyncRuns.h"
#include "accounting/QbCompanyFile.h"
#include "data/OnsiteReports.h"
#include "data/QBSync.h"
#include "db/Password.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "db/Values.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <tuple>

// The demo firm: Keystone Fleet Compliance, a small firm that keeps six trucking and
// coach companies compliant. Every date is relative to the day of the load, so the
// calendar and the billing list always have something due.
//
// Logins: the demo adds no administrator (ferrow-admin add-admin does that). Two ordinary
// "User" employees can log in, with limited permissions:
//   tbrandt / Trucks-2026   (Tyler Brandt, contract specialist)
//   lnguyen / Fleet-2026    (Linh Nguyen, contract specialist)
// Every other demo employee has no user name and cannot log in. The administrators added before
// the demo (scripts/run adds "admin" first) join the firm: each serves three contracts, has a
// calendar filter that shows them and a report template of his own. User 1 (the first employee
// of the database; "admin" in scripts/run's order) has a template, the starting point of the
// template editor of every user without one.

namespace demo {

namespace {

using db::Fields;

// SQL below compares these against lower(Username), so they must stay lowercase; clear() and
// findAdministrators() bind exactly the two entries at positions 0 and 1.
const QStringList kDemoUsernames = {"tbrandt", "lnguyen"};

// The tables the demo fills, emptied by a forced load. Logins that are not the demo's own
// (an administrator added by add-admin) and the reference rows stay.
const QStringList kClearedTables = {
    "CustomerPricing", "ServiceContractSpecialist", "QBInvoicesToBeDeleted", "Vehicle", "ContractNote",
    "Driver", "Issues", "Accident", "RoadsideInspection", "RegistrationDoc", "DrugAlcoholTest",
    "SafetyScore", "CustomerContact", "CustomerContactTask", "OnsiteContract", "OnsiteContractTemplate",
    "tmpBilling", "Invoice", "InvoiceItems", "tmpBillingReport", "EmployeeWorkNotes", "EmployeeTask",
    "EmployeeTime", "CalendarFilter", "CalendarEvents", "Documents", "DocumentMap", "ServiceContract",
    "Customer", "Company", "CustomerType", "CustomerContactType", "DrugAlcoholTestType",
    "RegistrationDocType", "VehicleType", "EmployeeTimeType",
};

// The contact task type that stands for the drug and alcohol test; the seed supplies it.
constexpr int kDrugTestTaskType = 4;

// Example: last "Last", first "First", middle "M" gives "Last, First M"; an empty middle gives
// "Last, First " with the blank kept, and contacts() relies on that space-separated shape.
QString driverText(const QString& last, const QString& first, const QString& middle)
{
    // As the record editors list a driver: a missing middle name leaves the trailing blank.
    return last + ", " + first + " " + middle;
}

// Inserts the demo rows through one database handle. load() appends to its hashes and lists and
// never resets them, so each clear()/load() pass needs a fresh Loader.
class Loader {
public:
    // The clock is read once, so every day offset in one load is measured from the same date and
    // time, even if the load runs past midnight.
    explicit Loader(db::Database& database)
        : d_(database), today_(QDate::currentDate()), now_(QDateTime::currentDateTime())
    {
    }

    // Deletes the demo's rows; loadDemo calls it only on a forced load, before load(), inside the
    // same transaction.
    void clear();
    // Runs every inserting step in the one order that satisfies their dependencies.
    void load();

private:
    // One inserted client: its row id, its name (copied into each contract's BillTo), its primary
    // contact (quoted in contract notes) and the address and contact columns that each contract
    // copies.
    struct Client {
        qint64 id = 0;
        QString name;
        QString contact;
        Fields billTo; // the columns a contract copies from its client
    };
    // One inserted contract. client is a position in clients_, not a row id. drivers/driverNames
    // and vehicles/units are parallel lists that records() fills in insertion order, so position i
    // names the same driver or unit in both lists of a pair.
    struct Contract {
        qint64 id = 0;
        int client = 0;
        QList<qint64> drivers;
        QList<QString> driverNames;
        QList<qint64> vehicles;
        QList<QString> units;
    };

    // Every insert goes through here and returns the id that insertRecord reports for the new row;
    // callers keep it to link later rows.
    qint64 add(const QString& table, const Fields& fields) { return db::insertRecord(d_, table, fields); }
    // Negative offsets are past days: day(-3) is three days before the load, day(7) a week after
    // it.
    QDate day(int offset) const { return today_.addDays(offset); }
    QDateTime at(int dayOffset, int hour, int minute) const
    {
        // Combines a day offset with a wall-clock time, e.g. at(-40, 16, 5) is 16:05 forty days
        // before the load.
        return QDateTime(day(dayOffset), QTime(hour, minute));
    }
    // The four audit columns of a row entered daysAgo days ago by who and last saved by him.
    Fields audit(const QString& who, int daysAgo) const
    {
        // One hour earlier than the whole-day offset, so a row entered zero days ago still carries
        // a time before the load. Example: daysAgo 400 gives now minus 400 days and one hour. A
        // negative daysAgo would date the row in the future, so callers pass the negated past
        // offset.
        const QDateTime when = now_.addDays(-daysAgo).addSecs(-3600);
        return {{"EnteredBy", who}, {"EnteredDate", when}, {"EditedBy", who}, {"EditedDate", when}};
    }

    void company();
    void findAdministrators();
    void lookupTypes();
    void employees();
    void clients();
    void contracts();
    void records(Contract& c, int index);
    void contacts();
    void invoices();
    void creditInvoice();
    void calendarAndTime();
    void onsiteReports();
    void documents();

    // Keys have the form "Table/Name"; an unknown pair yields 0, QHash::value's default, which
    // would be stored as the id.
    qint64 type(const QString& table, const QString& name) const { return types_.value(table + "/" + name); }
    // Keyed by the last name employees() inserted; an unknown name yields 0.
    qint64 employee(const QString& last) const { return employees_.value(last); }

    // Not owned; the database must outlive the Loader.
    db::Database& d_;
    const QDate today_;
    const QDateTime now_;
    // Ids of every lookup row added by lookupTypes(), plus the seeded drug and alcohol task type.
    QHash<QString, qint64> types_;
    // Employee ids by last name; each demo last name is distinct, so no entry is overwritten.
    QHash<QString, qint64> employees_;
    // In the order of the rows in clients(); contracts() and the price table refer to clients by
    // this position.
    QList<Client> clients_;
    // Position here is the contract index used by records(), contacts(), invoices(),
    // creditInvoice(), onsiteReports() and documents().
    QList<Contract> contracts_;
    // The active administrators who can log in and are not the demo's own logins.
    QList<qint64> administrators_;
    // Rows billed on the demo invoices.
    qint64 billedTest_ = 0;
    // Id of the first completed contact task that contacts() inserts; stays 0 if no line is
    // complete.
    qint64 billedTask_ = 0;
    // The invoice item description of that task, built when the task is inserted.
    QString billedTaskDesc_;
    // The contract of that task, used for the invoice item's ContractID.
    qint64 billedTaskContract_ = 0;
};

// Empties the listed tables in list order, then does three cleanups. The Employee delete must come
// before the UserPermission delete, because that delete removes the permissions of every employee
// no longer present.
void Loader::clear()
{
    // Table names come from the fixed list above, so formatting them into the statement never
    // takes outside text.
    for (const QString& t : kClearedTables)
        d_.exec(QStringLiteral("DELETE FROM %1").arg(t));
    // Keeps only the seeded drug and alcohol task type; lookupTypes() re-creates every other task
    // type.
    d_.exec("DELETE FROM ContactTaskType WHERE ID <> ?", {kDrugTestTaskType});
    // Removes every employee without a user name (all demo staff without a login) and the two demo
    // logins, compared case-insensitively. Employees with other user names, such as administrators
    // added earlier, stay.
    d_.exec("DELETE FROM Employee WHERE Username IS NULL OR Username = '' OR lower(Username) IN (?, ?)",
            {kDemoUsernames.at(0), kDemoUsernames.at(1)});
    // Runs last so that the subquery sees the Employee deletions above.
    d_.exec("DELETE FROM UserPermission WHERE UserID NOT IN (SELECT ID FROM Employee)");
}

// The order is required. Administrators are captured before any demo employee exists. Types and
// employees precede the clients and contracts that reference them. records() (run from
// contracts()) and contacts() set the ids that invoices() bills. The calendar filters and
// templates read the specialist links and administrator list made earlier.
void Loader::load()
{
    findAdministrators();
    company();
    lookupTypes();
    employees();
    clients();
    contracts();
    contacts();
    invoices();
    creditInvoice();
    calendarAndTime();
    onsiteReports();
    documents();
}

// A single Company row with the demo firm's details and settings; on a forced load clear() has
// emptied Company first.
void Loader::company()
{
    add("Company", {{"Name", "Keystone Fleet Compliance, Inc."}, {"Address1", "1450 Harbor Point Drive"},
                    {"Address2", "Suite 200"}, {"City", "Columbus"}, {"State", "OH"}, {"Zip", "43215"},
                    {"Phone", "6145550142"}, {"Fax", "6145550143"}, {"Website", "www.keystonefleet.example"},
                    {"Email", "office@keystonefleet.example"}, {"KeyPressDelay", 1.5}, {"TaxRate", 0.0},
                    {"FilePreviewMaxSize", 1000000}});
}

void Loader::findAdministrators()
{
    // Active Admin-type employees with a non-empty user name that is neither demo login, in id
    // order. This runs before employees(), so the list holds only accounts that existed before the
    // load.
    QSqlQuery q = d_.query("SELECT e.ID FROM Employee e JOIN EmployeeType t ON e.UserTypeID = t.ID"
                           " WHERE t.Name = ? AND e.Inactive = 0 AND e.Username IS NOT NULL AND e.Username <> ''"
                           " AND lower(e.Username) NOT IN (?, ?) ORDER BY e.ID",
                           {"Admin", kDemoUsernames.at(0), kDemoUsernames.at(1)});
    // db::toId converts each selected id; the list stays empty when no such administrator exists,
    // and later steps then skip their per-administrator work.
    while (q.next())
        administrators_ << db::toId(q.value(0));
}

void Loader::lookupTypes()
{
    // Names are inserted in list order and double as lookup keys, so clients(), records(),
    // contacts() and calendarAndTime() must spell them exactly as here.
    const QList<QPair<QString, QStringList>> lists = {
        {"CustomerType", {"For-Hire Carrier", "Private Carrier", "Owner-Operator", "Passenger Carrier"}},
        {"CustomerContactType", {"Onsite Visit", "Phone Call", "E-mail", "Office Meeting"}},
        {"DrugAlcoholTestType", {"Random", "Pre-Employment", "Post-Accident", "Reasonable Suspicion",
                                 "Return-to-Duty"}},
        {"RegistrationDocType", {"IRP Cab Card", "IFTA License", "UCR Registration", "MCS-150 Update",
                                 "Form 2290 (HVUT)", "Operating Authority"}},
        {"VehicleType", {"Tractor", "Straight Truck", "Trailer", "Motorcoach", "Pickup"}},
        {"EmployeeTimeType", {"Office", "Training", "Vacation", "Sick", "Holiday"}},
    };
    for (const auto& list : lists) {
        for (const QString& name : list.second) {
            // Lookup rows are dated 400 days back, earlier than the other demo rows that carry
            // audit dates.
            Fields f = audit("mhollis", 400);
            f << qMakePair(QString("Name"), QVariant(name)) << qMakePair(QString("Description"), QVariant(""));
            // Registers each new id under "Table/Name" for type().
            types_.insert(list.first + "/" + name, add(list.first, f));
        }
    }

    // The seeded drug and alcohol test type gets the firm's price; the other task types
    // are the firm's own services.
    d_.exec("UPDATE ContactTaskType SET BillableAmount = ?, QBItemName = ? WHERE ID = ?",
            {65.0, "Drug & Alcohol Test", kDrugTestTaskType});
    // The seeded row is updated, not inserted, so its id is registered by hand under the same key
    // form.
    types_.insert("ContactTaskType/Drug & Alcohol Test", kDrugTestTaskType);
    // price becomes BillableAmount and item becomes QBItemName of the new task type.
    struct Task { const char* name; const char* description; double price; const char* item; };
    const Task tasks[] = {
        {"Driver File Review", "Review of one driver qualification file", 45.0, "DQ File Review"},
        {"MVR Request", "Motor vehicle record ordered and reviewed", 25.0, "MVR"},
        {"Safety Meeting", "Safety meeting held with the client's drivers", 150.0, "Safety Meeting"},
        {"Accident Register Update", "Accident register brought up to date", 35.0, "Accident Register"},
        {"Onsite Audit", "Full onsite compliance audit", 400.0, "Onsite Audit"},
    };
    for (const Task& t : tasks) {
        Fields f = audit("mhollis", 400);
        f << qMakePair(QString("Name"), QVariant(t.name)) << qMakePair(QString("Description"), QVariant(t.description))
          << qMakePair(QString("BillableAmount"), QVariant(t.price)) << qMakePair(QString("QBItemName"), QVariant(t.item));
        // These five names are the only task types that contacts() and the price table may use,
        // besides the seeded one.
        types_.insert(QStringLiteral("ContactTaskType/") + t.name, add("ContactTaskType", f));
    }
}

void Loader::employees()
{
    // Employee type ids are looked up once by name and reused for every person below.
    const QVariant adminType = d_.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"Admin"});
    const QVariant userType = d_.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"User"});
    struct Person {
        const char* first; const char* last; const char* title; bool admin; bool manager; bool specialist;
        bool inactive; int hiredYearsAgo; const char* username; const char* password; QDate dob;
    };
    // Birth and hire years are counted back from the current year.
    const int y = today_.year();
    // Birthdays spread over the year, one within the coming weeks so the calendar shows it.
    const QDate soon = today_.addDays(9);
    // Only the first entry has admin set, and it has no user name, so the demo adds no
    // administrator who can log in.
    const Person people[] = {
        {"Margaret", "Hollis", "President", true, true, false, false, 14, "", "", QDate(y - 58, 3, 14)},
        {"Daniel", "Okafor", "Compliance Manager", false, true, false, false, 9, "", "", QDate(y - 44, 7, 2)},
        {"Sofia", "Reyes", "Compliance Manager", false, true, false, false, 6, "", "", QDate(y - 39, 11, 23)},
        {"Tyler", "Brandt", "Safety Specialist", false, false, true, false, 4, "tbrandt", "Trucks-2026",
         QDate(y - 31, soon.month(), soon.day())},
        {"Linh", "Nguyen", "Safety Specialist", false, false, true, false, 3, "lnguyen", "Fleet-2026",
         QDate(y - 29, 5, 30)},
        {"Priya", "Patel", "Safety Specialist", false, false, true, false, 2, "", "", QDate(y - 35, 1, 9)},
        {"Adam", "Kowalski", "Safety Specialist", false, false, true, true, 7, "", "", QDate(y - 47, 9, 17)},
        {"Carla", "Jensen", "Office Administrator", false, false, false, false, 5, "", "", QDate(y - 52, 4, 4)},
    };
    for (const Person& p : people) {
        // If the name is already taken, case-insensitively, the employee is inserted without a
        // login and with an empty password.
        QString username = p.username;
        // Never take a login name someone already uses (an administrator added earlier).
        if (!username.isEmpty() &&
            d_.scalar("SELECT COUNT(*) FROM Employee WHERE lower(Username) = lower(?)", {username}).toInt() > 0)
            username.clear();
        // Everyone was hired on the first of March, hiredYearsAgo years before the current year.
        const QDate hired(y - p.hiredYearsAgo, 3, 1);
        // House numbers and phone suffixes come from the count of employees already stored: the
        // first gets 100 and 180, the second 137 and 181. Inactive staff get a release date five
        // months back. Admin staff are salaried, others hourly. The password is hashed only when a
        // login name survives.
        Fields f = {{"EnteredDate", hired}, {"EnteredBy", "mhollis"}, {"EditedDate", today_.addDays(-30)},
                    {"EditedBy", "mhollis"}, {"FirstName", p.first}, {"MiddleName", ""}, {"LastName", p.last},
                    {"Address1", QStringLiteral("%1 Maple Avenue").arg(100 + 37 * int(employees_.size()))},
                    {"Address2", ""}, {"City", "Columbus"}, {"State", "OH"}, {"Zip", "43214"},
                    {"Phone1", "6145550" + QString::number(180 + employees_.size())},
                    {"Phone2", "6145550" + QString::number(280 + employees_.size())}, {"Fax", ""},
                    {"Email", QString(p.first).toLower() + "." + QString(p.last).toLower() + "@keystonefleet.example"},
                    {"SSN", ""}, {"DLN", ""}, {"Gender", ""}, {"DOB", p.dob}, {"FamilyInfo", ""},
                    {"MedicalInfo", ""}, {"EmergencyInfo", ""}, {"Inactive", p.inactive ? 1 : 0},
                    {"HireDate", hired}, {"ReleaseDate", p.inactive ? QVariant(today_.addMonths(-5)) : QVariant()},
                    {"JobTitle", p.title}, {"PayType", p.admin ? "Salary - Annual" : "Hourly"},
                    {"PayRate", p.admin ? 98000.0 : 27.5}, {"WorkResponsibilities", ""},
                    {"ContractManager", p.manager ? 1 : 0}, {"ContractSpecialist", p.specialist ? 1 : 0},
                    {"SpecialSkills", ""}, {"VacationDays", 10}, {"PersonalDays", 2}, {"SickDays", 5},
                    {"UserTypeID", p.admin ? adminType : userType}, {"Username", username},
                    {"Password", username.isEmpty() ? QString("") : db::hashPassword(p.password)}};
        // The id is kept under the last name for employee().
        employees_.insert(p.last, add("Employee", f));
    }

    // What the two specialists may do: their contracts, records and contacts, the calendar
    // and their own time; no deletions, billing or administration.
    const QStringList granted = {
        "Service Contract View", "Service Contract Entry/Edit", "Document Manager", "Calendar Navigator",
        "Calendar Event Entry/Edit", "Employee Time Navigator", "Employee Time Entry/Edit", "Client View",
        "Onsite Contract Report Edit", "Vehicle Entry/Edit", "Driver Entry/Edit", "Accident Entry/Edit",
        "Roadside Inspection Entry/Edit", "Drug & Alcohol Test Entry/Edit", "Registration Document Entry/Edit",
        "Safety Score Entry/Edit", "Client Contact Entry/Edit", "Contract Note Entry/Edit",
        "Contract Onsite Report Entry/Edit", "Issue Entry/Edit", "Report - Contract Vehicles Report",
        "Report - Contract Drivers Report", "Report - Contract Issues Report", "Report - Contract Contacts Report",
    };
    // Each grant is an INSERT ... SELECT by permission name, so a name missing from Permission
    // adds nothing rather than failing.
    for (const char* last : {"Brandt", "Nguyen"}) {
        for (const QString& name : granted)
            d_.exec("INSERT INTO UserPermission (UserID, PermissionID) SELECT ?, ID FROM Permission WHERE Name = ?",
                    {employee(last), name});
    }

    // Work notes and tasks of a few employees.
    add("EmployeeWorkNotes", {{"EmployeeID", employee("Brandt")}, {"NoteDate", day(-40)}, {"NoteType", "Good"},
                              {"Note", "Client praised the driver safety meeting at Buckeye Freight."},
                              {"EnteredBy", "mhollis"}, {"EnteredDate", at(-40, 16, 5)}});
    add("EmployeeWorkNotes", {{"EmployeeID", employee("Brandt")}, {"NoteDate", day(-12)}, {"NoteType", "Ok"},
                              {"Note", "Two driver files were returned incomplete; follow up next week."},
                              {"EnteredBy", "dokafor"}, {"EnteredDate", at(-12, 9, 30)}});
    add("EmployeeWorkNotes", {{"EmployeeID", employee("Patel")}, {"NoteDate", day(-20)}, {"NoteType", "Bad"},
                              {"Note", "Missed the quarterly audit appointment at Maumee Valley."},
                              {"EnteredBy", "sreyes"}, {"EnteredDate", at(-20, 14, 0)}});
    // Task due dates straddle today: one is overdue and open, one is due in a week, one is past
    // and complete with a response.
    add("EmployeeTask", {{"EmployeeID", employee("Brandt")}, {"TaskDue", day(-2)}, {"Priority", "High"},
                         {"Status", "Open"}, {"Task", "Send the renewed IRP cab cards to Buckeye Freight."},
                         {"EnteredBy", "dokafor"}, {"EnteredDate", at(-10, 8, 45)}});
    add("EmployeeTask", {{"EmployeeID", employee("Nguyen")}, {"TaskDue", day(7)}, {"Priority", "Medium"},
                         {"Status", "In Process"}, {"Task", "Prepare the annual review for Tri-County Aggregates."},
                         {"EnteredBy", "dokafor"}, {"EnteredDate", at(-5, 11, 20)}});
    add("EmployeeTask", {{"EmployeeID", employee("Patel")}, {"TaskDue", day(-15)}, {"Priority", "Low"},
                         {"Status", "Complete"}, {"Task", "Order new MVRs for the Riverbend coach drivers."},
                         {"TaskResponse", "Ordered and filed."}, {"EnteredBy", "sreyes"},
                         {"EnteredDate", at(-25, 10, 0)}});
}

void Loader::clients()
{
    // ifta, hazmat, passenger and inactive become the client's flag columns as 1 or 0.
    struct Row {
        const char* name; const char* type; const char* dot; const char* address; const char* city;
        const char* zip; const char* phone; const char* contact; const char* contactEmail;
        bool ifta; bool hazmat; bool passenger; bool inactive;
    };
    // The last row is the only inactive client and the only hazmat client; its contract is the
    // inactive one in contracts().
    const Row rows[] = {
        {"Buckeye Freight Lines, LLC", "For-Hire Carrier", "2845517", "3300 Alum Creek Drive", "Columbus",
         "43207", "6145550311", "Rita Delgado", "rdelgado@buckeyefreight.example", true, false, false, false},
        {"Maumee Valley Hauling", "Private Carrier", "1937740", "880 Matzinger Road", "Toledo", "43612",
         "4195550190", "Gary Lindqvist", "gary@maumeevalley.example", true, false, false, false},
        {"Tri-County Aggregates, Inc.", "Private Carrier", "3102286", "12 Quarry Lane", "Zanesville", "43701",
         "7405550122", "Ben Whitaker", "bwhitaker@tricountyagg.example", false, false, false, false},
        {"Riverbend Coach Tours", "Passenger Carrier", "2211094", "455 Riverside Drive", "Cincinnati", "45202",
         "5135550177", "Angela Moore", "amoore@riverbendcoach.example", false, false, true, false},
        {"O'Brien & Sons Trucking", "Owner-Operator", "3588021", "71 Wayne Avenue", "Dayton", "45402",
         "9375550146", "Patrick O'Brien", "pat@obriensons.example", true, false, false, false},
        {"Lakeshore Tank Lines", "For-Hire Carrier", "1650493", "2100 Marginal Road", "Cleveland", "44114",
         "2165550109", "Dana Kessler", "dkessler@lakeshoretank.example", true, true, false, true},
    };
    // n is incremented before use, so it runs from 1 to 6.
    int n = 0;
    for (const Row& r : rows) {
        ++n;
        // The office e-mail and the website reuse the domain after '@' in the contact's e-mail,
        // through section('@', 1), so each client's addresses share one domain.
        Fields common = {{"Address1", r.address}, {"Address2", ""}, {"City", r.city}, {"State", "OH"},
                         {"Zip", r.zip}, {"Phone1", r.phone}, {"Phone2", ""}, {"Fax", ""},
                         {"Email", QString("office@") + QString(r.contactEmail).section('@', 1)},
                         {"PrimaryContact", r.contact}, {"PrimaryContactPhone1", r.phone},
                         {"PrimaryContactPhone2", ""}, {"PrimaryContactFax", ""},
                         {"PrimaryContactEmail", r.contactEmail}, {"PrimaryContactAddress", r.address},
                         {"PrimaryContactCity", r.city}, {"PrimaryContactState", "OH"}, {"PrimaryContactZip", r.zip},
                         {"SecondaryContact", ""}, {"SecondaryContactPhone1", ""}, {"SecondaryContactPhone2", ""},
                         {"SecondaryContactFax", ""}, {"SecondaryContactEmail", ""}, {"SecondaryContactAddress", ""},
                         {"SecondaryContactCity", ""}, {"SecondaryContactState", ""}, {"SecondaryContactZip", ""}};
        // Older clients first: entry dates are 480, 460, and so on down to 380 days back.
        Fields f = audit("mhollis", 500 - 20 * n);
        f << qMakePair(QString("Name"), QVariant(r.name));
        // The common columns follow the name, so the client row and the contracts built from it
        // carry the same values.
        f += common;
        f << qMakePair(QString("Website"), QVariant(QString("www.") + QString(r.contactEmail).section('@', 1)))
          << qMakePair(QString("DOTNumber"), QVariant(r.dot))
          << qMakePair(QString("TypeID"), QVariant(type("CustomerType", r.type)))
          << qMakePair(QString("IFTAApplicable"), QVariant(r.ifta ? 1 : 0))
          << qMakePair(QString("HASMAT"), QVariant(r.hazmat ? 1 : 0))
          << qMakePair(QString("PassengerCarrier"), QVariant(r.passenger ? 1 : 0))
          << qMakePair(QString("InActive"), QVariant(r.inactive ? 1 : 0))
          << qMakePair(QString("Notes"), QVariant(r.inactive ? "Closed its Ohio terminal; contract ended."
                                                             : "Prefers e-mail; invoices to the office address."));
        Client c;
        c.name = r.name;
        c.contact = r.contact;
        // billTo keeps exactly the common columns, which contracts() appends to each contract row.
        c.billTo = common;
        c.id = add("Customer", f);
        clients_ << c;
    }

    // Clients with prices of their own for some services.
    const QList<std::tuple<int, QString, double>> prices = {
        {0, "Drug & Alcohol Test", 55.0}, {0, "Driver File Review", 40.0}, {0, "Safety Meeting", 125.0},
        {1, "MVR Request", 20.0},         {3, "Drug & Alcohol Test", 60.0}, {3, "Onsite Audit", 350.0},
        {4, "Driver File Review", 0.0},
    };
    // Each override ties a client to a task type through their ids.
    for (const auto& [client, task, price] : prices)
        d_.exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?)",
                {clients_.at(client).id, type("ContactTaskType", task), price});
}

void Loader::contracts()
{
    // Bill period ids are looked up by name from rows the schema supplies.
    const QVariant monthly = d_.scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = ?", {"Monthly"});
    const QVariant quarterly = d_.scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = ?", {"Quarterly"});
    const QVariant annually = d_.scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = ?", {"Annually"});
    // Start dates count from the first of the current month: contract 0 starts exactly three
    // months back and contract 3 two months back plus 14 days. invoices() rebuilds both dates the
    // same way to name the billed month.
    const QDate firstOfMonth(today_.year(), today_.month(), 1);
    struct Row {
        int client; const char* status; QVariant period; double amount; const char* manager;
        QStringList specialists; QDate start;
    };
    // The row position is the contract index used elsewhere; records() picks fleets[index] and
    // crews[index] by it.
    const QList<Row> rows = {
        {0, "Active", monthly, 850.0, "Okafor", {"Brandt", "Nguyen"}, firstOfMonth.addMonths(-3)},
        {1, "Active", quarterly, 1800.0, "Reyes", {"Patel"}, firstOfMonth.addMonths(-10)},
        {2, "Active", annually, 4200.0, "Okafor", {"Nguyen"}, firstOfMonth.addMonths(-16)},
        {3, "Active", monthly, 1200.0, "Hollis", {"Brandt", "Patel"}, firstOfMonth.addMonths(-2).addDays(14)},
        {4, "Active", monthly, 375.0, "Reyes", {"Brandt"}, firstOfMonth.addMonths(-1)},
        {5, "Inactive", monthly, 950.0, "Okafor", {"Kowalski"}, firstOfMonth.addMonths(-30)},
    };
    int n = 0;
    for (const Row& r : rows) {
        const Client& client = clients_.at(r.client);
        // n++ is used before it grows, so entry dates are 300, 290, and so on down to 250 days
        // back.
        Fields f = audit("dokafor", 300 - 10 * n++);
        f << qMakePair(QString("CustomerID"), QVariant(client.id)) << qMakePair(QString("Status"), QVariant(r.status))
          << qMakePair(QString("BillTo"), QVariant(client.name));
        // Appends the client's address and contact columns after BillTo.
        f += client.billTo;
        f << qMakePair(QString("ContractDate"), QVariant(r.start)) << qMakePair(QString("BillPeriodID"), r.period)
          << qMakePair(QString("BillAmount"), QVariant(r.amount))
          << qMakePair(QString("ContractManagerID"), QVariant(employee(r.manager)));
        Contract c;
        c.client = r.client;
        c.id = add("ServiceContract", f);
        // Each named specialist is linked to the contract; the calendar filters later read these
        // links.
        for (const QString& s : r.specialists)
            d_.exec("INSERT INTO ServiceContractSpecialist (ServiceContractID, EmployeeID) VALUES (?, ?)",
                    {c.id, employee(s)});
        contracts_ << c;
    }
    // The administrators serve three active contracts with every kind of record, so their
    // calendar and workspace have something to show.
    for (const qint64 admin : administrators_) {
        // The administrator is flagged as a contract specialist and linked to contracts 0, 2 and
        // 3, all active, so those links count as the administrator's own assignments.
        d_.exec("UPDATE Employee SET ContractSpecialist = 1 WHERE ID = ?", {admin});
        for (int index : {0, 2, 3})
            d_.exec("INSERT INTO ServiceContractSpecialist (ServiceContractID, EmployeeID) VALUES (?, ?)",
                    {contracts_.at(index).id, admin});
    }
    // Runs after every contract exists. The index selects fleets and crews, six each, one per
    // contract.
    for (int i = 0; i < contracts_.size(); ++i)
        records(contracts_[i], i);
}

// Vehicles, drivers and the records kept about them, a little different for each contract.
void Loader::records(Contract& c, int index)
{
    // Even contracts are entered under the first demo login, odd ones under the second.
    const QString who = index % 2 == 0 ? "tbrandt" : "lnguyen";
    // Example: index 2 gives k = 14, so every date of that contract built from k falls 14 days
    // after contract 0's.
    const int k = index * 7; // staggers the dates from one contract to the next

    // Vehicles.
    struct Unit { const char* unit; int year; const char* make; const char* model; const char* type; double gvwr; };
    // One fleet per contract index. The accident and roadside code below reads position 0, so each
    // fleet needs at least one unit.
    const QList<Unit> fleets[] = {
        {{"101", 2021, "Freightliner", "Cascadia", "Tractor", 80000}, {"102", 2019, "Kenworth", "T680", "Tractor", 80000},
         {"T-14", 2017, "Great Dane", "Champion", "Trailer", 68000}, {"205", 2022, "Isuzu", "NPR-HD", "Straight Truck", 14500}},
        {{"MV-7", 2020, "Peterbilt", "567", "Tractor", 80000}, {"MV-9", 2016, "Mack", "Granite", "Straight Truck", 66000}},
        {{"Q-31", 2018, "Western Star", "4700", "Straight Truck", 66000}, {"Q-32", 2023, "Volvo", "VHD", "Straight Truck", 66000},
         {"Q-40", 2015, "Ford", "F-250", "Pickup", 10000}},
        {{"Coach 11", 2019, "Prevost", "H3-45", "Motorcoach", 54000}, {"Coach 12", 2021, "MCI", "J4500", "Motorcoach", 52000}},
        {{"1", 2020, "International", "LT625", "Tractor", 80000}},
        {{"LT-3", 2014, "Freightliner", "Columbia", "Tractor", 80000}, {"TK-8", 2012, "Polar", "DOT 407", "Trailer", 80000}},
    };
    // n counts units and later drivers, spreading numbers and dates within one contract.
    int n = 0;
    for (const Unit& u : fleets[index]) {
        // Only contract 0's second vehicle is out of service, since six days back.
        const bool outOfService = index == 0 && n == 1;
        Fields f = audit(who, 200 - n);
        // Derived values for index 0, n = 1: VIN number part 400711 + 97 = 400808, PAI due in 20 +
        // 11 = 31 days, tag PXR4411 expiring 27 days ahead. n = 0 gives a tag that expired 3 days
        // ago.
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("Unit"), QVariant(u.unit))
          << qMakePair(QString("UnitYear"), QVariant(QString::number(u.year)))
          << qMakePair(QString("Make"), QVariant(u.make)) << qMakePair(QString("Model"), QVariant(u.model))
          << qMakePair(QString("VIN"), QVariant(QStringLiteral("1XK%1PD%2").arg(u.year).arg(400711 + 97 * (k + n))))
          << qMakePair(QString("GVWR"), QVariant(u.gvwr)) << qMakePair(QString("PAIDue"), QVariant(day(20 + 11 * n + k)))
          << qMakePair(QString("TagNumber"), QVariant(QStringLiteral("PXR%1").arg(4410 + k + n)))
          << qMakePair(QString("TagExpiration"), QVariant(day(-3 + 30 * n + k)))
          << qMakePair(QString("TireSize"), QVariant(QString(u.type) == "Pickup" ? "LT245/75R17" : "295/75R22.5"))
          << qMakePair(QString("TypeID"), QVariant(type("VehicleType", u.type)))
          << qMakePair(QString("Location"), QVariant("Main terminal"))
          << qMakePair(QString("NotInService"), QVariant(outOfService ? 1 : 0))
          << qMakePair(QString("NotInServiceDate"), outOfService ? QVariant(day(-6)) : QVariant())
          << qMakePair(QString("Notes"), QVariant(outOfService ? "In the shop: brake chamber replacement." : ""));
        // Id and unit name are appended together to keep the two lists parallel.
        c.vehicles << add("Vehicle", f);
        c.units << u.unit;
        ++n;
    }

    // Drivers.
    struct Person { const char* first; const char* middle; const char* last; bool cdl; bool terminated; };
    // One crew per contract index, each with at least one driver; the terminated drivers still get
    // tests and inspections below.
    const QList<Person> crews[] = {
        {{"Marcus", "J", "Hale", true, false}, {"Teresa", "", "D'Angelo", true, false},
         {"Kevin", "R", "Szymanski", true, false}, {"Luis", "", "Ortega", true, true}},
        {{"Brian", "T", "McAllister", true, false}, {"Janelle", "", "Foster", true, false}},
        {{"Roy", "", "Tanner", true, false}, {"Emily", "K", "Schultz", false, false}, {"Dwayne", "", "Briggs", true, false}},
        {{"Harold", "W", "Price", true, false}, {"Monique", "", "Bell", true, false}, {"Stefan", "", "Novak", true, false}},
        {{"Sean", "P", "O'Brien", true, false}},
        {{"Gordon", "", "Vance", true, true}},
    };
    n = 0;
    for (const Person& p : crews[index]) {
        // s = k + 5n spreads each driver's numbers. For index 1, n = 1 it is 12: DOB 42 years
        // before the current year, month 1, day 13, and licence suffix 552100 + 372 = 552472. s %
        // 27 caps the day at 28, which every month has.
        const int s = k + 5 * n;
        // Later drivers of a crew also get slightly later entry dates, 190 - n days back.
        Fields f = audit(who, 190 - n);
        // For n = 0 and k = 0 the licence expires in 15 days, the medical card in 5, the MVR in
        // 25, and the COV expired 4 days ago; later drivers' dates spread further out.
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("FirstName"), QVariant(p.first))
          << qMakePair(QString("MiddleName"), QVariant(p.middle)) << qMakePair(QString("LastName"), QVariant(p.last))
          << qMakePair(QString("Suffix"), QVariant("")) << qMakePair(QString("Address1"), QVariant(QStringLiteral("%1 Elm Street").arg(200 + 13 * s)))
          << qMakePair(QString("Address2"), QVariant("")) << qMakePair(QString("City"), QVariant("Columbus"))
          << qMakePair(QString("State"), QVariant("OH")) << qMakePair(QString("Zip"), QVariant("43223"))
          << qMakePair(QString("Phone1"), QVariant(QStringLiteral("614555%1").arg(1400 + s)))
          << qMakePair(QString("Phone2"), QVariant("")) << qMakePair(QString("Phone3"), QVariant(""))
          << qMakePair(QString("Email"), QVariant("")) << qMakePair(QString("DOB"), QVariant(QDate(today_.year() - 30 - s % 25, 1 + s % 12, 1 + s % 27)))
          << qMakePair(QString("SSN"), QVariant(QStringLiteral("XXX-XX-%1").arg(3100 + s)))
          << qMakePair(QString("PassportNo"), QVariant("")) << qMakePair(QString("PassportExpiration"), QVariant())
          << qMakePair(QString("DLNumber"), QVariant(QStringLiteral("RT%1").arg(552100 + 31 * s)))
          << qMakePair(QString("DLState"), QVariant("OH")) << qMakePair(QString("DLClass"), QVariant(p.cdl ? "A" : "D"))
          << qMakePair(QString("DLExpire"), QVariant(day(15 + 40 * n + k)))
          << qMakePair(QString("MCExpire"), QVariant(day(5 + 60 * n + k)))
          << qMakePair(QString("MVRExpire"), QVariant(day(25 + 90 * n + k)))
          << qMakePair(QString("COVExpire"), QVariant(day(-4 + 120 * n + k)))
          << qMakePair(QString("PreEmp"), QVariant(1)) << qMakePair(QString("HireDate"), QVariant(day(-900 - 30 * s)))
          << qMakePair(QString("Terminated"), QVariant(p.terminated ? 1 : 0))
          << qMakePair(QString("TermDate"), p.terminated ? QVariant(day(-45)) : QVariant())
          << qMakePair(QString("TerminatedReason"), QVariant(p.terminated ? "Resigned" : ""))
          << qMakePair(QString("Suspended"), QVariant(0)) << qMakePair(QString("Notes"), QVariant(""))
          << qMakePair(QString("CDL"), QVariant(p.cdl ? 1 : 0)) << qMakePair(QString("Location"), QVariant("Main terminal"));
        // Id and display name are appended together so both lists stay aligned by position.
        c.drivers << add("Driver", f);
        c.driverNames << driverText(p.last, p.first, p.middle);
        ++n;
    }

    // An issue as the record editors and the workspace raise them.
    auto issue = [&](const QString& category, qint64 itemId, const QString& itemDesc, int raised, int due,
                     const QString& description, const QString& status, const QString& priority) {
        // raised and due are day offsets, normally negative; audit gets -raised so the issue is
        // entered on the day it was raised. Example: raised -35 is entered 35 days and one hour
        // before the load.
        Fields f = audit(who, -raised);
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("Category"), QVariant(category))
          << qMakePair(QString("ItemID"), QVariant(itemId)) << qMakePair(QString("ItemDesc"), QVariant(itemDesc))
          << qMakePair(QString("IssueDate"), QVariant(day(raised))) << qMakePair(QString("DueDate"), QVariant(day(due)))
          << qMakePair(QString("Description"), QVariant(description)) << qMakePair(QString("Status"), QVariant(status))
          << qMakePair(QString("Priority"), QVariant(priority));
        add("Issues", f);
    };

    // Accidents: one recordable without its report carries the automatic issue.
    if (index <= 3) {
        // Only contracts 0 to 3 get an accident. Contracts 0 and 3 lack the report and are
        // recordable, so they get the automatic issue; contract 2's accident is not recordable.
        const bool missingReport = index == 0 || index == 3;
        // 35 days back for contract 0; contacts() repeats day(-35) when describing that accident.
        const int when = -35 - k;
        Fields f = audit(who, -when);
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("DriverID"), QVariant(c.drivers.at(0)))
          << qMakePair(QString("DriverName"), QVariant(c.driverNames.at(0)))
          << qMakePair(QString("VehicleID"), QVariant(c.vehicles.at(0))) << qMakePair(QString("VehicleDesc"), QVariant(c.units.at(0)))
          << qMakePair(QString("AccidentDate"), QVariant(day(when)))
          << qMakePair(QString("CityState"), QVariant(index == 3 ? "Lexington, KY" : "Mansfield, OH"))
          << qMakePair(QString("NumberInjured"), QVariant(index == 0 ? 1 : 0)) << qMakePair(QString("NumberFatal"), QVariant(0))
          << qMakePair(QString("VehicleTowed"), QVariant(index == 0 ? 1 : 0)) << qMakePair(QString("HazMatRelease"), QVariant(0))
          << qMakePair(QString("AccidentReport"), QVariant(missingReport ? 0 : 1))
          << qMakePair(QString("Recordable"), QVariant(index == 2 ? 0 : 1))
          << qMakePair(QString("Description"), QVariant(index == 0 ? "Rear-ended at a traffic light on US-30; other driver's \"minor\" injury."
                                                              : "Backed into a loading dock post; mirror damage only."));
        const qint64 id = add("Accident", f);
        // The issue's item text is the first driver's display name, raised and due on the accident
        // day.
        if (missingReport)
            issue("Accident", id, c.driverNames.at(0), when, when,
                  "No Accident Report for this Recordable Accident. (Auto Added)", "Open", "Medium");
    }

    // Roadside inspections: the one without a copy carries the automatic issue.
    for (int i = 0; i < qMin(2, int(c.drivers.size())); ++i) {
        // At most two inspections, one for each of the first two drivers. For k = 0 they are 60
        // and 35 days back. Contracts with one driver get only the first, which has a copy, so no
        // issue.
        const int when = -60 + 25 * i - k;
        const bool haveCopy = i == 0;
        Fields f = audit(who, -when);
        // A second vehicle is listed only when the fleet has more than two units, as for contracts
        // 0 and 2, using the third unit.
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("DriverID"), QVariant(c.drivers.at(i)))
          << qMakePair(QString("DriverName"), QVariant(c.driverNames.at(i)))
          << qMakePair(QString("Vehicle1ID"), QVariant(c.vehicles.at(0))) << qMakePair(QString("Vehicle1Desc"), QVariant(c.units.at(0)))
          << qMakePair(QString("Vehicle2ID"), c.vehicles.size() > 2 ? QVariant(c.vehicles.at(2)) : QVariant())
          << qMakePair(QString("Vehicle2Desc"), QVariant(c.vehicles.size() > 2 ? c.units.at(2) : QString("")))
          << qMakePair(QString("Vehicle3ID"), QVariant()) << qMakePair(QString("Vehicle3Desc"), QVariant(""))
          << qMakePair(QString("HaveCopy"), QVariant(haveCopy ? 1 : 0)) << qMakePair(QString("InspectionDate"), QVariant(day(when)))
          << qMakePair(QString("InspectionDesc"), QVariant(i == 0 ? "Level 1 at the I-70 scale; no violations."
                                                                 : "Level 2; tail lamp out, repaired on site."));
        const qint64 id = add("RoadsideInspection", f);
        // Only the second inspection lacks a copy; its item text is the date and the driver's
        // display name.
        if (!haveCopy)
            issue("Roadside Inspection", id, db::formatDate(day(when)) + " - " + c.driverNames.at(i), when, when,
                  "No copy of Inspection. (Auto Added)", "Open", "Medium");
    }

    // Drug and alcohol tests: billable ones feed the billing list.
    n = 0;
    // Up to three tests, one for each of the first three drivers, of the kinds Random,
    // Pre-Employment and Post-Accident. For k = 0 they are 8, 25 and 42 days back. Contract 0's
    // third test is the only positive one; contract 5's are not billable.
    for (int i = 0; i < c.drivers.size() && i < 3; ++i) {
        const int when = -8 - 17 * i - k;
        const QStringList kinds = {"Random", "Pre-Employment", "Post-Accident"};
        Fields f = audit(who, -when);
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("DriverID"), QVariant(c.drivers.at(i)))
          << qMakePair(QString("DriverName"), QVariant(c.driverNames.at(i)))
          << qMakePair(QString("TestTypeID"), QVariant(type("DrugAlcoholTestType", kinds.at(i))))
          << qMakePair(QString("TestDate"), QVariant(day(when)))
          << qMakePair(QString("Notes"), QVariant(i == 2 && index == 0 ? "Positive for THC; driver removed from duty." : "Negative."))
          << qMakePair(QString("TestPositive"), QVariant(i == 2 && index == 0 ? 1 : 0))
          << qMakePair(QString("Billable"), QVariant(index == 5 ? 0 : 1));
        const qint64 id = add("DrugAlcoholTest", f);
        // Contract 0's second test, a billable Pre-Employment one, is the test that invoices()
        // bills.
        if (index == 0 && i == 1)
            billedTest_ = id; // billed on the first demo invoice
        ++n;
    }

    // Registration documents, one of them lapsing within days.
    const QStringList docs = {"IRP Cab Card", "IFTA License", "UCR Registration", "Form 2290 (HVUT)"};
    // 2 + index % 3 documents, giving 2, 3, 4, 2, 3, 4 for the six contracts, never past the four
    // names in docs. The first lapses in 6 + k days, the others 165 + k, 210 + k and 255 + k days
    // out.
    for (int i = 0; i < 2 + index % 3; ++i) {
        Fields f = audit(who, 150 - i);
        f << qMakePair(QString("ContractID"), QVariant(c.id))
          << qMakePair(QString("TypeID"), QVariant(type("RegistrationDocType", docs.at(i))))
          << qMakePair(QString("ExpDate"), QVariant(day(i == 0 ? 6 + k : 120 + 45 * i + k)))
          << qMakePair(QString("Notes"), QVariant(i == 0 ? "Renewal filed; waiting on the state." : ""));
        add("RegistrationDoc", f);
    }

    // Safety scores, newest last.
    for (int i = 0; i < 2; ++i) {
        // The older score (i = 0) is dated 90 days back and the newer one 30 days back, so the
        // newer row is inserted last.
        Fields f = audit(who, 90 - 60 * i);
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("ScoreDate"), QVariant(day(-90 + 60 * i)));
        // Example: index 1, i = 1 gives base 23; Score1 to Score7 run from 26.5 to 47.5 in steps
        // of 3.5 and Score8 is 25.5. Later contracts score higher, and the newer row of each
        // contract scores 6 lower.
        const double base = 20 + 9 * index - 6 * i;
        for (int s = 1; s <= 8; ++s)
            f << qMakePair(QStringLiteral("Score%1").arg(s), QVariant(s == 8 ? base + 2.5 : base + s * 3.5));
        f << qMakePair(QString("Notes"), QVariant(i == 1 ? "Unsafe driving trending down after the safety meeting." : ""));
        add("SafetyScore", f);
    }

    // Issues raised from the workspace: open and closed, of every priority.
    const QStringList priorities = {"Low", "Medium", "High"};
    // Priorities rotate with the index so each priority appears across the contracts. The driver
    // issue is closed only on odd contracts; the last-vehicle issue is always closed.
    issue("Vehicle", c.vehicles.at(0), c.units.at(0), -14 - index, 10 + index, "Annual inspection sticker missing from the cab.",
          "Open", priorities.at(index % 3));
    issue("Driver", c.drivers.at(0), c.driverNames.at(0) + " ", -30 - index, -2 + index,
          "Medical card expires soon; new DOT physical needed.", index % 2 ? "Closed" : "Open", priorities.at((index + 2) % 3));
    issue("Vehicle", c.vehicles.last(), c.units.last(), -50, -20, "Tire tread below limit on the steer axle.",
          "Closed", priorities.at((index + 1) % 3));

    // Notes.
    Fields note = audit(who, 20 + index);
    // The note quotes the primary contact of the contract's client, found through the client
    // position.
    note << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("NoteDate"), QVariant(day(-20 - index)))
         << qMakePair(QString("Note"), QVariant(QStringLiteral("Spoke with %1 about the upcoming audit.\n"
                                                               "They asked for the checklist by e-mail.")
                                                    .arg(clients_.at(c.client).contact)));
    add("ContractNote", note);
}

void Loader::contacts()
{
    // category and itemIndex choose the item description; price stays a null QVariant unless the
    // line carries its own.
    struct Line { const char* task; double qty; const char* category; int itemIndex; bool complete; QVariant price; };
    struct Visit {
        int contract; const char* employee; int dayOffset; int startHour; int hours; const char* type;
        double travel; const char* shortDesc; const char* status; QList<Line> lines;
    };
    // Visits refer to contracts by position, and each itemIndex must exist in that contract's
    // lists; e.g. index 2 on contract 3 needs its third driver.
    const QList<Visit> visits = {
        {0, "Brandt", -33, 9, 3, "Onsite Visit", 1.0, "Quarterly file review", "Closed",
         {{"Driver File Review", 4, "Driver", 0, true, QVariant()}, {"MVR Request", 4, "Driver", 1, true, QVariant()}}},
        {0, "Nguyen", -6, 13, 2, "Onsite Visit", 0.75, "Safety meeting with the drivers", "Closed",
         {{"Safety Meeting", 1, "", -1, true, QVariant()}, {"Accident Register Update", 1, "Accident", 0, false, QVariant()}}},
        {1, "Patel", -12, 10, 1, "Phone Call", 0.0, "Reviewed the MCS-150 update", "Closed",
         {{"MVR Request", 2, "Driver", 0, true, QVariant(18.5)}}},
        {2, "Nguyen", -3, 8, 4, "Onsite Visit", 1.5, "Annual onsite audit", "Open",
         {{"Onsite Audit", 1, "", -1, false, QVariant()}, {"Driver File Review", 3, "Driver", 1, true, QVariant()}}},
        {3, "Brandt", -20, 14, 1, "Office Meeting", 0.0, "New coach driver onboarding", "Closed",
         {{"Driver File Review", 1, "Driver", 2, true, QVariant()}}},
        {4, "Brandt", -1, 15, 1, "E-mail", 0.0, "Sent the IFTA quarterly reminder", "Void", {}},
        {3, "Patel", 2, 9, 2, "Onsite Visit", 1.25, "Planned vehicle file check", "Open",
         {{"Onsite Audit", 1, "Vehicle", 0, false, QVariant()}}},
    };
    // Set until the first completed line has been recorded as the billed task.
    bool first = true;
    for (const Visit& v : visits) {
        const Contract& c = contracts_.at(v.contract);
        const QDateTime start = at(v.dayOffset, v.startHour, 0);
        // Visits by the second demo login's employee are entered under that login; all others
        // under the first login.
        const QString who = v.employee == QString("Nguyen") ? "lnguyen" : "tbrandt";
        // Future visits (positive offsets) are dated as entered today, since qMax clamps the day
        // count at zero.
        Fields f = audit(who, qMax(0, -v.dayOffset));
        // Each visit lasts its hours plus half an hour: a 9:00 start with 3 hours ends at 12:30.
        f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("EmployeeID"), QVariant(employee(v.employee)))
          << qMakePair(QString("StartTime"), QVariant(start)) << qMakePair(QString("EndTime"), QVariant(start.addSecs(3600 * v.hours + 1800)))
          << qMakePair(QString("TravelTime"), QVariant(v.travel))
          << qMakePair(QString("ContactTypeID"), QVariant(type("CustomerContactType", v.type)))
          << qMakePair(QString("ShortDescription"), QVariant(v.shortDesc))
          << qMakePair(QString("Description"), QVariant(QString(v.shortDesc) + ".\nMet with the safety contact; notes filed."))
          << qMakePair(QString("Location"), QVariant(v.type == QString("Onsite Visit") ? "Client terminal" : "Office"))
          << qMakePair(QString("Status"), QVariant(v.status));
        const qint64 contact = add("CustomerContact", f);
        for (const Line& l : v.lines) {
            // The category picks the item text; an empty category leaves it empty.
            QString item;
            if (QString(l.category) == "Driver")
                item = c.driverNames.at(l.itemIndex).section(' ', 0, 1); // "Last, First"
            else if (QString(l.category) == "Vehicle")
                item = c.units.at(l.itemIndex);
            else if (QString(l.category) == "Accident")
                item = c.driverNames.at(0) + " - " + db::formatDate(day(-35));
            const qint64 task = add("CustomerContactTask",
                                    {{"ContactID", contact}, {"TaskID", type("ContactTaskType", l.task)}, {"Qty", l.qty},
                                     {"Category", l.category}, {"ItemDesc", item}, {"Notes", ""},
                                     {"Complete", l.complete ? 1 : 0}, {"Price", l.price}, {"InvoiceID", QVariant()}});
            // The first complete line across all visits is the first visit's driver file review,
            // quantity 4 on contract 0, which invoices() charges as 4 × 40.
            if (first && l.complete) {
                billedTask_ = task; // billed on the first demo invoice
                // The description joins the visit date, the task name and the item text with " -
                // ".
                billedTaskDesc_ = start.toString("MM/dd/yyyy") + " - " + l.task + " - " + item;
                billedTaskContract_ = c.id;
                first = false;
            }
        }
    }
}

// Two invoices: one sent to the accounting package with a contract month, a test and a task,
// and one not sent yet.
void Loader::invoices()
{
    const Contract& c0 = contracts_.at(0);
    const Client& client0 = clients_.at(c0.client);
    const QDate firstMonth(today_.year(), today_.month(), 1);
    // Three months before the first of this month: contract 0's first month, as set in
    // contracts().
    const QDate billedMonth = firstMonth.addMonths(-3);
    // Year and month are joined without padding, so month 3 gives a key ending in "-3".
    const QString periodKey = QStringLiteral("%1-%2").arg(billedMonth.year()).arg(billedMonth.month());
    // Both prices must equal client 0's overrides in clients(): 55 for the test and 40 per file
    // review.
    const double testPrice = 55.0;          // the client's own price for the test
    const double taskPrice = 40.0 * 4;      // four driver files at the client's price
    // Subtotal and Total carry the same figure since Tax is zero; the due date equals the invoice
    // date. Entry is dated date.daysTo(today_) days back, 3 for the first invoice. A null qbid
    // leaves the invoice unsent.
    auto invoice = [&](qint64 customer, qint64 contract, const QDate& date, double total, const QVariant& qbid) {
        Fields f = {{"CustomerID", customer}, {"InvoiceDate", date}, {"ContractID", contract}, {"PONumber", ""},
                    {"DueDate", date}, {"Subtotal", total}, {"Tax", 0.0}, {"Total", total}, {"Paid", 0.0}};
        f += audit("cjensen", int(date.daysTo(today_)));
        f << qMakePair(QString("QBID"), qbid) << qMakePair(QString("NeedsUpdated"), QVariant())
          << qMakePair(QString("QBTaxItemName"), QVariant(""));
        return add("Invoice", f);
    };
    // PriceExt is computed as qty × each, e.g. 4 × 40 = 160.
    auto item = [&](qint64 inv, int row, const QString& desc, double qty, double each, qint64 contract,
                    const QString& itemType, const QString& period, const QString& itemId, const QString& qbItem) {
        add("InvoiceItems", {{"InvoiceID", inv}, {"Row", row}, {"Description", desc}, {"Qty", qty},
                             {"PriceEach", each}, {"PriceExt", qty * each}, {"ContractID", contract},
                             {"ItemType", itemType}, {"BillPeriod", period}, {"ItemID", itemId},
                             {"QBItemName", qbItem}});
    };

    // Invoiced a few days ago, after the test and the task it bills.
    const QDate date1 = today_.addDays(-3);
    // 850 + 55 + 160 = 1065, the sum of the three item rows below.
    const double total1 = 850.0 + testPrice + taskPrice;
    // The QBID is built from the invoice date's Julian day number, which marks the invoice as
    // sent.
    const qint64 inv1 = invoice(client0.id, c0.id, date1, total1, "1A7F-" + QString::number(date1.toJulianDay()));
    // The month name is taken from an English locale, whatever the system locale is.
    item(inv1, 1, "(" + QLocale(QLocale::English).monthName(billedMonth.month()) + " " + QString::number(billedMonth.year()) +
                      ") Monthly Compliance Service",
         1, 850.0, c0.id, "Contract", periodKey, "", "Service Contract");
    // The driver name and test date are read back from the stored test so the description matches
    // it; the test is then linked to the invoice.
    if (billedTest_ > 0) {
        QSqlQuery row = d_.query("SELECT DriverName, TestDate FROM DrugAlcoholTest WHERE ID = ?", {billedTest_});
        row.next();
        item(inv1, 2, db::toText(row.value(0)) + " - " + db::formatDate(db::toDate(row.value(1))) + " - Drug/Alcohol Test",
             1, testPrice, c0.id, "Drug And Alcohol Test", "", QString::number(billedTest_), "Drug & Alcohol Test");
        d_.exec("UPDATE DrugAlcoholTest SET InvoiceID = ? WHERE ID = ?", {inv1, billedTest_});
    }
    // Quantity 4 at 40 as in the price note above; the task row is then linked to the invoice.
    if (billedTask_ > 0) {
        item(inv1, 3, billedTaskDesc_, 4, 40.0, billedTaskContract_, "Driver File Review", "",
             QString::number(billedTask_), "DQ File Review");
        d_.exec("UPDATE CustomerContactTask SET InvoiceID = ? WHERE ID = ?", {inv1, billedTask_});
    }

    // The coach company's first month, invoiced but not sent yet.
    const Contract& c3 = contracts_.at(3);
    // Recomputed exactly as contract 3's start date in contracts(), so the item names that
    // contract's first month.
    const QDate coachStart = firstMonth.addMonths(-2).addDays(14);
    // Dated four days back with no QBID, so it stays unsent.
    const qint64 inv2 = invoice(clients_.at(c3.client).id, c3.id, today_.addDays(-4), 1200.0, QVariant());
    item(inv2, 1, "(" + QLocale(QLocale::English).monthName(coachStart.month()) + " " + QString::number(coachStart.year()) +
                      ") Monthly Compliance Service",
         1, 1200.0, c3.id, "Contract", QStringLiteral("%1-%2").arg(coachStart.year()).arg(coachStart.month()), "",
         "Service Contract");
}

// A month billed twice and credited back, not sent yet: sending it makes a credit memo.
void Loader::creditInvoice()
{
    // The credit goes to contract 1, the quarterly contract of the second client.
    const Contract& c = contracts_.at(1);
    const QDate date = today_.addDays(-2);
    // Negative subtotal and total with a null QBID: an unsent invoice whose only item carries the
    // same negative amount.
    Fields f = {{"CustomerID", clients_.at(c.client).id}, {"InvoiceDate", date}, {"ContractID", c.id},
                {"PONumber", ""}, {"DueDate", date}, {"Subtotal", -425.0}, {"Tax", 0.0}, {"Total", -425.0},
                {"Paid", 0.0}, {"QBID", QVariant()}, {"NeedsUpdated", QVariant()}, {"QBTaxItemName", ""}};
    f += audit("cjensen", 2);
    const qint64 inv = add("Invoice", f);
    add("InvoiceItems", {{"InvoiceID", inv}, {"Row", 1}, {"Description", "Credit: monthly compliance service billed twice"},
                         {"Qty", 1}, {"PriceEach", -425.0}, {"PriceExt", -425.0}, {"ContractID", c.id},
                         {"ItemType", "Contract"}, {"BillPeriod", ""}, {"ItemID", ""}, {"QBItemName", "Service Contract"}});
}

void Loader::calendarAndTime()
{
    // start and end are day offsets from today, paired with whole hours.
    struct Event { int start; int startHour; int end; int endHour; const char* text; };
    // Events fall before and after today; one spans two days.
    const Event events[] = {
        {3, 8, 3, 12, "Staff meeting: new hours-of-service rules"},
        {10, 9, 11, 16, "Regional safety conference, Columbus"},
        {-2, 0, -2, 23, "Office closed for inventory"},
        {24, 13, 24, 15, "Webinar: drug & alcohol clearinghouse queries"},
    };
    for (const Event& e : events) {
        Fields f = {{"EventDateStart", at(e.start, e.startHour, 0)}, {"EventDateEnd", at(e.end, e.endHour, 0)},
                    {"Description", e.text}};
        f += audit("cjensen", 15);
        add("CalendarEvents", f);
    }

    // The calendar filters of the logins: every kind of item, their own contracts, and every
    // contract manager.
    for (const qint64 user : QList<qint64>{employee("Brandt"), employee("Nguyen")} + administrators_) {
        // Each login gets "Items" filters 1 to 11, its contracts from the
        // ServiceContractSpecialist links made in contracts(), and one filter per contract
        // manager. Administrators get the same filters for the contracts they were linked to.
        for (int item = 1; item <= 11; ++item)
            d_.exec("INSERT INTO CalendarFilter (EmployeeID, FilterType, ItemID) VALUES (?, ?, ?)", {user, "Items", item});
        d_.exec("INSERT INTO CalendarFilter (EmployeeID, FilterType, ItemID) "
                "SELECT ?, 'Contracts', ServiceContractID FROM ServiceContractSpecialist WHERE EmployeeID = ?",
                {user, user});
        for (const char* manager : {"Hollis", "Okafor", "Reyes"})
            d_.exec("INSERT INTO CalendarFilter (EmployeeID, FilterType, ItemID) VALUES (?, ?, ?)",
                    {user, "Contract Manager", employee(manager)});
    }

    // Two weeks of office time for a few employees.
    const QStringList staff = {"Brandt", "Nguyen", "Patel", "Jensen"};
    for (int i = 0; i < staff.size(); ++i) {
        for (int dayBack = 1; dayBack <= 14; ++dayBack) {
            const QDate d = day(-dayBack);
            // Skips Saturdays and Sundays (Qt's dayOfWeek 6 and 7) and every day where dayBack + i
            // is a multiple of 3, so the gaps differ per person; for i = 0, days 3, 6, 9 and 12
            // back are skipped.
            if (d.dayOfWeek() > 5 || (dayBack + i) % 3 == 0)
                continue;
            // Training days are those where dayBack + i is a multiple of 7: for i = 0, days 7 and
            // 14 back when they are weekdays, logged at 2.5 hours instead of 3.75.
            const bool training = (dayBack + i) % 7 == 0;
            // Rows of staff other than the second login's employee are entered under the first
            // login.
            Fields f = audit(staff.at(i) == "Nguyen" ? "lnguyen" : "tbrandt", dayBack);
            f << qMakePair(QString("EmployeeID"), QVariant(employee(staff.at(i))))
              << qMakePair(QString("TranDate"), QVariant(d)) << qMakePair(QString("Hours"), QVariant(training ? 2.5 : 3.75))
              << qMakePair(QString("TypeID"), QVariant(type("EmployeeTimeType", training ? "Training" : "Office")))
              << qMakePair(QString("Description"), QVariant(training ? "Hazmat endorsement refresher course"
                                                                      : "File updates and client calls"));
            add("EmployeeTime", f);
        }
    }
}

void Loader::onsiteReports()
{
    // The RTF preamble shared by the templates and the sample report below.
    const QString header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 MS Sans Serif;}}\\f0\\fs20 ";
    // The bracketed words are literal tokens inside the RTF text; every template row gets this
    // same text.
    const QString templ = header +
        "\\b ONSITE CONTRACT REPORT\\b0\\par [CURRENT_DATE]\\par\\par [COMP_CONTACT_INFO]\\par\\par "
        "\\b Vehicles\\b0\\par [VEHICLE_ISSUES]\\par \\b Drivers\\b0\\par [DRIVER_ISSUES]\\par "
        "\\b Accidents\\b0\\par [ACCIDENT_ISSUES]\\par \\b Roadside Inspections\\b0\\par [ROADSIDE_INSPECTION_ISSUES]\\par "
        "\\b Drug & Alcohol\\b0\\par [DRUG_AND_ALCOHOL_ISSUES]\\par "
        "\\b Registration Documents\\b0\\par [REGISTRATION_DOCUMENT_ISSUES]\\par }";
    // The two logins plus the administrators captured at the start.
    QList<qint64> users = QList<qint64>{employee("Brandt"), employee("Nguyen")} + administrators_;
    // Adds the starting user only when absent, so no user gets two templates.
    if (!users.contains(data::kTemplateStartingUser))
        users << data::kTemplateStartingUser;
    for (const qint64 user : users)
        add("OnsiteContractTemplate", {{"UserID", user}, {"ReportData", templ}});

    const Contract& c = contracts_.at(0);
    // Dated 33 days back, the day of the first visit to contract 0 in contacts(), and it names
    // contract 0's first unit.
    const QString body = header + "\\b ONSITE CONTRACT REPORT\\b0\\par " + db::formatDate(day(-33)) +
                         "\\par\\par Keystone Fleet Compliance, Inc.\\par 1450 Harbor Point Drive\\par Columbus, OH  43215\\par\\par "
                         "\\b Vehicles\\b0\\par * Annual inspection sticker missing from unit " + c.units.at(0) +
                         ".\\par \\b Drivers\\b0\\par * All driver files reviewed; MVRs ordered.\\par }";
    Fields f = audit("tbrandt", 33);
    f << qMakePair(QString("ContractID"), QVariant(c.id)) << qMakePair(QString("ReportDate"), QVariant(day(-33)))
      << qMakePair(QString("ReportData"), QVariant(body)) << qMakePair(QString("Notes"), QVariant("Quarterly visit"));
    add("OnsiteContract", f);
}

void Loader::documents()
{
    // Small text files, so the document manager has something to list and open.
    auto store = [&](const QString& name, const QString& category, const QByteArray& bytes, const QString& mapType,
                     qint64 owner) {
        // The category id is looked up by name for each document.
        const QVariant cat = d_.scalar("SELECT ID FROM DocumentCategory WHERE Name = ?", {category});
        // DocSize is the byte count of the stored blob; every document is stored as plain text.
        const qint64 doc = add("Documents", {{"Name", name}, {"CategoryID", cat}, {"FileType", "txt"},
                                             {"DocBlob", bytes}, {"DocSize", int(bytes.size())},
                                             {"EnteredDate", now_.addDays(-10)}, {"EnteredBy", "tbrandt"}});
        // Links the stored document to its owner row: MapType names the kind of owner and MapID
        // its id.
        add("DocumentMap", {{"ImageID", doc}, {"MapType", mapType}, {"MapID", owner},
                            {"EnteredDate", now_.addDays(-10)}, {"EnteredBy", "tbrandt"}});
    };
    const Contract& c = contracts_.at(0);
    // One document each for contract 0, its client and its first driver.
    store("Service agreement summary", "Contract",
          "Buckeye Freight Lines - compliance service agreement\nMonthly service, $850.00 per month.\n",
          "Service Contract", c.id);
    store("Safety policy", "Correspondence", "Drivers must complete a pre-trip inspection before every trip.\n",
          "Customer", clients_.at(c.client).id);
    store("Road test certificate", "Driver Qualification File",
          "Road test passed on a Class A combination vehicle.\n", "Driver", c.drivers.at(0));
}

} // namespace

void loadDemo(db::Database& database, bool force)
{
    // Refuses any schema version other than the current one before reading or writing a row.
    if (db::schema::storedVersion(database) != db::schema::kSchemaVersion)
        throw db::DbError("The database does not have the current Ferrow schema; initialise or upgrade it "
                          "before loading the demo data.");
    // Only clients and contracts count as existing data; other tables are not checked.
    const int held = database.scalar("SELECT COUNT(*) FROM Customer").toInt() +
                     database.scalar("SELECT COUNT(*) FROM ServiceContract").toInt();
    // Without force a database with clients or contracts is left untouched.
    if (held > 0 && !force)
        throw db::DbError("The database already holds clients or contracts, so the demo data was not loaded "
                          "and nothing was changed. Force the load to replace them with the demo firm.");
    // A whole firm's rows: a long change, bounded by the wait for each lock alone.
    db::Transaction tx(database, db::Access::LongChange);
    // The Loader runs entirely inside tx; commit() is reached only after clear() and every load
    // step have returned, so an exception leaves the transaction uncommitted.
    Loader loader(database);
    // Only a forced load clears; otherwise the database held no clients or contracts.
    if (force)
        loader.clear();
    loader.load();
    tx.commit();
}

QString stockCompanyFile(db::Database& database, const QString& settingsFolder)
{
    // Reads the accounting settings from the settings folder and the database.
    const ferrow::qb::AccountingSettings settings = ferrow::qb::configuredSettings(settingsFolder, database);
    // Returns an empty string when the settings report an error or name a kind other than a
    // company file; nothing is stocked then.
    if (!settings.error.isEmpty() || settings.kind != ferrow::qb::AccountingSettings::CompanyFile)
        return QString();
    // Stocks the file first and returns its path only when that did not throw.
    stockItems(database, settings.companyFile);
    return settings.companyFile;
}

// Accounting errors are rethrown as db::DbError with the same description, so callers handle a
// single exception type.
void stockItems(db::Database& database, const QString& companyFile)
{
    try {
        // Adds every billing item name that data::billingItemNames reads from the database to the
        // given company file.
        ferrow::qb::CompanyFile(companyFile).addItems(data::billingItemNames(database));
    } catch (const ferrow::qb::QbError& e) {
        throw db::DbError(e.description());
    }
}

} // namespace demo
