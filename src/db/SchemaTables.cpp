#include "db/Schema.h"

// Every table of the system, in one list. Column order follows the order the editors write
// them (and, for the billing report's work table, the order the report reads them); the
// hidden RowVersion column of identity tables is appended by the DDL generator.
//
// Sizes: where a screen or report gives a length, the column takes the larger of the two.
// Texts copied together from several other columns (item descriptions, billing line
// descriptions) have no size limit, so a long driver name or issue text can never make a
// save or a billing run fail.

namespace db::schema {

namespace {

Column column(const QString& name, Type type, int size = 0, const QString& defaultSql = QString())
{
    return Column{name, type, size, false, defaultSql};
}
Column id() { return column("ID", Type::Id); }
Column text(const QString& name, int size) { return column(name, Type::Text, size); }
Column memo(const QString& name) { return column(name, Type::Memo); }
Column integer(const QString& name) { return column(name, Type::Int); }
Column bit(const QString& name) { return column(name, Type::Bit, 0, "0"); }
Column number(const QString& name) { return column(name, Type::Double); }
Column date(const QString& name) { return column(name, Type::Date); }
Column dateTime(const QString& name) { return column(name, Type::DateTime); }
Column blob(const QString& name) { return column(name, Type::Blob); }

Column enteredBy() { return text("EnteredBy", 50); }
Column enteredDate() { return dateTime("EnteredDate"); }
Column editedBy() { return text("EditedBy", 50); }
Column editedDate() { return dateTime("EditedDate"); }

Index index(const QString& table, const QStringList& cols, bool unique = false)
{
    return Index{QStringLiteral("IX_%1_%2").arg(table, cols.join("_")), cols, unique, QString(), false};
}

// A record kept under a service contract: looked up by ContractID in every grid and report.
Index byContract(const QString& table) { return index(table, {"ContractID"}); }

// One of the seven lookup-type tables kept by the administrative editors.
Table lookupType(const QString& name, const QList<Column>& extra = {})
{
    QList<Column> cols = {id(), enteredDate(), enteredBy(), editedDate(), editedBy(),
                          text("Name", 100), text("Description", 500)};
    cols += extra;
    return {name, cols, {}};
}

// A reference table of names the database supplies (statuses, categories, ...).
Table nameList(const QString& name, int size = 50)
{
    return {name, {id(), text("Name", size)}, {}};
}

// The nine columns of a contact person on a client or a contract.
QList<Column> contactPerson(const QString& prefix)
{
    return {text(prefix, 100),           text(prefix + "Phone1", 50),   text(prefix + "Phone2", 50),
            text(prefix + "Fax", 50),    text(prefix + "Email", 100),   text(prefix + "Address", 100),
            text(prefix + "City", 100),  text(prefix + "State", 50),    text(prefix + "Zip", 50)};
}

QList<Table> build()
{
    QList<Table> t;

    // --- Reference tables the database supplies -------------------------------------------
    t << Table{"State", {text("State", 50)}, {index("State", {"State"}, true)}};
    t << nameList("EmployeeType");
    t << Table{"Permission", {id(), text("Name", 100)}, {index("Permission", {"Name"}, true)}};
    t << Table{"ServiceContractBillPeriod", {id(), text("Name", 50), text("InvoiceDesc", 255)}, {}};
    t << nameList("ServiceContractStatus");
    t << nameList("IssueStatus");
    t << nameList("Issuepriority");
    t << nameList("IssueCategory");
    t << nameList("DocumentCategory", 100);
    t << nameList("CalendarItems");
    t << Table{"DateRange", {date("DateField")}, {index("DateRange", {"DateField"}, true)}};

    // --- Application core ------------------------------------------------------------------
    // The firm's settings: one row. The ID is not shown anywhere; it lets a save detect that
    // another copy of the program changed the settings meanwhile.
    t << Table{"Company",
               {id(), text("Name", 50), text("Address1", 50), text("Address2", 50), text("City", 50),
                text("State", 50), text("Zip", 50), text("Phone", 64), text("Fax", 64),
                text("Website", 50), text("Email", 50), number("KeyPressDelay"), number("TaxRate"),
                integer("FilePreviewMaxSize")},
               {}};

    t << Table{"AutomationServer_Alert",
               {id(), text("Category", 50), text("Item", 50), bit("EmailContractManager"),
                bit("EmailContractSpecialist"), bit("EmailClient"), integer("DaysInAdvance"),
                bit("CreateIssue"), integer("CreateIssueDaysInAdvance"), text("IssuePriority", 50),
                bit("AutoCloseIssue"), text("Notes", 255)},
               {}};

    t << lookupType("CustomerType");
    t << lookupType("CustomerContactType");
    t << lookupType("ContactTaskType", {number("BillableAmount"), text("QBItemName", 100)});
    t << lookupType("DrugAlcoholTestType");
    t << lookupType("RegistrationDocType");
    t << lookupType("VehicleType");
    t << lookupType("EmployeeTimeType");

    // Stands in for the EmployeeLogin / EmployeeLogoff procedures: one row per login attempt
    // (UserID 0 when it failed) and per log-off.
    // UserName: the name typed at a login attempt ("(unknown name)" for a failed one that names
    // no employee: it may be a password typed into the wrong box), and Workstation: the
    // computer it was typed at, so repeated failures for one name slow down further attempts
    // at that workstation, across restarts, and never at another.
    t << Table{"EmployeeLoginLog",
               {id(), integer("UserID"), dateTime("EventTime"), text("Event", 10), text("UserName", 50),
                text("Workstation", 255)},
               {index("EmployeeLoginLog", {"UserID"}), index("EmployeeLoginLog", {"UserName"})}};

    // --- Clients and service contracts ----------------------------------------------------
    {
        QList<Column> c = {id(), enteredDate(), enteredBy(), editedDate(), editedBy(),
                           text("Name", 200), text("Address1", 100), text("Address2", 100),
                           text("City", 100), text("State", 50), text("Zip", 50), text("Phone1", 50),
                           text("Phone2", 50), text("Fax", 50), text("Email", 100), text("Website", 200),
                           text("DOTNumber", 100), integer("TypeID"), bit("IFTAApplicable"), bit("HASMAT"),
                           bit("PassengerCarrier"), bit("InActive"), memo("Notes")};
        c += contactPerson("PrimaryContact");
        c += contactPerson("SecondaryContact");
        t << Table{"Customer", c, {index("Customer", {"Name"})}};
    }
    t << Table{"CustomerPricing", {integer("CustomerID"), integer("TaskID"), number("Price")},
               {index("CustomerPricing", {"CustomerID", "TaskID"}, true)}};
    {
        QList<Column> c = {id(), enteredDate(), enteredBy(), editedDate(), editedBy(),
                           integer("CustomerID"), text("Status", 50), text("BillTo", 200),
                           text("Address1", 100), text("Address2", 100), text("City", 100),
                           text("State", 50), text("Zip", 50), text("Phone1", 50), text("Phone2", 50),
                           text("Fax", 50), text("Email", 100), date("ContractDate"),
                           integer("BillPeriodID"), number("BillAmount"), integer("ContractManagerID")};
        c += contactPerson("PrimaryContact");
        c += contactPerson("SecondaryContact");
        t << Table{"ServiceContract", c,
                   {index("ServiceContract", {"CustomerID"}), index("ServiceContract", {"ContractManagerID"})}};
    }
    t << Table{"ServiceContractSpecialist", {integer("ServiceContractID"), integer("EmployeeID")},
               {index("ServiceContractSpecialist", {"ServiceContractID"}),
                index("ServiceContractSpecialist", {"EmployeeID"})}};
    // Invoices deleted here whose deletion in the accounting package is still to be done.
    t << Table{"QBInvoicesToBeDeleted", {integer("InvoiceID"), text("QBID", 255)}, {}};

    // --- Records kept under a contract ------------------------------------------------------
    t << Table{"Vehicle",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                text("Unit", 200), text("UnitYear", 200), text("Make", 200), text("Model", 200),
                text("VIN", 200), number("GVWR"), date("PAIDue"), text("TagNumber", 200),
                date("TagExpiration"), text("TireSize", 200), integer("TypeID"), text("Location", 200),
                bit("NotInService"), date("NotInServiceDate"), memo("Notes")},
               {byContract("Vehicle")}};
    t << Table{"ContractNote",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                date("NoteDate"), memo("Note")},
               {byContract("ContractNote")}};
    t << Table{"Driver",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                text("FirstName", 50), text("MiddleName", 50), text("LastName", 50), text("Suffix", 50),
                text("Address1", 50), text("Address2", 50), text("City", 50), text("State", 50),
                text("Zip", 50), text("Phone1", 50), text("Phone2", 50), text("Phone3", 100),
                text("Email", 100), date("DOB"), text("SSN", 50), text("PassportNo", 50),
                date("PassportExpiration"), text("DLNumber", 50), text("DLState", 50),
                text("DLClass", 50), date("DLExpire"), date("MCExpire"), date("MVRExpire"),
                date("COVExpire"), bit("PreEmp"), date("HireDate"), bit("Terminated"), date("TermDate"),
                text("TerminatedReason", 250), bit("Suspended"), text("Notes", 255), bit("CDL"),
                text("Location", 100)},
               {byContract("Driver")}};
    t << Table{"Issues",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), text("Category", 50),
                integer("ItemID"), text("ItemDesc", 0), editedBy(), editedDate(), date("IssueDate"),
                date("DueDate"), memo("Description"), text("Status", 50), text("Priority", 50)},
               {byContract("Issues")}};
    t << Table{"Accident",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                integer("DriverID"), text("DriverName", 200), integer("VehicleID"), text("VehicleDesc", 200),
                date("AccidentDate"), text("CityState", 200), integer("NumberInjured"),
                integer("NumberFatal"), bit("VehicleTowed"), bit("HazMatRelease"), bit("AccidentReport"),
                bit("Recordable"), memo("Description")},
               {byContract("Accident")}};
    t << Table{"RoadsideInspection",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                integer("DriverID"), text("DriverName", 250), integer("Vehicle1ID"), text("Vehicle1Desc", 250),
                integer("Vehicle2ID"), text("Vehicle2Desc", 250), integer("Vehicle3ID"),
                text("Vehicle3Desc", 250), bit("HaveCopy"), date("InspectionDate"), memo("InspectionDesc")},
               {byContract("RoadsideInspection")}};
    t << Table{"RegistrationDoc",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                integer("TypeID"), date("ExpDate"), memo("Notes")},
               {byContract("RegistrationDoc")}};
    t << Table{"DrugAlcoholTest",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                integer("DriverID"), text("DriverName", 200), integer("TestTypeID"), date("TestDate"),
                memo("Notes"), bit("TestPositive"), bit("Billable"), integer("InvoiceID")},
               {byContract("DrugAlcoholTest")}};
    t << Table{"SafetyScore",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                date("ScoreDate"), number("Score1"), number("Score2"), number("Score3"), number("Score4"),
                number("Score5"), number("Score6"), number("Score7"), number("Score8"), memo("Notes")},
               {byContract("SafetyScore")}};
    t << Table{"CustomerContact",
               {id(), enteredBy(), enteredDate(), integer("ContractID"), editedBy(), editedDate(),
                integer("EmployeeID"), dateTime("StartTime"), dateTime("EndTime"), number("TravelTime"),
                integer("ContactTypeID"), text("ShortDescription", 250), memo("Description"),
                text("Location", 250), text("Status", 50)},
               {byContract("CustomerContact"), index("CustomerContact", {"EmployeeID"})}};
    t << Table{"CustomerContactTask",
               {id(), integer("ContactID"), integer("TaskID"), number("Qty"), text("Category", 250),
                text("ItemDesc", 0), text("Notes", 255), bit("Complete"), number("Price"),
                integer("InvoiceID")},
               {index("CustomerContactTask", {"ContactID"}), index("CustomerContactTask", {"InvoiceID"})}};

    // --- Reporting ----------------------------------------------------------------------------
    t << Table{"OnsiteContract",
               {id(), enteredDate(), enteredBy(), editedDate(), editedBy(), integer("ContractID"),
                date("ReportDate"), memo("ReportData"), memo("Notes")},
               {byContract("OnsiteContract")}};
    t << Table{"OnsiteContractTemplate", {id(), integer("UserID"), memo("ReportData")},
               {index("OnsiteContractTemplate", {"UserID"}, true)}};

    // --- Billing and accounting sync ----------------------------------------------------------
    // Each user's billing list. The ID only keeps lines that sort alike in the order they
    // were gathered.
    t << Table{"tmpBilling",
               {id(), text("ItemType", 100), integer("CustomerID"), integer("ContractID"),
                text("CustomerName", 200), text("Description", 0), number("Qty"), number("PriceEach"),
                number("PriceExt"), text("BillPeriod", 50), integer("ItemID"), text("QBItemName", 100),
                text("UserName", 50)},
               {index("tmpBilling", {"UserName"})}};
    t << Table{"Invoice",
               {id(), integer("CustomerID"), date("InvoiceDate"), integer("ContractID"), text("PONumber", 50),
                date("DueDate"), number("Subtotal"), number("Tax"), number("Total"), number("Paid"),
                enteredBy(), enteredDate(), editedBy(), editedDate(), text("QBID", 255),
                text("NeedsUpdated", 50), text("QBTaxItemName", 100)},
               {byContract("Invoice")}};
    // ItemID is text: contract month lines carry empty text there.
    t << Table{"InvoiceItems",
               {id(), integer("InvoiceID"), integer("Row"), text("Description", 0), number("Qty"),
                number("PriceEach"), number("PriceExt"), integer("ContractID"), text("ItemType", 100),
                text("BillPeriod", 50), text("ItemID", 50), text("QBItemName", 100)},
               {index("InvoiceItems", {"InvoiceID"}), index("InvoiceItems", {"ContractID", "BillPeriod"}),
                index("InvoiceItems", {"ItemType", "ItemID"})}};
    // Each contract's run of invoiced months (db/InvoicedRuns.h): the months FromMonth through
    // ThruMonth, numbered year * 12 + month - 1, all have a contract month line.
    t << Table{"ContractInvoicedRun", {integer("ContractID"), integer("FromMonth"), integer("ThruMonth")},
               {index("ContractInvoicedRun", {"ContractID"}, true)}};
    // The list the billing report prints; the report reads its columns in this order. Each
    // user prints only the rows they wrote (UserID), so two users printing at once never see
    // or delete each other's lines.
    t << Table{"tmpBillingReport",
               {id(), text("ItemType", 100), integer("CustomerID"), text("CustomerName", 250),
                integer("ContractID"), text("Description", 0), number("Qty"), number("PriceEach"),
                number("PriceExt"), text("BillPeriod", 50), integer("ItemID"), text("QBItemName", 100),
                integer("UserID")},
               {index("tmpBillingReport", {"UserID"})}};

    // Runs of the accounting sync queued for the Web Connector service, which shares this
    // database: a workstation queues a run with its rows in one transaction, and the service
    // carries it out when the Web Connector asks for work. A row's Result stays empty until the
    // accounting package has answered for it; QBID is the transaction a deletion row removes.
    t << Table{"QBSyncRun",
               {id(), text("Kind", 20), text("Status", 20), text("QueuedBy", 50), dateTime("QueuedDate"),
                dateTime("StartedDate"), dateTime("FinishedDate"), memo("Message")},
               {index("QBSyncRun", {"Status"})}};
    t << Table{"QBSyncRunRow",
               {id(), integer("RunID"), integer("Seq"), integer("InvoiceID"), text("QBID", 255),
                text("QBRef", 255), memo("Result")},
               {index("QBSyncRunRow", {"RunID", "Seq"}, true)}};

    // --- Employees and time -------------------------------------------------------------------
    {
        // The employee's audit dates carry no time of day.
        Index username{"IX_Employee_Username", {"Username"}, true, "Username <> ''", true};
        t << Table{"Employee",
                   {id(), date("EnteredDate"), enteredBy(), date("EditedDate"), editedBy(),
                    text("FirstName", 50), text("MiddleName", 50), text("LastName", 50),
                    text("Address1", 100), text("Address2", 100), text("City", 50), text("State", 50),
                    text("Zip", 50), text("Phone1", 50), text("Phone2", 50), text("Fax", 50),
                    text("Email", 100), text("SSN", 50), text("DLN", 50), text("Gender", 50), date("DOB"),
                    memo("FamilyInfo"), memo("MedicalInfo"), memo("EmergencyInfo"), bit("Inactive"),
                    date("HireDate"), date("ReleaseDate"), text("JobTitle", 100), text("PayType", 50),
                    number("PayRate"), memo("WorkResponsibilities"), bit("ContractManager"),
                    bit("ContractSpecialist"), memo("SpecialSkills"), integer("VacationDays"),
                    integer("PersonalDays"), integer("SickDays"), integer("UserTypeID"),
                    text("Username", 50), text("Password", 255)},
                   {username}};
    }
    t << Table{"UserPermission", {integer("UserID"), integer("PermissionID")},
               {index("UserPermission", {"UserID", "PermissionID"}, true)}};
    t << Table{"EmployeeWorkNotes",
               {id(), integer("EmployeeID"), date("NoteDate"), text("NoteType", 50), memo("Note"),
                enteredBy(), enteredDate()},
               {index("EmployeeWorkNotes", {"EmployeeID"})}};
    t << Table{"EmployeeTask",
               {id(), integer("EmployeeID"), date("TaskDue"), text("Priority", 50), text("Status", 50),
                memo("Task"), column("TaskResponse", Type::Memo, 0, "''"), enteredBy(), enteredDate()},
               {index("EmployeeTask", {"EmployeeID"})}};
    t << Table{"EmployeeTime",
               {id(), enteredBy(), enteredDate(), editedBy(), editedDate(), integer("EmployeeID"),
                date("TranDate"), number("Hours"), integer("TypeID"), memo("Description")},
               {index("EmployeeTime", {"EmployeeID"}), index("EmployeeTime", {"TranDate"})}};

    // --- Calendar -----------------------------------------------------------------------------
    t << Table{"CalendarFilter", {integer("EmployeeID"), text("FilterType", 50), integer("ItemID")},
               {index("CalendarFilter", {"EmployeeID"})}};
    t << Table{"CalendarEvents",
               {id(), dateTime("EventDateStart"), dateTime("EventDateEnd"), memo("Description"),
                enteredBy(), enteredDate(), editedBy(), editedDate()},
               {}};

    // --- Document store -----------------------------------------------------------------------
    // The file's bytes come last: SQLite then reads a document's other columns without walking
    // the file's pages, and writes a new file in place without building it in memory first.
    t << Table{"Documents",
               {id(), text("Name", 255), integer("CategoryID"), text("FileType", 20), integer("DocSize"),
                enteredDate(), enteredBy(), blob("DocBlob")},
               {}};
    t << Table{"DocumentMap",
               {id(), integer("ImageID"), text("MapType", 50), integer("MapID"), enteredDate(), enteredBy()},
               {index("DocumentMap", {"MapType", "MapID"}), index("DocumentMap", {"ImageID"})}};

    return t;
}

} // namespace

const QList<Table>& tables()
{
    static const QList<Table> all = build();
    return all;
}

} // namespace db::schema
