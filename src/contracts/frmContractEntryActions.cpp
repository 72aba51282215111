// The per-tab commands that reach other windows: Add, Edit and the double-click (the record
// editors), Docs (the document manager), New Issue (the issue editor), the contract reports
// and the invoice print; waiting for the editors opened from here, and reloading what other
// windows saved or deleted.
//
// The record editors and the document manager belong to other parts of the program and are
// reached by class name through the typed interfaces of core, so the workspace works (and asks
// its permissions) before they are all there: a window that is not part of this build says so.
#include "contracts/frmContractEntryPrivate.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "grid/FlexGrid.h"
#include "reports/modReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

struct RecordAction {
    int index;
    int tab;
    perm::Name permission;
    bool editor;   // the tab's kind has an editor (invoices have none)
};

const RecordAction kRecordActions[] = {
    {0, frmContractEntry::TabVehicles, perm::VehicleEntryEdit, true},
    {1, frmContractEntry::TabDrivers, perm::DriverEntryEdit, true},
    {2, frmContractEntry::TabAccidents, perm::AccidentEntryEdit, true},
    {3, frmContractEntry::TabInspections, perm::RoadsideInspectionEntryEdit, true},
    {4, frmContractEntry::TabDrugTests, perm::DrugAndAlcoholTestEntryEdit, true},
    {5, frmContractEntry::TabRegDocs, perm::RegistrationDocumentEntryEdit, true},
    {6, frmContractEntry::TabScores, perm::SafetyScoreEntryEdit, true},
    {7, frmContractEntry::TabContacts, perm::ClientContactEntryEdit, true},
    {8, frmContractEntry::TabNotes, perm::ContractNoteEntryEdit, true},
    {9, frmContractEntry::TabReports, perm::ContractOnsiteReportEntryEdit, true},
    {10, frmContractEntry::TabBilling, perm::BillingNavigator, false},
    {20, frmContractEntry::TabIssues, perm::IssueEntryEdit, true},
};
constexpr int kOnsiteReportIndex = 9;
constexpr int kIssueIndex = 20;

const RecordAction* recordAction(int index)
{
    for (const RecordAction& k : kRecordActions)
        if (k.index == index)
            return &k;
    return nullptr;
}

struct DocKind {
    int index;
    int tab;
    const char* ownerKind;
};

const DocKind kDocKinds[] = {
    {0, frmContractEntry::TabVehicles, "Vehicle"},
    {1, frmContractEntry::TabDrivers, "Driver"},
    {2, frmContractEntry::TabAccidents, "Accident"},
    {3, frmContractEntry::TabInspections, "Roadside Inspection"},
    {4, frmContractEntry::TabDrugTests, "Drug & Alcohol Test"},
    {5, frmContractEntry::TabRegDocs, "Registration Document"},
    {6, frmContractEntry::TabScores, "Safety Score"},
    {7, frmContractEntry::TabContacts, "Client Contact"},
    {8, frmContractEntry::TabNotes, "Contract Note"},
    {9, frmContractEntry::TabBilling, "Invoice"},
    {20, frmContractEntry::TabIssues, "Issue"},
};

// New Issue: the category and the columns that describe the item, joined by " - ".
struct IssueKind {
    int tab;
    const char* category;
    QList<const char*> descriptionColumns;
};

const IssueKind kIssueKinds[] = {
    {frmContractEntry::TabVehicles, "Vehicle", {"Unit"}},
    {frmContractEntry::TabDrivers, "Driver", {"Name"}},
    {frmContractEntry::TabAccidents, "Accident", {"Date"}},
    {frmContractEntry::TabInspections, "Roadside Inspection", {"Date", "Driver"}},
    {frmContractEntry::TabDrugTests, "Drug & Alcohol Test", {"Date", "Driver"}},
    {frmContractEntry::TabRegDocs, "Registration Document", {"ID", "Type"}},
    {frmContractEntry::TabScores, "Safety Score", {"ID", "Date"}},
};

