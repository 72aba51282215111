// The twelve record grids of the workspace: what each shows, the one query that fills it,
// the tab dispatch and the filters of the Issues, Drivers and Accidents tabs.
//
// Every grid is rebuilt whole from one query; the rows go into the grid in one pass, so a
// tab of tens of thousands of records fills about as fast as the query itself reads them.
#include "contracts/frmContractEntryPrivate.h"

#include "db/Values.h"
#include "platform/FlexGrid.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>

using ferrow::FlexGrid;

namespace {

// How a grid cell is made from the row's columns.
enum class Kind {
    Text,        // the column's text, NULL as empty
    Date,        // a date or date and time as the program shows dates
    Bit,         // "True" / "False", NULL as empty
    DateIfFlag,  // fields[1] shown as a date only while the yes/no column fields[0] is set
    Joined,      // the fields' texts with seps between them, every separator always written
    Audit        // fields[0], " - ", fields[1] as a date
};

struct Col {
    Col(QString c, Kind k, QStringList f, QStringList s = {}, FlexGrid::DataType t = FlexGrid::TypeText,
        QString fmt = {})
        : caption(std::move(c)), kind(k), fields(std::move(f)), seps(std::move(s)), type(t), format(std::move(fmt))
    {
    }
    QString caption;
    Kind kind;
    QStringList fields;
    QStringList seps;
    FlexGrid::DataType type;
    QString format;
};

Col text(const QString& caption, const QString& field) { return {caption, Kind::Text, {field}, {}}; }
Col date(const QString& caption, const QString& field)
{
    return {caption, Kind::Date, {field}, {}, FlexGrid::TypeDate};
}
// A date shown as text, without the grid's date type (the notes and contacts grids).
Col dateText(const QString& caption, const QString& field) { return {caption, Kind::Date, {field}, {}}; }
Col bit(const QString& caption, const QString& field)
{
    return {caption, Kind::Bit, {field}, {}, FlexGrid::TypeBoolean};
}
Col dateIf(const QString& caption, const QString& flag, const QString& field)
{
    return {caption, Kind::DateIfFlag, {flag, field}, {}, FlexGrid::TypeDate};
}
Col joined(const QString& caption, const QStringList& fields, const QStringList& seps)
{
    return {caption, Kind::Joined, fields, seps};
}
Col money(const QString& caption, const QString& field)
{
    return {caption, Kind::Text, {field}, {}, FlexGrid::TypeText, "$#,##0.00"};
}
Col entered() { return {"Entered", Kind::Audit, {"EnteredBy", "EnteredDate"}, {}}; }
Col edited() { return {"Edited", Kind::Audit, {"EditedBy", "EditedDate"}, {}}; }

struct GridSpec {
    QList<Col> cols;
    int fixedCol = -1;      // the free-text column kept at a fixed width
    int fixedWidth = 2000;  // twips
};

const GridSpec& specOf(int tab)
{
    using T = frmContractEntry;
    static const QList<GridSpec> specs = [] {
        QList<GridSpec> s(T::TabCount);
        s[T::TabIssues] = {{text("ID", "ID"), text("Category", "Category"), text("Item ID", "ItemID"),
                            text("Item Desc.", "ItemDesc"), date("Date", "IssueDate"),
                            date("Due Date", "DueDate"), text("Status", "Status"),
                            text("Priority", "Priority"), text("Description", "Description"), entered(),
                            edited()},
                           8, 4000};
        s[T::TabVehicles] = {{text("ID", "ID"), text("Unit", "Unit"), text("Year", "UnitYear"),
                              text("Make", "Make"), text("Model", "Model"), text("VIN", "VIN"),
                              date("PAI Due", "PAIDue"), text("Tag", "TagNumber"),
                              date("Tag Expires", "TagExpiration"), text("Tire Size", "TireSize"),
                              text("Type", "TypeName"), text("Location", "Location"),
                              dateIf("Not In Svc Date", "NotInService", "NotInServiceDate"),
                              text("Notes", "Notes"), entered(), edited()},
                             13};
        s[T::TabDrivers] = {{text("ID", "ID"),
                             joined("Name", {"LastName", "FirstName", "MiddleName", "Suffix"}, {", ", " ", " "}),
                             joined("Address", {"Address1", "Address2", "City", "State", "Zip"},
                                    {", ", ", ", ", ", " "}),
                             joined("Phone", {"Phone1", "Phone2", "Phone3"}, {"/", "/"}),
                             text("Email", "Email"), date("DOB", "DOB"), text("SSN", "SSN"),
                             bit("CDL", "CDL"),
                             joined("DL Number", {"DLNumber", "DLState", "DLClass"}, {" - ", " - "}),
                             date("DL Expire", "DLExpire"), date("MC Expire", "MCExpire"),
                             date("MVR Expire", "MVRExpire"), date("COV Expire", "COVExpire"),
                             bit("PreEmp", "PreEmp"), date("Hire Date", "HireDate"),
                             dateIf("Term Date", "Terminated", "TermDate"), bit("Suspended", "Suspended"),
                             text("Location", "Location"), entered(), edited()},
                            -1};
        s[T::TabAccidents] = {{text("ID", "ID"), date("Date", "AccidentDate"), text("Driver", "DriverName"),
                               text("Vehicle", "VehicleDesc"), text("City/State", "CityState"),
                               text("Injured", "NumberInjured"), text("Fatal", "NumberFatal"),
                               bit("Towed", "VehicleTowed"), bit("HazMat", "HazMatRelease"),
                               bit("Accident Report", "AccidentReport"), bit("Recordable", "Recordable"),
                               text("Description", "Description"), entered(), edited()},
                              11};
        s[T::TabInspections] = {{text("ID", "ID"), date("Date", "InspectionDate"), text("Driver", "DriverName"),
                                 text("Vehicle 1", "Vehicle1Desc"), text("Vehicle 2", "Vehicle2Desc"),
                                 text("Vehicle 3", "Vehicle3Desc"), bit("Have Copy", "HaveCopy"),
                                 text("Description", "InspectionDesc"), entered(), edited()},
                                7};
        s[T::TabDrugTests] = {{text("ID", "ID"), date("Date", "TestDate"), text("Driver", "DriverName"),
                               text("Test Type", "TestType"), bit("Test Positive", "TestPositive"),
                               bit("Billable", "Billable"), text("Invoice", "InvoiceID"), text("Notes", "Notes"),
                               entered(), edited()},
                              7};
        s[T::TabRegDocs] = {{text("ID", "ID"), text("Type", "DocType"), date("Exp. Date", "ExpDate"),
                             text("Notes", "Notes"), entered(), edited()},
                            3};
        s[T::TabScores] = {{text("ID", "ID"), date("Date", "ScoreDate"), text("Unsafe Driving", "Score1"),
                            text("Fatigued Driving", "Score2"), text("Driver Fitness", "Score3"),
                            text("Controlled Substance", "Score4"), text("Vehicle Maintenance", "Score5"),
                            text("Cargo Related", "Score6"), text("Crash Indicator", "Score7"),
                            text("Overall", "Score8"), text("Notes", "Notes"), entered(), edited()},
                           10};
        s[T::TabContacts] = {{text("ID", "ID"), text("Employee", "EmployeeName"), dateText("Start", "StartTime"),
                              dateText("End", "EndTime"), text("Type", "ContactType"),
                              text("Travel Time", "TravelTime"), text("Short Desc.", "ShortDescription"),
                              text("Location", "Location"), text("Status", "Status"), entered(), edited()},
                             6};
        s[T::TabNotes] = {{text("ID", "ID"), dateText("Date", "NoteDate"), text("Note", "Note"), entered(),
                           edited()},
                          2};
        s[T::TabReports] = {{text("ID", "ID"), date("Date", "ReportDate"), text("Notes", "Notes"), entered(),
                             edited()},
                            2};
        s[T::TabBilling] = {{text("Invoice", "ID"), date("Date", "InvoiceDate"), money("Total", "Total"),
                             money("Paid", "Paid"), text("QBID", "QBID"), entered(), edited()},
                            -1};
        return s;
    }();
    return specs[tab];
}

// The grid's columns resolved against the query's result once, then read row by row.
class RowReader {
public:
    RowReader(const GridSpec& layout, const QSqlRecord& record) : layout_(layout)
    {
        for (const Col& c : layout.cols) {
            QList<int> ix;
            for (const QString& f : c.fields) {
                const int i = record.indexOf(f);
                if (i < 0)
                    throw db::DbError(QStringLiteral("The grid's query returned no column %1").arg(f));
                ix << i;
            }
            index_ << ix;
        }
    }

