// Each layout declares the fields its query returns (by name, in the query's order) and how
// the page shows them. Contract reports open with the contract's block; lists of records are
// tables, records with many details are cards; group bands open each contact, employee,
// client or day; amounts and hours are totalled where a reader would add them up.
#include "reports/Layouts.h"

#include <QMap>

namespace reports {

using namespace ferrow::report;

namespace {

// Each helper builds a Field from a name, a kind and a third value fixed for that kind. Only
// text() takes that value from its caller, so the number written beside a text field in a layout's
// list is the one it carries, for example 200 for the contract's Name.
Field number(const QString& name)
{
    return {name, Kind::Number, 8};
}
Field whole(const QString& name)
{
    return {name, Kind::Integer, 4};
}
Field text(const QString& name, int length)
{
    return {name, Kind::Text, length};
}
Field memo(const QString& name)
{
    return {name, Kind::Memo, 0};
}
Field dateTime(const QString& name)
{
    return {name, Kind::DateTime, 8};
}
Field yesNo(const QString& name)
{
    return {name, Kind::YesNo, 1};
}

// The four audit fields follow a record's own fields in every contract layout, in timeFields() and
// in contactDetail(). A query feeding one of those layouts must return them at that point in its
// column order.
QList<Field> auditFields()
{
    return {text("EnteredBy", 50), dateTime("EnteredDate"), text("EditedBy", 50), dateTime("EditedDate")};
}

// These fifteen fields lead the field list of every contract layout and of contactDetail().
// contractLines() prints every one of them, so dropping one here leaves a cell in the contract
// block with no field behind it.
QList<Field> contractHeaderFields()
{
    return {number("ContractID"),
            text("Name", 200),
            text("Address1", 100),
            text("Address2", 100),
            text("City", 100),
            text("State", 50),
            text("Zip", 50),
            text("Phone1", 50),
            text("Phone2", 50),
            text("Fax", 50),
            text("Email", 50),
            text("Website", 200),
            text("PrimaryContact", 100),
            text("PrimaryContactPhone1", 100),
            text("PrimaryContactEmail", 100)};
}

// date and when differ only in format, Date against DateTime. money and amount both right-align,
// so figures in a column line up on their last digit. yes shows a yes/no field with Format::YesNo.
Cell date(const QString& field)
{
    return value(field, Format::Date);
}
Cell when(const QString& field)
{
    return value(field, Format::DateTime);
}
Cell money(const QString& field)
{
    return value(field, Format::Money).right();
}
Cell amount(const QString& field)
{
    return value(field, Format::Number).right();
}
Cell yes(const QString& field)
{
    return value(field, Format::YesNo);
}

// The company's name, address and city line at the top left of every page.
Band companyBlock()
{
    // Every layout takes this block except invoice(), which builds its own without the name line.
    return {{},
            BandStyle::Plain,
            {Line{textObject("CompanyNameText").as(Style::Strong)}, Line{textObject("CompanyAddressText")},
             Line{textObject("CompanyCityText")}}};
}

// The contract and its client, printed once above a contract's records.
QList<Line> contractLines()
{
    // Each line's widths add to 6: 4+2, 4+2, 2+2+2 and 6. The right-hand cells therefore end on
    // the same edge. In the joined cells every part after the first names the separator placed
    // before it, such as ", " before Address2 or two spaces before Zip. Phone parts are formatted
    // as phone numbers.
    return {
        Line{value("Name").as(Style::Strong).w(4), value("ContractID").caption("Contract No.").right().w(2)},
        Line{joined(
                 {part("Address1"), part("Address2", ", "), part("City", ", "), part("State", ", "), part("Zip", "  ")})
                 .caption("Address")
                 .w(4),
             joined({part("Phone1", QString(), Format::Phone), part("Phone2", " / ", Format::Phone)})
                 .caption("Phone")
                 .right()
                 .w(2)},
        Line{value("Email").caption("E-mail").w(2), value("Website").caption("Web").w(2),
             value("Fax", Format::Phone).caption("Fax").right().w(2)},
        Line{joined({part("PrimaryContact"), part("PrimaryContactPhone1", ", ", Format::Phone),
                     part("PrimaryContactEmail", ", ")})
                 .caption("Primary contact")
                 .w(6)},
    };
}

// The task lines of a client contact.
Band taskLines()
{
    // contacts() and contactDetail() both use this band, and both field lists carry every field it
    // reads, TaskName through InvoiceID. The seven widths add to 9.0: 1.7+0.6+1.8+1.7+1.9+0.6+0.7.
    return {{},
            BandStyle::Table,
            {Line{value("TaskName").caption("Task").w(1.7), amount("Qty").caption("Qty").w(0.6),
                  value("Category").caption("Category").w(1.8), value("ItemDesc").caption("Item").w(1.7),
                  value("Notes").caption("Notes").w(1.9), yes("Complete").caption("Done").center().w(0.6),
                  value("InvoiceID").caption("Invoice").right().w(0.7)}}};
}

// A client contact opening its task lines: when, what kind, who, and what was done.
Band contactBanner(const Cell& type, const Cell& employee, const Cell& status)
{
    // The caller supplies the type, employee and status cells because the two contact reports
    // carry different fields. contacts() passes ContactType, a joined LastName and FirstName, and
    // Status. contactDetail() passes ContactTypeName, EmployeeName and gap(). Each argument
    // arrives as a const reference, so Cell(...) copies it and the width is set on the copy. The
    // first line always totals 8.0 (2.1+2.2+1.3+1.3+1.1), matching 5.3+2.7 and 8 on the lines
    // below.
    return {{},
            BandStyle::Banner,
            {Line{when("StartTime").as(Style::Banner).w(2.1), when("EndTime").caption("to").w(2.2), Cell(type).w(1.3),
                  Cell(employee).w(1.3), Cell(status).right().w(1.1)},
             Line{value("ShortDescription").as(Style::Bold).w(5.3), value("Location").as(Style::Muted).right().w(2.7)},
             Line{value("Description").as(Style::Muted).w(8)}}};
}

// A report of one kind of record kept under a contract.
Layout contractLayout(const QString& name, const QString& title, const QList<Field>& recordFields)
{
    // contractLayout() fills the parts shared by every contract report. Each caller then sets
    // detail and emptyText, most set reportFooter, and contacts() replaces detailPresent. The
    // contract header fields are placed before the record fields, so a query for one of these
    // layouts returns the contract's columns first.
    Layout l;
    l.name = name;
    l.title = title;
    l.fields = contractHeaderFields() + recordFields;
    l.company = companyBlock();
    l.reportHeader = {{}, BandStyle::Card, contractLines()};
    // ID is the first record field every caller passes. contacts() overrides this default with its
    // task-line fields.
    l.detailPresent = {"ID"};
    // Every layout names the printed-by text object except invoice(), which never sets it.
    l.printedByObject = "PrintedByText";
    return l;
}

Layout vehicles()
{
    // The name given here is the key all() stores the layout under and the one layout() must be
    // asked for.
    Layout l = contractLayout("crptContractVehicleReport", "Contract Vehicles",
                              QList<Field>{number("ID"), text("Unit", 200), text("UnitYear", 200), text("Make", 200),
                                           text("Model", 200), text("VIN", 200), number("GVWR"), dateTime("PAIDue"),
                                           text("TagNumber", 200), dateTime("TagExpiration"), text("TireSize", 200),
                                           text("VehicleType", 100), text("Location", 200), yesNo("NotInService"),
                                           dateTime("NotInServiceDate"), memo("Notes")} +
                                  auditFields());
    // All three lines total 8.9: 1.2+0.7+1.3+1.3+2.2+1.3+0.9, then 1.2+1.9+1.2+1.1+1.1+1.3+1.1,
    // then 1.2+7.7. The leading gap(1.2) equals the Unit column's width, which is why the lower
    // lines start under Year. The out-of-service date carries where("NotInService", "1"),
    // comparing the yes/no flag with the string "1".
    l.detail = {{},
                BandStyle::Table,
                {Line{value("Unit").as(Style::Bold).caption("Unit").w(1.2), value("UnitYear").caption("Year").w(0.7),
                      value("Make").caption("Make").w(1.3), value("Model").caption("Model").w(1.3),
                      value("VIN").caption("VIN").w(2.2), value("VehicleType").caption("Type").w(1.3),
                      value("GVWR", Format::Integer).caption("GVWR").right().w(0.9)},
                 // Under the first line's columns: Tag under Year and Make, Tag Expires under Model, ...
                 Line{gap(1.2), value("TagNumber").caption("Tag").w(1.9),
                      date("TagExpiration").caption("Tag Expires").w(1.2), date("PAIDue").caption("PAI Due").w(1.1),
                      value("TireSize").caption("Tire Size").w(1.1), value("Location").caption("Location").w(1.3),
                      date("NotInServiceDate").where("NotInService", "1").caption("Out of Svc").right().w(1.1)},
                 Line{gap(1.2), value("Notes").as(Style::Muted).w(7.7)}}};
    l.emptyText = "No vehicles are recorded for this contract.";
    // gap(6) plus the count's 2 makes 8, narrower than the detail's 8.9. The count is taken over
    // ID.
    l.reportFooter = {
        {}, BandStyle::Totals, {Line{gap(6), value("ID", Format::Integer).count().caption("Vehicles").right().w(2)}}};
    return l;
}

Layout drivers()
{
    // Fields prefixed with D hold the driver's own address and contact details. They stay apart
    // from the contract header's Address1, Phone1 and Email, which come first in the same row.
    Layout l = contractLayout("crptContractDriverReport", "Contract Drivers",
                              QList<Field>{number("ID"),
                                           text("FirstName", 50),
                                           text("MiddleName", 50),
                                           text("LastName", 50),
                                           text("Suffix", 50),
                                           text("DAddress1", 50),
                                           text("DAddress2", 50),
                                           text("DCity", 50),
                                           text("DState", 50),
                                           text("DZip", 50),
                                           text("DPhone1", 50),
                                           text("DPhone2", 50),
                                           text("DEmail", 100),
                                           dateTime("DOB"),
                                           text("SSN", 50),
                                           text("PassportNo", 50),
                                           dateTime("PassportExpiration"),
                                           text("DLNumber", 50),
                                           text("DLState", 50),
                                           text("DLClass", 50),
                                           dateTime("DLExpire"),
                                           dateTime("MCExpire"),
                                           dateTime("COVExpire"),
                                           yesNo("PreEmp"),
                                           dateTime("HireDate"),
                                           yesNo("Terminated"),
                                           dateTime("TermDate"),
                                           text("TerminatedReason", 250),
                                           yesNo("Suspended"),
                                           text("Notes", 255)} +
                                  auditFields());
    // Every one of the five card lines totals 9: 3+2+2+2, 3+3.4+2.6, 3+2+2+2, 3+2+4 and 9. In the
    // Status cell each piece is gated by onlyIf on a yes/no field. The termination date and reason
    // use the same Terminated flag as the Terminated word, and the date part is given
    // Format::Date.
    l.detail = {
        {},
        BandStyle::Card,
        {Line{joined({part("LastName"), part("FirstName", ", "), part("MiddleName", " "), part("Suffix", " ")})
                  .as(Style::Bold)
                  .w(3),
              date("DOB").caption("DOB").w(2), value("SSN").caption("SSN").w(2),
              date("HireDate").caption("Hired").w(2)},
         Line{joined({part("DAddress1"), part("DAddress2", ", "), part("DCity", ", "), part("DState", ", "),
                      part("DZip", "  ")})
                  .w(3),
              joined({part("DPhone1", QString(), Format::Phone), part("DPhone2", " / ", Format::Phone)})
                  .caption("Phone")
                  .w(3.4),
              value("DEmail").caption("E-mail").w(2.6)},
         Line{joined({part("DLNumber"), part("DLState", " "), part("DLClass", ", class ")}).caption("License").w(3),
              date("DLExpire").caption("License exp.").w(2), date("MCExpire").caption("Medical exp.").w(2),
              date("COVExpire").caption("COV exp.").w(2)},
         Line{value("PassportNo").caption("Passport").w(3), date("PassportExpiration").caption("Passport exp.").w(2),
              joined({literal("Pre-employment").onlyIf("PreEmp"), literal("Suspended", "; ").onlyIf("Suspended"),
                      literal("Terminated", "; ").onlyIf("Terminated"),
                      part("TermDate", " ", Format::Date).onlyIf("Terminated"),
                      part("TerminatedReason", " - ").onlyIf("Terminated")})
                  .caption("Status")
                  .w(4)},
         Line{value("Notes").caption("Notes").as(Style::Muted).w(9)}}};
    l.emptyText = "No drivers are recorded for this contract.";
    l.reportFooter = {
        {}, BandStyle::Totals, {Line{gap(6), value("ID", Format::Integer).count().caption("Drivers").right().w(2)}}};
    return l;
}

Layout accidents()
{
    // NumberInjured and NumberFatal are declared as whole fields, and the footer below adds them
    // up.
    Layout l = contractLayout("crptContractAccidentReport", "Contract Accidents",
                              QList<Field>{number("ID"), text("DriverName", 200), text("VehicleDesc", 200),
                                           dateTime("AccidentDate"), text("CityState", 200), whole("NumberInjured"),
                                           whole("NumberFatal"), yesNo("VehicleTowed"), yesNo("HazMatRelease"),
                                           memo("Description")} +
                                  auditFields());
    // Both lines total 8.6. The gap(1.2) matches the Date column, so the description begins under
    // Driver.
    l.detail = {
        {},
        BandStyle::Table,
        {Line{date("AccidentDate").as(Style::Bold).caption("Date").w(1.2), value("DriverName").caption("Driver").w(1.6),
              value("VehicleDesc").caption("Vehicle").w(1.6), value("CityState").caption("City / State").w(1.6),
              value("NumberInjured").caption("Injured").right().w(0.7),
              value("NumberFatal").caption("Fatal").right().w(0.6),
              yes("VehicleTowed").caption("Towed").center().w(0.6),
              yes("HazMatRelease").caption("HazMat").center().w(0.7)},
         Line{gap(1.2), value("Description").as(Style::Muted).w(7.4)}}};
    l.emptyText = "No accidents are recorded for this contract.";
    // The widths total 8.0: 4+1.6+1.3+1.1. The footer counts ID and sums the injured and fatal
    // counts, each formatted as an integer.
    l.reportFooter = {{},
                      BandStyle::Totals,
                      {Line{gap(4), value("ID", Format::Integer).count().caption("Accidents").right().w(1.6),
                            value("NumberInjured", Format::Integer).sum().caption("Injured").right().w(1.3),
                            value("NumberFatal", Format::Integer).sum().caption("Fatal").right().w(1.1)}}};
    return l;
}

Layout inspections()
{
    Layout l = contractLayout("crptContractInspectionsReport", "Contract Roadside Inspections",
                              QList<Field>{number("ID"), dateTime("InspectionDate"), text("DriverName", 250),
                                           text("Vehicle1Desc", 250), text("Vehicle2Desc", 250),
                                           text("Vehicle3Desc", 250), memo("InspectionDesc")} +
                                  auditFields());
    // Both lines total 8.1: 1.2+1.8+1.7+1.7+1.7, and 1.2+6.9 with the gap matching the Date
    // column.
    l.detail = {
        {},
        BandStyle::Table,
        {Line{date("InspectionDate").as(Style::Bold).caption("Date").w(1.2),
              value("DriverName").caption("Driver").w(1.8), value("Vehicle1Desc").caption("Vehicle 1").w(1.7),
              value("Vehicle2Desc").caption("Vehicle 2").w(1.7), value("Vehicle3Desc").caption("Vehicle 3").w(1.7)},
         Line{gap(1.2), value("InspectionDesc").as(Style::Muted).w(6.9)}}};
    l.emptyText = "No roadside inspections are recorded for this contract.";
    l.reportFooter = {{},
                      BandStyle::Totals,
                      {Line{gap(6), value("ID", Format::Integer).count().caption("Inspections").right().w(2)}}};
    return l;
}

Layout drugTests()
{
    Layout l = contractLayout("crptContractDrugTestsReport", "Contract Drug & Alcohol Tests",
                              QList<Field>{number("ID"), dateTime("TestDate"), text("DriverName", 200),
                                           text("TestType", 100), yesNo("TestPositive"), memo("Notes")} +
                                  auditFields());
    // The widths total 9.0: 1.2+2+1.8+0.8+3.2.
    l.detail = {
        {},
        BandStyle::Table,
        {Line{date("TestDate").as(Style::Bold).caption("Date").w(1.2), value("DriverName").caption("Driver").w(2),
              value("TestType").caption("Test Type").w(1.8), yes("TestPositive").caption("Positive").center().w(0.8),
              value("Notes").caption("Notes").w(3.2)}}};
    l.emptyText = "No drug or alcohol tests are recorded for this contract.";
    // Both cells count ID. The second adds where("TestPositive", "1"), so it is limited to rows
    // whose yes/no flag matches "1", the same comparison vehicles() uses for NotInService. The
    // widths total 8: 5+1.5+1.5.
    l.reportFooter = {
        {},
        BandStyle::Totals,
        {Line{gap(5), value("ID", Format::Integer).count().caption("Tests").right().w(1.5),
              value("ID", Format::Integer).count().where("TestPositive", "1").caption("Positive").right().w(1.5)}}};
    return l;
}

Layout registrationDocs()
{
    Layout l = contractLayout(
        "crptContractRegistrationDocsReport", "Contract Registration Documents",
        QList<Field>{number("ID"), dateTime("ExpDate"), memo("Notes"), text("DocType", 100), memo("Notes")} +
            auditFields());
    // The widths total 9.0: 2.2+1.1+5.7.
    l.detail = {{},
                BandStyle::Table,
                {Line{value("DocType").as(Style::Bold).caption("Document").w(2.2),
                      date("ExpDate").caption("Expires").w(1.1), value("Notes").caption("Notes").w(5.7)}}};
    l.emptyText = "No registration documents are recorded for this contract.";
    l.reportFooter = {
        {}, BandStyle::Totals, {Line{gap(6), value("ID", Format::Integer).count().caption("Documents").right().w(2)}}};
    return l;
}

Layout safetyScores()
{
    Layout l = contractLayout("crptContractSafetyScoresReport", "Contract Safety Scores",
                              QList<Field>{number("ID"), number("Score1"), number("Score2"), number("Score3"),
                                           number("Score4"), number("Score5"), number("Score6"), number("Score7"),
                                           number("Score8"), dateTime("ScoreDate"), memo("Notes")} +
                                  auditFields());
    // The order of these eight captions matters. Caption i labels field Score(i+1), so moving one
    // captions a different score.
    const QStringList captions = {"Unsafe Driving", "Fatigued Driving", "Driver Fitness",  "Controlled Subst.",
                                  "Vehicle Maint.", "Cargo Related",    "Crash Indicator", "Overall"};
    Line scores{date("ScoreDate").as(Style::Bold).caption("Date").w(1.1)};
    // For i = 0 the loop builds "Score1" captioned "Unsafe Driving"; for i = 7 it builds "Score8"
    // captioned "Overall". Each score cell is 1 wide, so the line totals 1.1+8 = 9.1, the same as
    // the Notes line below with its 1.1 gap.
    for (int i = 0; i < captions.size(); ++i)
        scores.cells << value(QStringLiteral("Score%1").arg(i + 1)).caption(captions[i]).right().w(1);
    // Safety scores, like notes and contacts, get no report footer.
    l.detail = {{}, BandStyle::Table, {scores, Line{gap(1.1), value("Notes").as(Style::Muted).w(8)}}};
    l.emptyText = "No safety scores are recorded for this contract.";
    return l;
}

Layout contacts()
{
    // The row layout is contract header, contact fields, audit fields, then task-line fields.
    // Contact fields and task fields share a row, and the group keyed on ID gathers the rows of
    // one contact under its banner.
    Layout l = contractLayout(
        "crptContractContactsReport", "Contract Client Contacts",
        QList<Field>{number("ID"), text("LastName", 50), text("FirstName", 50), dateTime("StartTime"),
                     dateTime("EndTime"), text("ContactType", 100), text("ShortDescription", 250),
                     text("Location", 250), text("Status", 50), memo("Description")} +
            auditFields() +
            QList<Field>{text("TaskName", 200), number("Qty"), text("Category", 250), text("ItemDesc", 250),
                         text("Notes", 255), yesNo("Complete"), number("InvoiceID")});
    Group contact;
    contact.keys = {"ID"};
    contact.header =
        contactBanner(value("ContactType"), joined({part("LastName"), part("FirstName", ", ")}), value("Status"));
    l.groups = {contact};
    l.detail = taskLines();
    // Task fields replace the default ID, which here identifies the contact rather than the task
    // line.
    l.detailPresent = {"TaskName", "Qty", "Complete"};
    l.emptyText = "No client contacts are recorded for this contract.";
    return l;
}

Layout notes()
{
    Layout l = contractLayout("crptContractNotesReport", "Contract Notes",
                              QList<Field>{number("ID"), dateTime("NoteDate"), memo("Note")} + auditFields());
    // EnteredBy comes from the audit fields appended above. The widths total 8.0: 1.2+5.4+1.4.
    l.detail = {{},
                BandStyle::Table,
                {Line{date("NoteDate").as(Style::Bold).caption("Date").w(1.2), value("Note").caption("Note").w(5.4),
                      value("EnteredBy").as(Style::Muted).caption("Entered By").w(1.4)}}};
    l.emptyText = "No notes are recorded for this contract.";
    return l;
}

Layout issues()
{
    Layout l = contractLayout("crptContractIssuesReport", "Contract Issues",
                              QList<Field>{number("ID"), text("Category", 50), text("ItemDesc", 250),
                                           dateTime("IssueDate"), dateTime("DueDate"), memo("Description"),
                                           text("Status", 50), text("Priority", 50)} +
                                  auditFields());
    // Both lines total 7.7. gap(2.3) equals Due 1.2 plus Raised 1.1, so the description starts
    // under Category.
    l.detail = {{},
                BandStyle::Table,
                {Line{date("DueDate").as(Style::Bold).caption("Due").w(1.2), date("IssueDate").caption("Raised").w(1.1),
                      value("Category").caption("Category").w(1.5), value("ItemDesc").caption("Item").w(2.1),
                      value("Status").caption("Status").w(0.9), value("Priority").caption("Priority").w(0.9)},
                 Line{gap(2.3), value("Description").as(Style::Muted).w(5.4)}}};
    l.emptyText = "No issues are recorded for this contract.";
    // The open count uses where("Status", "Open"), so only a Status that matches the string "Open"
    // falls into it.
    l.reportFooter = {
        {},
        BandStyle::Totals,
        {Line{gap(4), value("ID", Format::Integer).count().caption("Issues").right().w(2),
              value("ID", Format::Integer).count().where("Status", "Open").caption("Open").right().w(2)}}};
    return l;
}

Layout invoice()
{
    // The invoice is built without contractLayout(). It has no contract header fields and its own
    // company block, and it sets no printedByObject.
    Layout l;
    l.name = "crptInvoiceReport";
    l.title = "Invoice";
    // Header values such as BillTo, Subtotal and Total sit in the same rows as the line values Row
    // through PriceExt. The footer below reads those totals as fields, not with sum().
    l.fields = {number("ID"),      text("BillTo", 200),      text("Address1", 100), text("Address2", 100),
                text("City", 100), text("State", 50),        text("Zip", 50),       text("Phone1", 50),
                text("Email", 50), dateTime("InvoiceDate"),  number("ContractID"),  number("Subtotal"),
                number("Tax"),     number("Total"),          number("Paid"),        text("PONumber", 50),
                number("Row"),     text("Description", 255), number("Qty"),         number("PriceEach"),
                number("PriceExt")};
    // The invoice's company block carries the ways to reach the firm instead of the printed line.
    l.company = {{},
                 BandStyle::Plain,
                 {Line{textObject("CompanyAddressText")}, Line{textObject("CompanyCityText")},
                  Line{textObject("CompanyPhoneText")}, Line{textObject("CompanyFaxText")},
                  Line{textObject("CompanyEmailText")}, Line{textObject("CompanyWebsiteText")}}};
    l.subtitle = {{},
                  BandStyle::Card,
                  {Line{value("ID").caption("Invoice No.").as(Style::Strong).right()},
                   Line{date("InvoiceDate").caption("Date").right()}}};
    // The first two lines total 8: 4+1+3. fixed("BILL TO") prints text that comes from no field.
    // Each address part gets a line of its own, and City, State and Zip are joined on one.
    l.reportHeader = {
        {},
        BandStyle::Card,
        {Line{fixed("BILL TO").as(Style::Label).w(4), gap(1), value("ContractID").caption("Contract No.").right().w(3)},
         Line{value("BillTo").as(Style::Bold).w(4), gap(1), value("PONumber").caption("P.O. Number").right().w(3)},
         Line{value("Address1").w(4)}, Line{value("Address2").w(4)},
         Line{joined({part("City"), part("State", ", "), part("Zip", "  ")}).w(4)},
         Line{value("Phone1", Format::Phone).caption("Phone").w(4)}, Line{value("Email").caption("E-mail").w(4)}}};
    // The widths total 8.3: 5+0.8+1.2+1.3.
    l.detail = {{},
                BandStyle::Table,
                {Line{value("Description").caption("Description").w(5), amount("Qty").caption("Qty").w(0.8),
                      money("PriceEach").caption("Price Each").w(1.2), money("PriceExt").caption("Amount").w(1.3)}}};
    l.detailPresent = {"Row", "Description", "PriceExt"};
    l.emptyText = "This invoice has no lines.";
    // Each line is gap(5.5) plus 2.8, which also makes 8.3, so the totals end on the Amount
    // column's right edge. Total alone is styled Strong.
    l.reportFooter = {{},
                      BandStyle::Totals,
                      {Line{gap(5.5), money("Subtotal").caption("Subtotal").w(2.8)},
                       Line{gap(5.5), money("Tax").caption("Tax").w(2.8)},
                       Line{gap(5.5), money("Total").caption("Total").as(Style::Strong).w(2.8)},
                       Line{gap(5.5), money("Paid").caption("Paid").w(2.8)}}};
    return l;
}

Layout billing()
{
    Layout l;
    l.name = "crptBillingReport";
    l.title = "Billing Report";
    l.fields = {number("ID"),           text("ItemType", 50),      number("CustomerID"),
                number("ContractID"),   text("CustomerName", 250), text("Description", 255),
                number("Qty"),          number("PriceEach"),       number("PriceExt"),
                text("BillPeriod", 50), number("ItemID")};
    l.company = companyBlock();
    // The subtitle shows a text object, not a field, captioned Bill thru.
    l.subtitle = {{}, BandStyle::Card, {Line{textObject("AsOfDateText").caption("Bill thru").right()}}};
    Group client;
    // The group is keyed on both CustomerID and ContractID. Its banner shows one customer with one
    // contract number, and its footer is captioned Contract total.
    client.keys = {"CustomerID", "ContractID"};
    client.header = {
        {},
        BandStyle::Banner,
        {Line{value("CustomerName").as(Style::Banner).w(6), value("ContractID").caption("Contract No.").right().w(2)}}};
    // The group footer sums PriceExt within each group; the report footer below sums it over every
    // line and also counts ID. Group footer 5+3 and report footer 3+2+3 both total 8.
    client.footer = {{}, BandStyle::Totals, {Line{gap(5), money("PriceExt").sum().caption("Contract total").w(3)}}};
    l.groups = {client};
    l.detail = {{},
                BandStyle::Table,
                {Line{value("ItemType").caption("Item").w(1.6), value("Description").caption("Description").w(3.4),
                      value("BillPeriod").caption("Period").w(1.1), amount("Qty").caption("Qty").w(0.6),
                      money("PriceEach").caption("Price Each").w(1), money("PriceExt").caption("Amount").w(1.1)}}};
    l.emptyText = "There is nothing to bill.";
    l.reportFooter = {{},
                      BandStyle::Totals,
                      {Line{gap(3), value("ID", Format::Integer).count().caption("Lines").right().w(2),
                            money("PriceExt").sum().caption("Total to bill").as(Style::Strong).w(3)}}};
    l.printedByObject = "PrintedByText";
    return l;
}

QList<Field> timeFields()
{
    // TranType is the field the time footers compare with "Time" and "Contract". EmployeeName is
    // the only employee field here and is the field the group is keyed on.
    return QList<Field>{text("TranType", 8),       number("TranID"),          dateTime("TranDate"),    number("Hours"),
                        text("EmployeeName", 102), text("TypeContract", 233), text("Description", 250)} +
           auditFields();
}

// The employee time report and the time navigator's list: entries by employee with their
// hours, time entries and client contacts totalled apart.
Layout timeLayout(const QString& name, const QString& title, const QList<Line>& captions)
{
    // employeeTime() and employeeTimeNavigator() both come from here. They differ only in name,
    // title and the subtitle lines passed in as captions.
    Layout l;
    l.name = name;
    l.title = title;
    l.fields = timeFields();
    l.company = companyBlock();
    l.subtitle = {{}, BandStyle::Card, captions};
    Group employee;
    employee.keys = {"EmployeeName"};
    employee.header = {{}, BandStyle::Banner, {Line{value("EmployeeName").as(Style::Banner)}}};
    // The first two sums are limited by where on TranType; Total hours has none. For example, Time
    // entries of 3.0 and 1.5 and one Contract entry of 2.0 show 4.5, 2.0 and 6.5. The widths total
    // 8: 2+2+2+2.
    employee.footer = {{},
                       BandStyle::Totals,
                       {Line{gap(2), amount("Hours").sum().where("TranType", "Time").caption("Time entries").w(2),
                             amount("Hours").sum().where("TranType", "Contract").caption("Client contacts").w(2),
                             amount("Hours").sum().caption("Total hours").w(2)}}};
    l.groups = {employee};
    // The detail and headings bands carry "Section3" and "Section10" as their first member, where
    // other layouts leave it empty. The detail widths total 8.8: 1.9+0.75+2.45+2.9+0.8.
    l.detail = {"Section3",
                BandStyle::Table,
                {Line{when("TranDate").caption("Date").w(1.9), value("TranType").caption("Kind").w(0.75),
                      value("TypeContract").caption("Type / Contract").w(2.45),
                      value("Description").caption("Description").w(2.9), amount("Hours").caption("Hours").w(0.8)}}};
    // The headings band is Plain and has no lines of its own.
    l.detailHeadings = {"Section10", BandStyle::Plain, {}};
    l.emptyText = "No time is recorded for this period.";
    // This sum has no where and no group around it, so it adds the hours of every employee in the
    // period.
    l.reportFooter = {
        {}, BandStyle::Totals, {Line{gap(6), amount("Hours").sum().caption("Hours in period").as(Style::Strong).w(2)}}};
    l.printedByObject = "PrintedByText";
    return l;
}

Layout employeeTime()
{
    // The report's subtitle shows the period and employee text objects.
    return timeLayout("crptEmployeeTimeReport", "Employee Time Report",
                      {Line{textObject("DateRangeText").caption("Period").right()},
                       Line{textObject("EmployeeText").caption("Employee").right()}});
}

Layout employeeTimeNavigator()
{
    // The navigator adds time-type and contract text objects to the report's two subtitle lines.
    return timeLayout("crptEmployeeTimeNavigatorReport", "Employee Time",
                      {Line{textObject("DateRangeText").caption("Period").right()},
                       Line{textObject("EmployeeText").caption("Employee").right()},
                       Line{textObject("TimeTypeText").caption("Time type").right()},
                       Line{textObject("ContractText").caption("Contract").right()}});
}

Layout contactDetail()
{
    // The fields are contract header, then the contact, then audit, then the contact's task lines.
    // As in contacts(), the group on ID puts the task lines under one contact banner.
    Layout l;
    l.name = "crptContactDetailReport";
    l.title = "Client Contact";
    l.fields =
        contractHeaderFields() +
        QList<Field>{
            number("ID"),          number("ContractID"),         text("EmployeeName", 102),     dateTime("StartTime"),
            dateTime("EndTime"),   text("ContactTypeName", 100), text("ShortDescription", 250), memo("Description"),
            text("Location", 250), dateTime("StartTime")} +
        auditFields() +
        QList<Field>{number("ContactTaskID"), text("TaskName", 200), number("Qty"),     text("Category", 250),
                     text("ItemDesc", 250),   text("Notes", 255),    yesNo("Complete"), number("InvoiceID")};
    l.company = companyBlock();
    l.reportHeader = {{}, BandStyle::Card, contractLines()};
    Group contact;
    contact.keys = {"ID"};
    // No Status field is declared here, so gap() fills the status slot. The banner still gives it
    // width 1.1, which keeps that first line at 8.0.
    contact.header = contactBanner(value("ContactTypeName"), value("EmployeeName"), gap());
    l.groups = {contact};
    l.detail = taskLines();
    // ContactTaskID is declared only in this layout, and detailPresent is keyed on it rather than
    // on the contact's ID.
    l.detailPresent = {"ContactTaskID"};
    l.emptyText = "This contact has no task lines.";
    l.printedByObject = "PrintedByText";
    return l;
}

Layout calendar()
{
    Layout l;
    l.name = "crptCalendarReport";
    l.title = "Calendar";
    // ItemDate is declared as text.
    l.fields = {text("CustomerName", 200), number("ContractID"), number("ItemID"),
                text("ItemDate", 92),      text("ItemDesc", 18), memo("LongDesc")};
    l.company = companyBlock();
    l.subtitle = {{}, BandStyle::Plain, {Line{textObject("TitleText").as(Style::Bold).right()}}};
    Group day;
    day.keys = {"ItemDate"};
    // The group's key format is Format::Date, the same format the day banner applies to ItemDate
    // through date().
    day.keyFormat = Format::Date;
    day.header = {{}, BandStyle::Banner, {Line{date("ItemDate").as(Style::Banner)}}};
    l.groups = {day};
    // The widths total 9.0: 1.5+2.4+0.9+4.2.
    l.detail = {
        {},
        BandStyle::Table,
        {Line{value("ItemDesc").as(Style::Bold).caption("Item").w(1.5), value("CustomerName").caption("Client").w(2.4),
              value("ContractID").caption("Contract").w(0.9), value("LongDesc").caption("Details").w(4.2)}}};
    // The calendar is the only layout that sets headingsPerPage.
    l.headingsPerPage = true;
    l.emptyText = "Nothing falls in this period.";
    l.printedByObject = "PrintedByText";
    return l;
}

const QMap<QString, Layout>& all()
{
    // C++ builds a function-local static once, on the first call to layout() or layoutNames(), and
    // makes that setup safe when threads race. Each builder runs once. QMap::insert replaces an
    // existing key, so of two layouts sharing a name the later one in this list would win. The
    // sixteen names here are all distinct.
    static const QMap<QString, Layout> layouts = [] {
        QMap<QString, Layout> m;
        for (const Layout& l : {invoice(), billing(), employeeTime(), employeeTimeNavigator(), contactDetail(),
                                calendar(), vehicles(), accidents(), drivers(), inspections(), drugTests(),
                                registrationDocs(), safetyScores(), contacts(), notes(), issues()})
            m.insert(l.name, l);
        return m;
    }();
    return layouts;
}

} // namespace

// The name must match exactly, by QString comparison. An unknown name throws ReportError with the
// name in its message. The reference returned points into the static map, which is never changed
// after it is built, so it stays valid for the life of the program.
const Layout& layout(const QString& name)
{
    const auto& layouts = all();
    auto it = layouts.find(name);
    if (it == layouts.end())
        throw ReportError(QStringLiteral("There is no report layout named %1.").arg(name));
    return *it;
}

QStringList layoutNames()
{
    // QMap keeps its keys sorted, so the names come back in ascending QString order rather than
    // the order all() builds them in.
    return all().keys();
}

} // namespace reports
