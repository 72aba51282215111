// The per-tab commands that reach other windows: Add, Edit and the double-click (the record
// editors), Docs (the document manager), New Issue (the issue editor), the contract reports
// and the invoice print.
//
// The record editors, the document manager and the report procedures belong to other parts
// of the program and are reached by class name through the form registry, so the workspace
// works (and asks its permissions) before they are all there. An editor exposes its
// operations as invocable methods taking text: SetContractID(QString), its load method
// (LoadVehicle(QString), ...), and the issue editor SetContractID with four texts.
#include "contracts/frmContractEntryPrivate.h"

#include "core/Forms.h"
#include "core/modMain.h"
#include "platform/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMetaObject>

namespace {

struct RecordKind {
    int index;
    int tab;
    const char* permission;
    const char* editor;     // class name of the record editor; none for invoices
    const char* loadMethod;
};

const RecordKind kRecordKinds[] = {
    {0, frmContractEntry::TabVehicles, "Vehicle Entry/Edit", "frmVehicleEntry", "LoadVehicle"},
    {1, frmContractEntry::TabDrivers, "Driver Entry/Edit", "frmDriverEntry", "LoadDriver"},
    {2, frmContractEntry::TabAccidents, "Accident Entry/Edit", "frmAccidentEntry", "LoadAccident"},
    {3, frmContractEntry::TabInspections, "Roadside Inspection Entry/Edit", "frmRoadsideInspectionEntry",
     "LoadInspection"},
    {4, frmContractEntry::TabDrugTests, "Drug & Alcohol Test Entry/Edit", "frmDrugTestEntry", "LoadTest"},
    {5, frmContractEntry::TabRegDocs, "Registration Document Entry/Edit", "frmRegDocEntry", "LoadDoc"},
    {6, frmContractEntry::TabScores, "Safety Score Entry/Edit", "frmSafetyScoreEntry", "LoadScore"},
    {7, frmContractEntry::TabContacts, "Client Contact Entry/Edit", "frmCustomerContactEntry", "LoadContact"},
    {8, frmContractEntry::TabNotes, "Contract Note Entry/Edit", "frmContractNotesEntry", "LoadNote"},
    {9, frmContractEntry::TabReports, "Contract Onsite Report Entry/Edit", "frmOnsiteContract", "LoadReport"},
    {10, frmContractEntry::TabBilling, "Billing Navigator", nullptr, nullptr},
    {20, frmContractEntry::TabIssues, "Issue Entry/Edit", "frmIssueEntry", "LoadIssue"},
};

const RecordKind* recordKind(int index)
{
    for (const RecordKind& k : kRecordKinds)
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

// New Issue: the category and the cells that describe the item, joined by " - ".
struct IssueKind {
    int tab;
    const char* category;
    QList<int> descriptionColumns;
};

const IssueKind kIssueKinds[] = {
    {frmContractEntry::TabVehicles, "Vehicle", {1}},
    {frmContractEntry::TabDrivers, "Driver", {1}},
    {frmContractEntry::TabAccidents, "Accident", {1}},
    {frmContractEntry::TabInspections, "Roadside Inspection", {1, 2}},
    {frmContractEntry::TabDrugTests, "Drug & Alcohol Test", {1, 2}},
    {frmContractEntry::TabRegDocs, "Registration Document", {0, 1}},
    {frmContractEntry::TabScores, "Safety Score", {0, 1}},
};

const char* const kReportPermissions[12] = {
    "Report - Contract Details Report",       "Report - Contract Vehicles Report",
    "Report - Contract Drivers Report",       "Report - Contract Accidents Report",
    "Report - Contract Inspections Report",   "Report - Contract Drug & Alcohol Tests Report",
    "Report - Contract Registration Documents Report", "Report - Contract Safety Scores Report",
    "Report - Contract Contacts Report",      "Report - Contract Notes Report",
    "Report - Contract Billing Report",       "Report - Contract Issues Report"};

void refuse() { modMain::ShowNoViewPermission(); }

// Loads the document manager (when that part of the program is there), in its normal state.
QWidget* openDocManager(const QString& ownerKind)
{
    if (!forms::isRegistered("frmDocManager"))
        return nullptr;
    QWidget* manager = forms::loadByName("frmDocManager");
    if (!manager)
        return nullptr;
    if (QMdiSubWindow* frame = forms::frameOf(manager))
        frame->showNormal();
    else
        manager->showNormal();
    QMetaObject::invokeMethod(manager, "SetType", Q_ARG(QString, ownerKind));
    return manager;
}

} // namespace

QWidget* frmContractEntry::openEditor(const QString& className, const std::function<void(QWidget*)>& call)
{
    // An editor that is not part of the program yet opens nothing, and the workspace stays usable.
    if (!forms::isRegistered(className))
        return nullptr;
    // Disabled until the editor hands the workspace back when it closes.
    setEnabled(false);
    QWidget* editor = nullptr;
    guarded([&] {
        editor = forms::loadByName(className);
        if (editor)
            call(editor);
    });
    if (!editor)
        setEnabled(true);
    return editor;
}

void frmContractEntry::btnAdd_Click(int index)
{
    if (lblID->text().isEmpty()) {
        ferrow::msgBox("You must save the service contract before adding vehicles.", ferrow::vbOKOnly,
                       "Contract Not Saved");
        return;
    }
    const RecordKind* kind = recordKind(index);
    if (!kind || kind->index == 20)
        return;
    guarded([&] {
        if (!modMain::HasPermission(QString::fromLatin1(kind->permission))) {
            refuse();
            return;
        }
        if (!kind->editor)
            return;
        const QString contractID = lblID->text();
        const bool onsiteReport = kind->index == 9;
        openEditor(QString::fromLatin1(kind->editor), [&](QWidget* editor) {
            QMetaObject::invokeMethod(editor, "SetContractID", Q_ARG(QString, contractID));
            // A new onsite report starts from the user's template.
            if (onsiteReport)
                QMetaObject::invokeMethod(editor, "CreateNewLease");
        });
    });
}

void frmContractEntry::btnEdit_Click(int index)
{
    if (lblID->text().isEmpty())
        return;
    const RecordKind* kind = recordKind(index);
    if (!kind)
        return;
    grid_DblClick(index);
}

void frmContractEntry::grid_DblClick(int index)
{
    const RecordKind* kind = recordKind(index);
    if (!kind)
        return;
    guarded([&] {
        if (!modMain::HasPermission(QString::fromLatin1(kind->permission))) {
            refuse();
            return;
        }
        if (!kind->editor)
            return;
        ferrow::FlexGrid* g = grid(kind->tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        const QString recordID = g->textMatrix(row, 0);
        const QByteArray method = kind->loadMethod;
        openEditor(QString::fromLatin1(kind->editor), [&](QWidget* editor) {
            QMetaObject::invokeMethod(editor, method.constData(), Q_ARG(QString, recordID));
        });
    });
}

// --- documents -----------------------------------------------------------------------------------

void frmContractEntry::btnDocs_Click()
{
    guarded([this] {
        if (!modMain::HasPermission("Document Manager")) {
            refuse();
            return;
        }
        QWidget* manager = openDocManager("Service Contract");
        // The owner is the contract chosen in the picker.
        if (manager && cmbContract->currentIndex() >= 0)
            QMetaObject::invokeMethod(manager, "SetID",
                                      Q_ARG(QString, QString::number(modMain::LookupID(cmbContract))));
    });
}

void frmContractEntry::btnItemDocs_Click(int index)
{
    guarded([&] {
        if (!modMain::HasPermission("Document Manager")) {
            refuse();
            return;
        }
        if (lblID->text().isEmpty())
            return;
        const DocKind* kind = nullptr;
        for (const DocKind& k : kDocKinds)
            if (k.index == index)
                kind = &k;
        if (!kind)
            return;
        QWidget* manager = openDocManager(QString::fromLatin1(kind->ownerKind));
        ferrow::FlexGrid* g = grid(kind->tab);
        const int row = selectedRow(g);
        if (!manager || row < 1)
            return;
        QMetaObject::invokeMethod(manager, "SetID", Q_ARG(QString, g->textMatrix(row, 0)));
    });
}

// --- new issue -------------------------------------------------------------------------------------

void frmContractEntry::btnNewIssue_Click(int index)
{
    guarded([&] {
        if (!modMain::HasPermission("Issue Entry/Edit")) {
            refuse();
            return;
        }
        if (lblID->text().isEmpty() || index < 0 || index >= int(std::size(kIssueKinds)))
            return;
        const IssueKind& kind = kIssueKinds[index];
        ferrow::FlexGrid* g = grid(kind.tab);
        const int row = selectedRow(g);
        if (row < 1)
            return;
        QStringList description;
        for (int c : kind.descriptionColumns)
            description << g->textMatrix(row, c);
        const QString contractID = lblID->text();
        const QString itemID = g->textMatrix(row, 0);
        openEditor("frmIssueEntry", [&](QWidget* editor) {
            QMetaObject::invokeMethod(editor, "SetContractID", Q_ARG(QString, contractID),
                                      Q_ARG(QString, QString::fromLatin1(kind.category)), Q_ARG(QString, itemID),
                                      Q_ARG(QString, description.join(" - ")));
        });
    });
}

// --- reports ---------------------------------------------------------------------------------------

void frmContractEntry::btnContractReport_Click(int index)
{
    if (lblID->text().isEmpty()) {
        ferrow::msgBox("You must save the current contract or select a contract before printing.", ferrow::vbOKOnly,
                       "No Contract Selected");
        return;
    }
    if (index < 0 || index >= 12)
        return;
    guarded([&] {
        if (!modMain::HasPermission(QString::fromLatin1(kReportPermissions[index]))) {
            refuse();
            return;
        }
        // The contract reports are printed by the reporting part of the program, which is
        // not part of this build yet; "Contract Billing Report" has no report at all.
    });
}

void frmContractEntry::btnPrintInvoice_Click()
{
    guarded([this] {
        if (!modMain::HasPermission("Report - Invoice")) {
            refuse();
            return;
        }
        // The invoice report comes with the reporting part of the program.
    });
}
