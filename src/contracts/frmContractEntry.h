#pragma once
// The service contract workspace: one contract at a time. Tab 0 edits the contract itself
// (client, bill-to, contacts, manager, specialists, billing terms); tabs 1-12 list the
// records kept under the contract, one grid per tab, with their per-tab commands.
//
// Other windows reach the workspace as a core::ContractWorkspace: the calendar navigator and
// the billing navigator bring a contract up by LoadContractByID (core::openContract). The
// workspace hears of saved and deleted records from the data layer (core/Changes.h) and reloads
// the grid of their kind when they belong to the contract on screen; while an editor it opened
// is open it waits (disabled), and when the last of them is gone it reloads and takes input
// again. Any record editor that closes, saved or not, has the grid of its kind reloaded.
//
// Each grid's rows come from a data::RecordTable kept beside it: a row's record ID is the grid's
// rowId(row), and its other values are read from the table by named column, never from cells.
//
// Closing it, "New", choosing another contract in the picker and LoadContractByID ask before
// they would drop a change to the contract on the "Client Info" tab.
#include "core/ContactBlock.h"
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "data/ContractRecords.h"
#include "data/Contracts.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace ferrow {
class FlexGrid;
class FormattedTextBox;
}

class frmContractEntry : public QWidget, public core::ContractWorkspace, public core::UnsavedChanges {
    Q_OBJECT
public:
    // The tabs of SSTab1, in their order.
    enum Tab {
        TabClientInfo = 0, TabVehicles, TabDrivers, TabAccidents, TabInspections, TabDrugTests,
        TabRegDocs, TabScores, TabContacts, TabNotes, TabBilling, TabIssues, TabReports,
        TabCount
    };

    explicit frmContractEntry(QWidget* parent = nullptr);

    // The contract on screen (lblID shows it), 0 while none is shown.
    qint64 contractID() const { return stored_.id; }
    // The contract as loaded or last saved (id 0 while new; rowVersion -1 until the whole
    // contract is on screen), and as the Client Info tab shows it now.
    const data::Contract& storedContract() const { return stored_; }
    data::Contract shownContract() const;

    // The filters of the Issues, Drivers and Accidents tabs as they stand.
    data::RecordFilter recordFilter() const;

    // The grid of a record tab (null for tab 0, and until the tab's records are first shown).
    ferrow::FlexGrid* gridOfTab(int tab) const;

    // --- core::ContractWorkspace ---
    // Shows the contract of that ID by selecting it in the picker; 0 does nothing, and an ID the
    // picker does not list leaves the window as it is.
    void LoadContractByID(qint64 contractID) override;

    // --- core::UnsavedChanges ---
    // A user who may not save contracts has no changes to keep.
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override;

public slots:
    // The twelve grid loaders, each rebuilding its grid for the contract on screen.
    void LoadIssueGrid();
    void LoadVehicleGrid();
    void LoadDriverGrid();
    void LoadAccidentGrid();
    void LoadInspectionGrid();
    void LoadDrugTestGrid();
    void LoadRegDocsGrid();
    void LoadScoresGrid();
    void LoadContactsGrid();
    void LoadNotesGrid();
    void LoadOnsiteContractGrid();
    void LoadBillingGrid();

    void ClearContractForm();
    void FillLookupLists();
    void RefreshCurrentTab();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void cmbContract_Click();
    void cmbCustomer_Click();
    void btnNew_Click();
    void btnSave_Click();
    void btnExit_Click();
    void btnDocs_Click();
    void SSTab1_Click();

    void btnFilterFind_Click();
    void btnFilterClear_Click();
    void chkDriverActive_Click();
    void chkCDLOnly_Click();
    void chkRecordable_Click();

    void btnAdd_Click(int index);
    void btnEdit_Click(int index);
    void btnDelete_Click(int index);
    void btnItemDocs_Click(int index);
    void btnNewIssue_Click(int index);
    void btnContractReport_Click(int index);
    void btnPrintInvoice_Click();
    void vsfgIssue_RowColChange();
    // The double-click of a record grid, by the record kind's index of the per-tab commands.
    void grid_DblClick(int index);

private:
    void Form_Load();
    void buildUi();
    QWidget* buildClientInfoTab();
    QWidget* buildGridTab(int tab, const QString& frameCaption);
    QWidget* buildIssuesTab();
    QWidget* buildReportsTab();
    QPushButton* arrayButton(const QString& array, int index, const QString& caption);

    // --- the contract record -------------------------------------------------------------
    // Shows the stored contract of that ID (0: the record tabs of none); one without a row is
    // said, and the window keeps what it showed.
    void LoadContract(qint64 contractID);
    // The refusals of "Save", then SaveContract; false when nothing was written.
    bool checkAndSave();
    bool SaveContract();
    // What the controls show now is the contract as stored.
    void markUnchanged();
    void FillFromCustomer();
    // The bill-to block and the two contact persons.
    void showAddress(const data::BillingAddress& address);
    data::BillingAddress addressOnScreen() const;
    // Selects the picker entry of the contract on screen without reloading it.
    void showContractOnScreenInPicker();
    // Ticks the contract's specialists, adding (ticked) those the list no longer offers.
    void tickSpecialists(const QList<qint64>& employees);
    // Adds "name" with the ID to a lookup combo when the ID is not yet listed; returns the index.
    static int ensureLookupEntry(QComboBox* combo, qint64 id, const QString& name);