// The contract reports by the index of their buttons; "Contract Billing Report" has none.
struct ContractReport {
    perm::Name permission;
    void (*print)(qint64 contractID, bool preview);
};

const ContractReport kContractReports[12] = {
    {perm::ReportContractDetailsReport, &modReports::PrintContractDetailsReport},
    {perm::ReportContractVehiclesReport, &modReports::PrintContractVehicleReport},
    {perm::ReportContractDriversReport, &modReports::PrintContractDriverReport},
    {perm::ReportContractAccidentsReport, &modReports::PrintContractAccidentReport},
    {perm::ReportContractInspectionsReport, &modReports::PrintContractInspectionsReport},
    {perm::ReportContractDrugAndAlcoholTestsReport, &modReports::PrintContractDrugTestsReport},
    {perm::ReportContractRegistrationDocumentsReport, &modReports::PrintContractRegistrationDocsReport},
    {perm::ReportContractSafetyScoresReport, &modReports::PrintContractSafetyScoresReport},
    {perm::ReportContractContactsReport, &modReports::PrintContractContactsReport},
    {perm::ReportContractNotesReport, &modReports::PrintContractNotesReport},
    {perm::ReportContractBillingReport, nullptr},
    {perm::ReportContractIssuesReport, &modReports::PrintContractIssuesReport},
};

void refuse() { modMain::ShowNoViewPermission(); }

} // namespace

// --- the editors opened from here, and what other windows change ---------------------------------

void frmContractEntry::trackEditor(QWidget* editor, data::RecordKind kind)
{
    if (openEditors_.contains(editor))
        return;
    openEditors_ << editor;
    // However the editor goes (closed by the user, by the main window, or by a failure), the
    // workspace shows its kind of record as stored now and, once none of its editors is left,
    // takes input again.
    connect(editor, &QObject::destroyed, this, [this, editor, kind] { editorGone(editor, kind); });
}

void frmContractEntry::editorGone(QWidget* editor, data::RecordKind kind)
{
    openEditors_.removeAll(editor);
    reloadKind(kind);
    if (!openEditors_.isEmpty())
        return;
    const QList<data::RecordKind> stale = std::exchange(staleKinds_, {});
    for (data::RecordKind k : stale)
        if (k != kind)
            reloadKind(k);
    setEnabled(true);
    // The editor's frame is still on its way out: the workspace steps to the front after it.
    QTimer::singleShot(0, this, [this] {
        if (QMdiSubWindow* frame = forms::frameOf(this)) {
            if (QMdiArea* area = frame->mdiArea())
                area->setActiveSubWindow(frame);
        }
        activateWindow();
        setFocus();
    });
}

void frmContractEntry::recordsChanged(data::RecordKind kind, qint64 contractID)
{
    if (contractID <= 0 || contractID != stored_.id || !contract_entry::tabOfKind(kind))
        return;
    // While an editor opened from here is open the workspace waits, and shows the change when
    // the last one is gone.
    if (!openEditors_.isEmpty()) {
        if (!staleKinds_.contains(kind))
            staleKinds_ << kind;
        return;
    }
    reloadKind(kind);
}

void frmContractEntry::reloadKind(data::RecordKind kind)
{
    if (const contract_entry::TabKind* k = contract_entry::tabOfKind(kind))
        guarded([this, k] { loadGrid(k->tab); });
}

// --- Add, Edit and the double-click ------------------------------------------------------------------

void frmContractEntry::btnAdd_Click(int index)
{
    if (stored_.id <= 0) {
        ferrow::msgBox("You must save the service contract before adding vehicles.", ferrow::vbOKOnly,
                       "Contract Not Saved");
        return;
    }
    const RecordAction* action = recordAction(index);
    if (!action || action->index == kIssueIndex)
        return;
    guarded([&] {
        if (!modMain::HasPermission(action->permission)) {
            refuse();
            return;
        }
        if (!action->editor)
            return;
        const data::RecordKind editor = contract_entry::tabKind(action->tab)->kind;
        if (action->index == kOnsiteReportIndex) {
            // A new onsite report starts from the user's template.
            if (auto* reports = openEditor<core::OnsiteReportEditor>(editor)) {
                reports->SetContractID(stored_.id);
                reports->CreateNewLease();
            }
        } else if (auto* records = openEditor<core::RecordEditor>(editor)) {
            records->SetContractID(stored_.id);
        }
    });
}