    QStringList row(const QSqlQuery& q) const
    {
        QStringList out;
        out.reserve(layout_.cols.size());
        for (int c = 0; c < layout_.cols.size(); ++c) {
            const Col& col = layout_.cols.at(c);
            const QList<int>& ix = index_.at(c);
            switch (col.kind) {
            case Kind::Text:
                out << db::toText(q.value(ix[0]));
                break;
            case Kind::Date:
                out << db::formatDbDate(q.value(ix[0]));
                break;
            case Kind::Bit: {
                const QVariant v = q.value(ix[0]);
                out << (v.isNull() ? QString("") : db::toBit(v) ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            }
            case Kind::DateIfFlag:
                out << (db::toBit(q.value(ix[0])) ? db::formatDbDate(q.value(ix[1])) : QString(""));
                break;
            case Kind::Joined: {
                QString s = db::toText(q.value(ix[0]));
                for (int p = 1; p < ix.size(); ++p)
                    s += col.seps.at(p - 1) + db::toText(q.value(ix[p]));
                out << s;
                break;
            }
            case Kind::Audit: {
                const QString by = db::toText(q.value(ix[0]));
                const QString when = db::formatDbDate(q.value(ix[1]));
                QString s;
                s.reserve(by.size() + 3 + when.size());
                s += by;
                s += QLatin1String(" - ");
                s += when;
                out << s;
                break;
            }
            }
        }
        return out;
    }

private:
    const GridSpec& layout_;
    QList<QList<int>> index_;
};

} // namespace

int frmContractEntry::selectedRow(const FlexGrid* g)
{
    return g && g->rows() > 1 ? g->row() : -1;
}

db::Sql frmContractEntry::gridQuery(int tab) const
{
    const qint64 contractID = contract_entry::idOf(currentContractID());
    if (tab <= TabClientInfo || tab >= TabCount || currentContractID().isEmpty())
        return {};
    const db::Dialect& d = db::current().dialect();
    // Names order as the users expect, regardless of case; a missing value comes first as
    // the earlier system ordered it.
    auto name = [&d](const QString& col) { return d.asc(d.ci(col)); };
    QString sql;
    QVariantList params{contractID};
    switch (tab) {
    case TabIssues:
        sql = "SELECT * FROM Issues WHERE ContractID = ?";
        if (cmbFilterStatus->currentIndex() >= 0) {
            sql += " AND " + d.ci("Status") + " = ?";
            params << cmbFilterStatus->currentText();
        }
        if (cmbFilterPriority->currentIndex() >= 0) {
            sql += " AND " + d.ci("Priority") + " = ?";
            params << cmbFilterPriority->currentText();
        }
        if (cmbFilterCategory->currentIndex() >= 0) {
            sql += " AND " + d.ci("Category") + " = ?";
            params << cmbFilterCategory->currentText();
        }
        if (chkFilterDate->isChecked()) {
            sql += " AND (" + d.dateOf("IssueDate") + " >= ? AND " + d.dateOf("IssueDate") + " <= ?)";
            params << dtFilterDateStart->date() << dtFilterDateEnd->date();
        }
        if (chkFilterDue->isChecked()) {
            sql += " AND (" + d.dateOf("DueDate") + " >= ? AND " + d.dateOf("DueDate") + " <= ?)";
            params << dtFilterDueStart->date() << dtFilterDueEnd->date();
        }
        sql += " ORDER BY " + name("Category") + ", " + d.asc("IssueDate") + ", " + d.asc("DueDate");
        break;
    case TabVehicles:
        sql = "SELECT Vehicle.*, VehicleType.Name AS TypeName FROM Vehicle "
              "LEFT JOIN VehicleType ON Vehicle.TypeID = VehicleType.ID WHERE Vehicle.ContractID = ? "
              "ORDER BY " + name("Vehicle.Unit") + ", Vehicle.ID";
        break;
    case TabDrivers:
        sql = "SELECT * FROM Driver WHERE ContractID = ?";
        if (chkDriverActive->isChecked())
            sql += " AND Terminated = 0";
        if (chkCDLOnly->isChecked())
            sql += " AND CDL = 1";
        sql += " ORDER BY " + name("LastName") + ", " + name("FirstName") + ", " + name("MiddleName") + ", " +
               name("Suffix") + ", ID";
        break;
    case TabAccidents:
        sql = "SELECT * FROM Accident WHERE ContractID = ?";
        if (chkRecordable->isChecked())
            sql += " AND Recordable = 1";
        sql += " ORDER BY " + d.asc("AccidentDate") + ", ID";
        break;
    case TabInspections:
        sql = "SELECT * FROM RoadsideInspection WHERE ContractID = ? ORDER BY " + d.asc("InspectionDate") + ", ID";
        break;
    case TabDrugTests:
        sql = "SELECT DrugAlcoholTest.*, DrugAlcoholTestType.Name AS TestType FROM DrugAlcoholTest "
              "LEFT JOIN DrugAlcoholTestType ON DrugAlcoholTest.TestTypeID = DrugAlcoholTestType.ID "
              "WHERE DrugAlcoholTest.ContractID = ? ORDER BY " +
              d.desc("DrugAlcoholTest.TestDate") + ", DrugAlcoholTest.ID";
        break;
    case TabRegDocs:
        sql = "SELECT RegistrationDoc.*, RegistrationDocType.Name AS DocType FROM RegistrationDoc "
              "LEFT JOIN RegistrationDocType ON RegistrationDoc.TypeID = RegistrationDocType.ID "
              "WHERE RegistrationDoc.ContractID = ? ORDER BY " +
              name("RegistrationDocType.Name") + ", RegistrationDoc.ID";
        break;
    case TabScores:
        sql = "SELECT * FROM SafetyScore WHERE ContractID = ? ORDER BY " + d.desc("ScoreDate") + ", ID";
        break;
    case TabContacts:
        sql = "SELECT CustomerContact.*, CustomerContactType.Name AS ContactType, "
              "Employee.LastName || ', ' || Employee.FirstName AS EmployeeName FROM CustomerContact "
              "LEFT JOIN CustomerContactType ON CustomerContact.ContactTypeID = CustomerContactType.ID "
              "LEFT JOIN Employee ON CustomerContact.EmployeeID = Employee.ID "
              "WHERE CustomerContact.ContractID = ? ORDER BY " +
              d.asc("CustomerContact.StartTime") + ", " + name("CustomerContactType.Name") + ", CustomerContact.ID";
        break;
    case TabNotes:
        sql = "SELECT * FROM ContractNote WHERE ContractID = ? ORDER BY " + d.asc("NoteDate") + ", ID";
        break;
    case TabReports:
        // The report bodies are large and not shown: only the listed columns are read.
        sql = "SELECT ID, ReportDate, Notes, EnteredBy, EnteredDate, EditedBy, EditedDate FROM OnsiteContract "
              "WHERE ContractID = ? ORDER BY " + d.asc("ReportDate") + ", ID";
        break;
    case TabBilling:
        sql = "SELECT * FROM Invoice WHERE ContractID = ? ORDER BY " + d.desc("InvoiceDate") + ", ID";
        break;
    default:
        return {};
    }
    return {sql, params};
}

FlexGrid* frmContractEntry::gridOfTab(int tab) const
{
    return tab > TabClientInfo && tab < TabCount ? grids_[tab] : nullptr;
}

void frmContractEntry::loadGrid(int tab)
{
    const GridSpec& layout = specOf(tab);
    FlexGrid* g = grids_[tab];
    const int n = layout.cols.size();

    g->setRows(0);
    g->setCols(n);
    g->setFixedRows(1);
    QStringList header;
    for (const Col& c : layout.cols)
        header << c.caption;
    g->addItem(header.join('\t'));

    if (!currentContractID().isEmpty()) {
        QSqlQuery q = db::current().query(gridQuery(tab));
        const RowReader reader(layout, q.record());
        QList<QStringList> rows;
        while (q.next())
            rows << reader.row(q);
        g->appendRows(rows);
        if (tab == TabIssues) {
            // An open issue of high priority stands out in red.
            for (int r = 0; r < rows.size(); ++r)
                if (rows[r][7] == QLatin1String("High") && rows[r][6] == QLatin1String("Open"))
                    g->setRowBackColor(r + 1, QColor(255, 0, 0));
        }
    }

    for (int c = 0; c < n; ++c) {
        g->setColAlignment(c, Qt::AlignCenter);
        g->setFixedAlignment(c, Qt::AlignCenter);
        g->setColDataType(c, layout.cols[c].type);
        if (!layout.cols[c].format.isEmpty())
            g->setColFormat(c, layout.cols[c].format);
    }
    g->autoSize(0, n - 1);
    if (layout.fixedCol >= 0)
        g->setColWidth(layout.fixedCol, layout.fixedWidth);
    g->setFixedRows(1);
    g->viewport()->update();

    if (tab == TabIssues)
        vsfgIssue_RowColChange();
}

void frmContractEntry::LoadIssueGrid() { guarded([this] { loadGrid(TabIssues); }); }
void frmContractEntry::LoadVehicleGrid() { guarded([this] { loadGrid(TabVehicles); }); }
void frmContractEntry::LoadDriverGrid() { guarded([this] { loadGrid(TabDrivers); }); }
void frmContractEntry::LoadAccidentGrid() { guarded([this] { loadGrid(TabAccidents); }); }
void frmContractEntry::LoadInspectionGrid() { guarded([this] { loadGrid(TabInspections); }); }
void frmContractEntry::LoadDrugTestGrid() { guarded([this] { loadGrid(TabDrugTests); }); }
void frmContractEntry::LoadRegDocsGrid() { guarded([this] { loadGrid(TabRegDocs); }); }
void frmContractEntry::LoadScoresGrid() { guarded([this] { loadGrid(TabScores); }); }
void frmContractEntry::LoadContactsGrid() { guarded([this] { loadGrid(TabContacts); }); }
void frmContractEntry::LoadNotesGrid() { guarded([this] { loadGrid(TabNotes); }); }
void frmContractEntry::LoadOnsiteContractGrid() { guarded([this] { loadGrid(TabReports); }); }
void frmContractEntry::LoadBillingGrid() { guarded([this] { loadGrid(TabBilling); }); }

void frmContractEntry::RefreshCurrentTab()
{
    const int tab = SSTab1->currentIndex();
    if (tab > TabClientInfo && tab < TabCount)
        guarded([this, tab] { loadGrid(tab); });
}

void frmContractEntry::SSTab1_Click() { RefreshCurrentTab(); }

void frmContractEntry::btnFilterFind_Click() { LoadIssueGrid(); }

void frmContractEntry::btnFilterClear_Click()
{
    const QDate today = ferrow::clock().today();
    cmbFilterStatus->setCurrentIndex(-1);
    cmbFilterPriority->setCurrentIndex(-1);
    cmbFilterCategory->setCurrentIndex(-1);
    chkFilterDate->setChecked(false);
    dtFilterDateStart->setDate(today);
    dtFilterDateEnd->setDate(today);
    chkFilterDue->setChecked(false);
    dtFilterDueStart->setDate(today);
    dtFilterDueEnd->setDate(today);
    LoadIssueGrid();
}

void frmContractEntry::chkDriverActive_Click() { LoadDriverGrid(); }
void frmContractEntry::chkCDLOnly_Click() { LoadDriverGrid(); }
void frmContractEntry::chkRecordable_Click() { LoadAccidentGrid(); }

void frmContractEntry::vsfgIssue_RowColChange()
{
    FlexGrid* g = grids_[TabIssues];
    const int r = selectedRow(g);
    txtIssueDescription->setPlainText(r >= 1 && g->cols() > 8 ? g->textMatrix(r, 8) : QString());
}

void frmContractEntry::vsfgBilling_Click() {}