    // --- grids ---------------------------------------------------------------------------
    void loadGrid(int tab);
    // Runs fn, reporting a database failure instead of letting it escape the handler.
    template <class F> void guarded(F&& fn);
    // The grid of a record tab, null until it is first filled.
    ferrow::FlexGrid* grid(int tab) const { return grids_[tab]; }
    // The grid of a record tab, made (empty) when it is not there yet.
    ferrow::FlexGrid* ensureGrid(int tab);
    // Selected record row of a grid, below 1 when none.
    static int selectedRow(const ferrow::FlexGrid* g);
    // The column of a tab's grid shown under that caption.
    static int column(int tab, const char* caption);
    // The text a tab's selected record shows in that column (from the list the grid shows).
    QString selectedText(int tab, const char* caption) const;
    // Opens the editor of a kind of record as I and disables the workspace until it is gone;
    // null (the user told, the workspace left enabled) when that editor is not available.
    template <class I> I* openEditor(data::RecordKind kind);
    // The editors opened from here and not yet gone, with the kind each keeps.
    void trackEditor(QWidget* editor, data::RecordKind kind);
    void editorGone(QWidget* editor, data::RecordKind kind);
    // Records of a kind were saved or deleted (the change notifier).
    void recordsChanged(data::RecordKind kind, qint64 contractID);
    // Reloads the grid of a kind's tab (a report of a failure instead of an exception).
    void reloadKind(data::RecordKind kind);

    // --- header ---
    QComboBox* cmbContract = nullptr;        // items carry the contract ID (cmbContractID)
    QPushButton* btnDocs = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;
    QTabWidget* SSTab1 = nullptr;

    // --- tab 0 ---
    QComboBox* cmbCustomer = nullptr;        // items carry the client ID (cmbCustomerID)
    QLabel* lblDOT = nullptr;
    QLabel* lblCustomerType = nullptr;
    QLabel* lblID = nullptr;
    QComboBox* cmbStatus = nullptr;
    QLineEdit* txtBillTo = nullptr;
    QLineEdit* txtAddress1 = nullptr;
    QLineEdit* txtAddress2 = nullptr;
    QLineEdit* txtCity = nullptr;
    QComboBox* cmbState = nullptr;
    QLineEdit* txtZip = nullptr;
    QLineEdit* txtPhone1 = nullptr;
    QLineEdit* txtPhone2 = nullptr;
    QLineEdit* txtFax = nullptr;
    QLineEdit* txtEmail = nullptr;
    core::ContactBlock contact1_, contact2_;
    QComboBox* cmbContractManager = nullptr;  // items carry the employee ID
    QListWidget* lstContractSpecialist = nullptr; // items carry the employee ID, checkable
    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    QWidget* frameBilling = nullptr;
    QDateEdit* dtContractDate = nullptr;
    QComboBox* cmbBillPeriod = nullptr;       // items carry the bill period ID
    ferrow::FormattedTextBox* txtBillAmount = nullptr;

    // --- record tabs ---
    ferrow::FlexGrid* grids_[TabCount] = {};
    // The list each grid shows, as read; a grid row's sourceRow() is its row here.
    std::shared_ptr<const data::RecordTable> tables_[TabCount];
    QVBoxLayout* gridSlots_[TabCount] = {};   // where each tab's grid goes
    QCheckBox* chkCDLOnly = nullptr;
    QCheckBox* chkDriverActive = nullptr;
    QCheckBox* chkRecordable = nullptr;
    QComboBox* cmbFilterStatus = nullptr;
    QComboBox* cmbFilterPriority = nullptr;
    QComboBox* cmbFilterCategory = nullptr;
    QCheckBox* chkFilterDate = nullptr;
    QDateEdit* dtFilterDateStart = nullptr;
    QDateEdit* dtFilterDateEnd = nullptr;
    QCheckBox* chkFilterDue = nullptr;
    QDateEdit* dtFilterDueStart = nullptr;
    QDateEdit* dtFilterDueEnd = nullptr;
    QPushButton* btnFilterFind = nullptr;
    QPushButton* btnFilterClear = nullptr;
    QPlainTextEdit* txtIssueDescription = nullptr;
    QCheckBox* chkPreview = nullptr;
    QPushButton* btnPrintInvoice = nullptr;

    // The contract on screen as loaded (id 0 while none is, or a new one not yet saved); its
    // RowVersion is the one read then, so a save overwrites the row only as it was then.
    data::Contract stored_;
    // shownContract() and the bill amount as typed when the stored contract was put on screen.
    data::Contract shownAsStored_;
    QString billAmountAsStored_;
    // The editors opened from here that are not gone yet, and the kinds of record saved or
    // deleted meanwhile, reloaded once the last of them is gone.
    QList<QWidget*> openEditors_;
    QList<data::RecordKind> staleKinds_;
    bool placed_ = false;
};
