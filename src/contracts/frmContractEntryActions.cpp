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

constexpr int kOnsiteReportIndex = 9;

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
    if (const contract_entry::RecordTab* t = contract_entry::tabOfKind(kind))
        guarded([this, t] { loadGrid(t->tab); });
}

// --- Add, Edit and the double-click ------------------------------------------------------------------

void frmContractEntry::btnAdd_Click(int index)
{
    if (stored_.id <= 0) {
        ferrow::msgBox("You must save the service contract before adding vehicles.", ferrow::vbOKOnly,
                       "Contract Not Saved");
        return;
    }
    const contract_entry::RecordTab* tab = contract_entry::tabOfIndex(index);
    if (!tab || tab->tab == TabIssues)
        return;
    guarded([&] {
        if (!modMain::HasPermission(tab->editPermission)) {
            refuse();
            return;
        }
        if (!tab->editor)
            return;
        const data::RecordKind editor = tab->kind();
        if (tab->index == kOnsiteReportIndex) {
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
    if (stored_.id <= 0 || !contract_entry::tabOfIndex(index))
        return;
    grid_DblClick(index);
}

void frmContractEntry::grid_DblClick(int index)
{
    const contract_entry::RecordTab* tab = contract_entry::tabOfIndex(index);
    if (!tab)
        return;
    guarded([&] {
        if (!modMain::HasPermission(tab->editPermission)) {
            refuse();
            return;
        }
        if (!tab->editor)
            return;
        ferrow::FlexGrid* g = grid(tab->tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        const qint64 recordID = g->rowId(row);
        if (auto* editor = openEditor<core::RecordEditor>(tab->kind()))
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
        core::openDocuments(data::RecordKind::Contract, modMain::LookupID(cmbContract));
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
        const contract_entry::RecordTab* tab = contract_entry::tabOfDocsIndex(index);
        if (!tab)
            return;
        // Without a selected record the manager opens on the kind alone.
        ferrow::FlexGrid* g = grid(tab->tab);
        const int row = selectedRow(g);
        core::openDocuments(tab->kind(), row >= 1 ? g->rowId(row) : 0);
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
        const contract_entry::RecordTab* tab = contract_entry::tabOfIndex(index);
        if (stored_.id <= 0 || !tab || !tab->issueCategory)
            return;
        ferrow::FlexGrid* g = grid(tab->tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        QStringList description;
        for (const char* caption : tab->issueColumns)
            if (caption)
                description << selectedText(tab->tab, caption);
        const qint64 itemID = g->rowId(row);
        if (auto* editor = openEditor<core::IssueEditor>(data::RecordKind::Issue))
            editor->SetContractID(stored_.id, QString::fromLatin1(tab->issueCategory), itemID, description.join(" - "));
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