void frmContractEntry::btnEdit_Click(int index)
{
    if (stored_.id <= 0 || !recordAction(index))
        return;
    grid_DblClick(index);
}

void frmContractEntry::grid_DblClick(int index)
{
    const RecordAction* action = recordAction(index);
    if (!action)
        return;
    guarded([&] {
        if (!modMain::HasPermission(action->permission)) {
            refuse();
            return;
        }
        if (!action->editor)
            return;
        ferrow::FlexGrid* g = grid(action->tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        const qint64 recordID = g->rowId(row);
        if (auto* editor = openEditor<core::RecordEditor>(contract_entry::tabKind(action->tab)->kind))
            editor->LoadRecord(recordID);
    });
}

// --- documents -----------------------------------------------------------------------------------

void frmContractEntry::btnDocs_Click()
{
    guarded([this] {
        if (!modMain::HasPermission(perm::DocumentManager)) {
            refuse();
            return;
        }
        // The owner is the contract chosen in the picker.
        core::openDocuments("Service Contract", modMain::LookupID(cmbContract));
    });
}

void frmContractEntry::btnItemDocs_Click(int index)
{
    guarded([&] {
        if (!modMain::HasPermission(perm::DocumentManager)) {
            refuse();
            return;
        }
        if (stored_.id <= 0)
            return;
        const DocKind* kind = nullptr;
        for (const DocKind& k : kDocKinds)
            if (k.index == index)
                kind = &k;
        if (!kind)
            return;
        // Without a selected record the manager opens on the kind alone.
        ferrow::FlexGrid* g = grid(kind->tab);
        const int row = selectedRow(g);
        core::openDocuments(QString::fromLatin1(kind->ownerKind), row >= 1 ? g->rowId(row) : 0);
    });
}

// --- new issue -------------------------------------------------------------------------------------

void frmContractEntry::btnNewIssue_Click(int index)
{
    guarded([&] {
        if (!modMain::HasPermission(perm::IssueEntryEdit)) {
            refuse();
            return;
        }
        if (stored_.id <= 0 || index < 0 || index >= int(std::size(kIssueKinds)))
            return;
        const IssueKind& kind = kIssueKinds[index];
        ferrow::FlexGrid* g = grid(kind.tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        QStringList description;
        for (const char* caption : kind.descriptionColumns)
            description << selectedText(kind.tab, caption);
        const qint64 itemID = g->rowId(row);
        if (auto* editor = openEditor<core::IssueEditor>(data::RecordKind::Issue))
            editor->SetContractID(stored_.id, QString::fromLatin1(kind.category), itemID, description.join(" - "));
    });
}

// --- reports ---------------------------------------------------------------------------------------

void frmContractEntry::btnContractReport_Click(int index)
{
    if (stored_.id <= 0) {
        ferrow::msgBox("You must save the current contract or select a contract before printing.", ferrow::vbOKOnly,
                       "No Contract Selected");
        return;
    }
    if (index < 0 || index >= int(std::size(kContractReports)))
        return;
    const ContractReport& report = kContractReports[index];
    guarded([&] {
        if (!modMain::HasPermission(report.permission)) {
            refuse();
            return;
        }
        if (report.print)
            report.print(stored_.id, chkPreview->isChecked());
    });
}

void frmContractEntry::btnPrintInvoice_Click()
{
    guarded([this] {
        if (!modMain::HasPermission(perm::ReportInvoice)) {
            refuse();
            return;
        }
        ferrow::FlexGrid* g = grid(TabBilling);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        // An invoice is always previewed, whatever "Preview Report" says.
        modReports::PrintInvoiceReport(g->rowId(row), true);
    });
}
