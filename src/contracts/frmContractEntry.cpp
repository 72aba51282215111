// The workspace's frame: its window and tabs, opening and closing, the lookup lists, the
// contract picker, "New" and "Exit", and emptying the form.
#include "contracts/frmContractEntryPrivate.h"

#include "core/Application.h"
#include "core/Changes.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "controls/Services.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using ferrow::FlexGrid;

namespace contract_entry {

// Every failure of the workspace shows the same first line, followed by the given detail.
void reportFailure(const QString& what)
{
    core::reportUnexpectedError("A database operation failed.\n\n" + what);
}

// Database errors go to the database-error report with the same lead text, not through the string
// overload.
void reportFailure(const db::DbError& e) { core::reportDbError(e, "A database operation failed."); }

bool parseAmount(const QString& text, double& value)
{
    // The value is zeroed before anything else, so a blank or all-space box reads as a valid 0,
    // e.g. "   " gives true and 0.
    value = 0;
    if (text.trimmed().isEmpty())
        return true;
    // A currency sign, digit grouping and brackets are accepted, so the box's formatted text
    // converts back to its number.
    return ferrow::readAmount(text, &value);
}

} // namespace contract_entry

namespace {

// Converts twips, the unit of the tab table's fixed widths and of the window's classic size, to
// pixels, e.g. 16035 twips is 1069 pixels.
constexpr int kTwipsPerPixel = 15;

using ui::button;
using ui::dataLabel;
using ui::datePicker;
using ui::lineEdit;

// Every drop-down list of the workspace searches as the user types.
constexpr int kListChars = 8;

} // namespace

// buildUi must come first, because Form_Load fills and hides widgets that buildUi creates. Both
// run before the change signals are connected, so filling the lists at startup triggers no reload.
frmContractEntry::frmContractEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmContractEntry");
    setWindowTitle("Service Contract Entry/Edit");
    buildUi();
    Form_Load();
    // Records saved or deleted anywhere (an editor opened from here or elsewhere, the billing
    // navigator, the accounting sync) show in the grid of their kind.
    connect(&core::changes(), &core::ChangeNotifier::saved, this,
            [this](data::RecordKind kind, qint64 contractID) { recordsChanged(kind, contractID); });
    // Saves and deletes take the same path: recordsChanged gets the kind and the contract ID and
    // decides what to reload.
    connect(&core::changes(), &core::ChangeNotifier::deleted, this,
            [this](data::RecordKind kind, qint64 contractID) { recordsChanged(kind, contractID); });
    // A record editor that closes, saved or not and whoever opened it, has the grid of its kind
    // show the records as they now are (another user's among them). The editors opened from
    // here are watched to the end (trackEditor), which does the same.
    connect(&forms::events(), &forms::Events::closed, this, [this](QWidget* form) {
        // Forms that are not record editors fail the cast and are ignored. Editors in openEditors_
        // are skipped because trackEditor reloads them itself, so one close does not reload the
        // grid twice.
        if (auto* editor = dynamic_cast<core::RecordEditor*>(form); editor && !openEditors_.contains(form))
            reloadKind(editor->recordKind());
    });
}

// --- window ----------------------------------------------------------------------------------

QPushButton* frmContractEntry::arrayButton(const QString& array, int index, const QString& caption)
{
    // Makes one button of a control array, named "array_index" (e.g. btnEdit_3), whose click calls
    // that array's handler with its index.
    auto* b = new QPushButton(caption);
    b->setObjectName(QStringLiteral("%1_%2").arg(array).arg(index));
    // The handler is chosen by the array name, and each name this file passes has its own branch.
    void (frmContractEntry::*handler)(int) = nullptr;
    if (array == "btnAdd")
        handler = &frmContractEntry::btnAdd_Click;
    else if (array == "btnEdit")
        handler = &frmContractEntry::btnEdit_Click;
    else if (array == "btnDelete")
        handler = &frmContractEntry::btnDelete_Click;
    else if (array == "btnItemDocs")
        handler = &frmContractEntry::btnItemDocs_Click;
    else if (array == "btnNewIssue")
        handler = &frmContractEntry::btnNewIssue_Click;
    else if (array == "btnContractReport")
        handler = &frmContractEntry::btnContractReport_Click;
    // The index is captured by value, so each button reports its own, e.g. btnDelete_5 calls
    // btnDelete_Click(5).
    connect(b, &QPushButton::clicked, this, [this, handler, index] { (this->*handler)(index); });
    return b;
}

void frmContractEntry::buildUi()
{
    auto* top = new QVBoxLayout(this);

    // Header: the picker and the commands of the contract itself.
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel("Select:"));
    cmbContract = ui::pickList("cmbContract", kListChars);
    cmbContract->setMinimumContentsLength(40);
    header->addWidget(cmbContract, 1);
    btnDocs = button("btnDocs", "Docs");
    btnNew = button("btnNew", "New");
    btnSave = button("btnSave", "Save");
    btnExit = button("btnExit", "Exit");
    for (QPushButton* b : {btnDocs, btnNew, btnSave, btnExit})
        header->addWidget(b);
    top->addLayout(header);

    // Client Info is added first, then one tab per kTabs entry in table order. Tab positions match
    // the Tab values only because kTabs keeps the tabs' order.
    SSTab1 = new QTabWidget;
    SSTab1->setObjectName("SSTab1");
    // Thirteen tabs: a slightly smaller caption font keeps the window narrow enough.
    {
        QFont f = SSTab1->tabBar()->font();
        // Scales the tab captions to 90% of their size, e.g. 10 pt becomes 9 pt.
        f.setPointSizeF(f.pointSizeF() * 0.9);
        SSTab1->tabBar()->setFont(f);
    }
    SSTab1->addTab(buildClientInfoTab(), "Client Info");
    auto page = [this](int tab, const QString& frameCaption) {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        v->addWidget(buildGridTab(tab, frameCaption));
        return p;
    };
    // Issues and Reports have builders of their own because they carry extra controls. Every other
    // tab gets a page holding only its grid frame.
    for (const contract_entry::RecordTab& t : contract_entry::kTabs) {
        QWidget* content = t.tab == TabIssues    ? buildIssuesTab()
                           : t.tab == TabReports ? buildReportsTab()
                                                 : page(t.tab, QString::fromLatin1(t.frameCaption));
        SSTab1->addTab(content, QString::fromLatin1(t.caption));
    }
    top->addWidget(SSTab1, 1);

    // The contract picker goes through ui::connectPicker instead of a plain signal, and
    // cmbContract_Click then decides whether the form may be left.
    ui::connectPicker(cmbContract, this, [this] { cmbContract_Click(); });
    // The client box reacts to every index change that is not signal-blocked, including ones made
    // by code.
    connect(cmbCustomer, &QComboBox::currentIndexChanged, this, &frmContractEntry::cmbCustomer_Click);
    connect(btnNew, &QPushButton::clicked, this, &frmContractEntry::btnNew_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmContractEntry::btnSave_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmContractEntry::btnExit_Click);
    connect(btnDocs, &QPushButton::clicked, this, &frmContractEntry::btnDocs_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmContractEntry::SSTab1_Click);


    // Resizes only after the tabs exist, because sizeHint reads the tab bar's width; with no tab
    // widget yet it would give only the classic width.
    resize(sizeHint());
}

QWidget* frmContractEntry::buildClientInfoTab()
{
    auto* page = new QWidget;
    // Lays out three columns that share the width in the ratio 4:4:3.
    auto* cols = new QHBoxLayout(page);

    // Left: the client, the contract's number and status, and the bill-to block.
    auto* left = new QFormLayout;
    cmbCustomer = ui::pickList("cmbCustomer", kListChars);
    cmbCustomer->setMinimumContentsLength(24);
    left->addRow("Client:", cmbCustomer);
    lblDOT = dataLabel("lblDOT");
    lblCustomerType = dataLabel("lblCustomerType");
    {
        auto* row = new QHBoxLayout;
        row->addWidget(lblDOT, 1);
        row->addWidget(new QLabel("Type:"));
        row->addWidget(lblCustomerType, 1);
        left->addRow("DOT No:", row);
    }
    lblID = dataLabel("lblID");
    cmbStatus = ui::pickList("cmbStatus", kListChars);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(lblID, 1);
        row->addWidget(new QLabel("Status:"));
        row->addWidget(cmbStatus, 1);
        left->addRow("ID:", row);
    }
    txtBillTo = lineEdit("txtBillTo", 100);
    txtAddress1 = lineEdit("txtAddress1", 50);
    txtAddress2 = lineEdit("txtAddress2", 50);
    txtCity = lineEdit("txtCity", 50);
    cmbState = ui::pickList("cmbState", kListChars);
    txtZip = lineEdit("txtZip", 50);
    txtPhone1 = lineEdit("txtPhone1", 50);
    txtPhone2 = lineEdit("txtPhone2", 50);
    txtFax = lineEdit("txtFax", 50);
    txtEmail = lineEdit("txtEmail", 50);
    left->addRow("Bill To:", txtBillTo);
    left->addRow("Address 1:", txtAddress1);
    left->addRow("Address 2:", txtAddress2);
    left->addRow("City:", txtCity);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(cmbState);
        row->addWidget(txtZip, 1);
        left->addRow("State/Zip:", row);
    }
    left->addRow("Phone 1:", txtPhone1);
    left->addRow("Phone 2:", txtPhone2);
    left->addRow("Fax:", txtFax);
    left->addRow("E-Mail:", txtEmail);

    // The billing terms, hidden from users who may not see them.
    auto* billing = new QFrame;
    billing->setObjectName("frameBilling");
    billing->setFrameStyle(QFrame::NoFrame);
    // Kept in a member so Form_Load can hide the billing terms from users without
    // ContractBillingInfoView.
    frameBilling = billing;
    auto* bl = new QFormLayout(billing);
    bl->setContentsMargins(0, 8, 0, 0);
    dtContractDate = datePicker("dtContractDate");
    cmbBillPeriod = ui::pickList("cmbBillPeriod", kListChars);
    txtBillAmount = new ferrow::FormattedTextBox;
    txtBillAmount->setObjectName("txtBillAmount");
    // Shows positive amounts as $1,234.50 and negative ones in brackets as ($1,234.50);
    // parseAmount accepts this text back.
    txtBillAmount->setDisplayFormat("$#,##0.00;($#,##0.00)");
    bl->addRow("Contract Date", dtContractDate);
    bl->addRow("Bill Period", cmbBillPeriod);
    bl->addRow("Bill Amount", txtBillAmount);
    auto* leftBox = new QVBoxLayout;
    leftBox->addLayout(left);
    leftBox->addWidget(billing);
    leftBox->addStretch(1);
    cols->addLayout(leftBox, 4);

    // Middle: the client's two contact persons, one form so their boxes line up.
    auto* contacts = new QFormLayout;
    // Both contact blocks go into one form layout so their labels and boxes share columns, with a
    // 12-pixel spacer between them.
    contact1_.build(contacts, 1, "Primary Contact", ":", 0);
    contacts->addItem(new QSpacerItem(0, 12));
    contact2_.build(contacts, 2, "Secondary Contact", ":", 0);
    for (QComboBox* c : {contact1_.state, contact2_.state}) {
        // The contacts' state boxes size to a minimum contents length of 8 characters rather than
        // to their longest entry.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
    }
    auto* middle = new QVBoxLayout;
    middle->addLayout(contacts);
    middle->addStretch(1);
    cols->addLayout(middle, 4);

    // Right: who runs the contract, and who entered and last saved it.
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Contract Manager:"));
    cmbContractManager = ui::pickList("cmbContractManager", kListChars);
    right->addWidget(cmbContractManager);
    right->addWidget(new QLabel("Contract Specialists:"));
    lstContractSpecialist = new QListWidget;
    lstContractSpecialist->setObjectName("lstContractSpecialist");
    right->addWidget(lstContractSpecialist, 1);
    right->addWidget(new QLabel("Entered:"));
    lblEntered = dataLabel("lblEntered");
    right->addWidget(lblEntered);
    right->addWidget(new QLabel("Edited:"));
    lblEdited = dataLabel("lblEdited");
    right->addWidget(lblEdited);
    cols->addLayout(right, 3);
    return page;
}

// Builds the frame for one record tab: the tab's filter check boxes if it has any, an empty slot
// for its grid, and its command buttons numbered with the tab's command index.
QWidget* frmContractEntry::buildGridTab(int tab, const QString& frameCaption)
{
    auto* frame = new QGroupBox(frameCaption);
    auto* v = new QVBoxLayout(frame);

    if (tab == TabDrivers) {
        auto* row = new QHBoxLayout;
        chkCDLOnly = ui::checkBox("chkCDLOnly", "CDL Only");
        chkDriverActive = ui::checkBox("chkDriverActive", "Active Only");
        // Drivers open with Active Only checked and CDL Only unchecked; accidents open with
        // Recordable Only checked.
        chkDriverActive->setChecked(true);
        row->addWidget(chkCDLOnly);
        row->addWidget(chkDriverActive);
        row->addStretch(1);
        v->addLayout(row);
        connect(chkDriverActive, &QCheckBox::clicked, this, &frmContractEntry::chkDriverActive_Click);
        connect(chkCDLOnly, &QCheckBox::clicked, this, &frmContractEntry::chkCDLOnly_Click);
    } else if (tab == TabAccidents) {
        auto* row = new QHBoxLayout;
        chkRecordable = ui::checkBox("chkRecordable", "Recordable Only");
        chkRecordable->setChecked(true);
        row->addWidget(chkRecordable);
        row->addStretch(1);
        v->addLayout(row);
        connect(chkRecordable, &QCheckBox::clicked, this, &frmContractEntry::chkRecordable_Click);
    }

    // The grid itself is made the first time it is filled (its tab shown, or its records
    // changed by an editor): a workspace opens without building thirteen tables first.
    gridSlots_[tab] = new QVBoxLayout;
    // The slot must exist before ensureGrid runs for this tab, because the grid is added into it.
    gridSlots_[tab]->setContentsMargins(0, 0, 0, 0);
    v->addLayout(gridSlots_[tab], 1);

    // The per-tab commands share one index per record kind (not the tab number).
    const contract_entry::RecordTab* info = contract_entry::recordTab(tab);
    // Requires a tab that has an entry in kTabs; recordTab returns null for any other.
    const int index = info->index;
    auto* buttons = new QHBoxLayout;
    // Billing's Print button is the only extra command, and it sits to the left of the stretch.
    if (tab == TabBilling) {
        btnPrintInvoice = button("btnPrintInvoice", "Print");
        connect(btnPrintInvoice, &QPushButton::clicked, this, &frmContractEntry::btnPrintInvoice_Click);
        buttons->addWidget(btnPrintInvoice);
    }
    buttons->addStretch(1);
    // Issues are added from the other tabs (New Issue) and deleted in their editor.
    if (tab != TabIssues)
        buttons->addWidget(arrayButton("btnAdd", index, "Add"));
    buttons->addWidget(arrayButton("btnEdit", index, "Edit"));
    if (info->deleteQuestion)
        buttons->addWidget(arrayButton("btnDelete", index, "Delete"));
    if (info->issueCategory)
        buttons->addWidget(arrayButton("btnNewIssue", index, "New Issue"));
    if (info->docsIndex >= 0)
        buttons->addWidget(arrayButton("btnItemDocs", info->docsIndex, "Docs"));
    v->addLayout(buttons);

    return frame;
}

// Returns the tab's grid, building it on the first call, naming it from the table and adding it to
// the slot buildGridTab made. Later calls return the same grid.
FlexGrid* frmContractEntry::ensureGrid(int tab)
{
    if (grids_[tab])
        return grids_[tab];
    const contract_entry::RecordTab* info = contract_entry::recordTab(tab);
    auto* g = new FlexGrid;
    g->setObjectName(QString::fromLatin1(info->grid));
    grids_[tab] = g;
    gridSlots_[tab]->addWidget(g);

    // A double-click opens the record's editor; the invoice grid has none.
    if (info->editor)
        connect(g, &FlexGrid::DblClick, this, [this, index = info->index] { grid_DblClick(index); });
    if (tab == TabIssues)
        connect(g, &FlexGrid::RowColChange, this, &frmContractEntry::vsfgIssue_RowColChange);
    return g;
}

QWidget* frmContractEntry::buildIssuesTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    // Lays out the filters in three rows: status, priority and category first, then the Date
    // range, then the Due range with its own check box. The Find and Clear buttons sit in column
    // 5.
    auto* filters = new QGridLayout;
    cmbFilterStatus = ui::pickList("cmbFilterStatus", kListChars);
    cmbFilterPriority = ui::pickList("cmbFilterPriority", kListChars);
    cmbFilterCategory = ui::pickList("cmbFilterCategory", kListChars);
    filters->addWidget(new QLabel("Status"), 0, 0);
    filters->addWidget(cmbFilterStatus, 0, 1);
    filters->addWidget(new QLabel("Priority"), 0, 2);
    filters->addWidget(cmbFilterPriority, 0, 3);
    filters->addWidget(new QLabel("Category"), 0, 4);
    filters->addWidget(cmbFilterCategory, 0, 5);
    chkFilterDate = ui::checkBox("chkFilterDate", "Date");
    dtFilterDateStart = datePicker("dtFilterDateStart");
    dtFilterDateEnd = datePicker("dtFilterDateEnd");
    chkFilterDue = ui::checkBox("chkFilterDue", "Due");
    dtFilterDueStart = datePicker("dtFilterDueStart");
    dtFilterDueEnd = datePicker("dtFilterDueEnd");
    filters->addWidget(chkFilterDate, 1, 0);
    filters->addWidget(dtFilterDateStart, 1, 1);
    filters->addWidget(new QLabel("to"), 1, 2, Qt::AlignCenter);
    filters->addWidget(dtFilterDateEnd, 1, 3);
    filters->addWidget(chkFilterDue, 2, 0);
    filters->addWidget(dtFilterDueStart, 2, 1);
    filters->addWidget(new QLabel("to"), 2, 2, Qt::AlignCenter);
    filters->addWidget(dtFilterDueEnd, 2, 3);
    btnFilterFind = button("btnFilterFind", "Find");
    btnFilterClear = button("btnFilterClear", "Clear");
    filters->addWidget(btnFilterFind, 1, 5);
    filters->addWidget(btnFilterClear, 2, 5);
    filters->setColumnStretch(6, 1);
    connect(btnFilterFind, &QPushButton::clicked, this, &frmContractEntry::btnFilterFind_Click);
    connect(btnFilterClear, &QPushButton::clicked, this, &frmContractEntry::btnFilterClear_Click);
    v->addLayout(filters);

    // buildGridTab always returns a QGroupBox with a QVBoxLayout, so both casts here succeed.
    auto* frame = qobject_cast<QGroupBox*>(buildGridTab(TabIssues, "Issues"));
    // The selected issue's description, below its grid.
    txtIssueDescription = new QPlainTextEdit;
    txtIssueDescription->setObjectName("txtIssueDescription");
    txtIssueDescription->setReadOnly(true);
    txtIssueDescription->setMaximumHeight(90);
    auto* fv = qobject_cast<QVBoxLayout*>(frame->layout());
    // Inserted before the last item, the button row, so the description sits between the grid slot
    // and the buttons.
    fv->insertWidget(fv->count() - 1, txtIssueDescription);
    v->addWidget(frame, 1);
    return page;
}

QWidget* frmContractEntry::buildReportsTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(buildGridTab(TabReports, "Onsite Contract Reports"), 1);

    // "&&" in a caption shows as a single "&", because a lone "&" would mark a shortcut key.
    static const char* const captions[12] = {
        "Contract Detail Report",           "Contract Vehicles Report",     "Contract Drivers Report",
        "Contract Accidents Report",        "Contract Inspections Report",  "Contract Drug && Alcohol Report",
        "Contract Registration Doc Report", "Contract Safety Score Report", "Contract Contact Report",
        "Contract Notes Report",            "Contract Billing Report",      "Contract Issues Report"};
    auto* reports = new QGroupBox;
    auto* g = new QGridLayout(reports);
    for (int i = 0; i < 12; ++i)
        g->addWidget(arrayButton("btnContractReport", i, QString::fromLatin1(captions[i])), i / 4, i % 4);
    chkPreview = ui::checkBox("chkPreview", "Preview Report");
    chkPreview->setChecked(true);
    g->addWidget(chkPreview, 3, 0);
    v->addWidget(reports);
    return page;
}

QSize frmContractEntry::sizeHint() const
{
    // The window's classic size, widened when the thirteen tab captions need more room.
    const int tabs = SSTab1 ? SSTab1->tabBar()->sizeHint().width() + 40 : 0;
    // The classic size is 1069 by 709 pixels. A tab bar wanting 1200 pixels widens the window to
    // 1240 (40 pixels of margin); the height never changes.
    return {std::max(16035 / kTwipsPerPixel, tabs), 10635 / kTwipsPerPixel};
}

void frmContractEntry::closeEvent(QCloseEvent* e)
{
    // When the user keeps the unsaved changes, the close event is ignored and the window stays
    // open.
    if (!core::mayDropChanges(*this)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void frmContractEntry::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // placed_ limits placement and the initial focus to the first show, so later shows keep the
    // position the user gave the window.
    if (placed_)
        return;
    placed_ = true;
    // Opens in the top left corner of the main window's client area.
    forms::placeAt(this, QPoint(0, 0));
    cmbContract->setFocus();
}

// --- opening and closing ---------------------------------------------------------------------

void frmContractEntry::Form_Load()
{
    // Starts on Client Info. Without ContractBillingInfoView, the Billing tab is disabled and the
    // billing terms are hidden. markUnchanged runs last, so filling the lists does not count as an
    // edit.
    SSTab1->setCurrentIndex(TabClientInfo);
    guarded([this] {
        if (!modMain::HasPermission(perm::ContractBillingInfoView)) {
            SSTab1->setTabEnabled(TabBilling, false);
            frameBilling->hide();
        }
    });
    FillLookupLists();
    markUnchanged();
}

void frmContractEntry::btnExit_Click()
{
    // The registered instance is unloaded through the form registry; any other instance only
    // closes.
    if (forms::find<frmContractEntry>() == this)
        forms::unload<frmContractEntry>();
    else
        close();
}

// --- lookup lists ----------------------------------------------------------------------------

void frmContractEntry::FillLookupLists()
{
    guarded([this] {
        // The wait cursor lasts until the end of this lambda, so it covers every list filled here.
        ferrow::WaitCursor wait;
        // Refilling a list is not a choice: no change handling runs, and every list is left
        // without a selection.
        modMain::FillStates({cmbState, contact1_.state, contact2_.state});
        modMain::FillLookup(cmbCustomer, data::activeClients());
        modMain::FillLookup(cmbStatus, data::contractStatuses());
        modMain::FillLookup(cmbContract, data::contractPicker(modMain::UserID, modMain::UserType));
        modMain::FillLookup(cmbBillPeriod, data::billPeriods());
        modMain::FillLookup(cmbContractManager, data::contractManagers());
        modMain::FillLookup(lstContractSpecialist, data::contractSpecialists());
        // The specialists are made checkable and all start unchecked, the same state
        // ClearContractForm restores.
        for (int i = 0; i < lstContractSpecialist->count(); ++i) {
            QListWidgetItem* item = lstContractSpecialist->item(i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        modMain::FillLookup(cmbFilterStatus, data::issueStatuses());
        modMain::FillLookup(cmbFilterPriority, data::issuePriorities());
        modMain::FillLookup(cmbFilterCategory, data::issueCategories());

        // All four issue-filter dates start on today.
        const QDate today = ferrow::clock().today();
        for (QDateEdit* e : {dtFilterDateStart, dtFilterDateEnd, dtFilterDueStart, dtFilterDueEnd})
            e->setDate(today);
    });
}

// --- the picker ------------------------------------------------------------------------------

void frmContractEntry::LoadContractByID(qint64 id)
{
    // IDs of zero or less are ignored before the picker is searched.
    if (id <= 0)
        return;
    // A contract the picker does not list (one the user may not pick) is not shown; the window
    // stays as it is.
    if (modMain::LookupIndex(cmbContract, id) < 0)
        return;
    // The user is asked about unsaved changes only after the ID proves pickable, so there is no
    // question about a contract that would not be shown.
    guarded([this, id] {
        if (!core::mayDropChanges(*this))
            return;
        // Loaded by its ID, then named in the picker: the picker never names a contract the
        // form does not hold.
        LoadContract(id);
        showContractOnScreenInPicker();
    });
}

void frmContractEntry::cmbContract_Click()
{
    guarded([this] {
        // When the user keeps the current contract, nothing loads. With no entry chosen,
        // LoadContract gets 0.
        if (ui::mayLeaveForChoice(cmbContract, *this, stored_.id))
            LoadContract(cmbContract->currentIndex() >= 0 ? modMain::LookupID(cmbContract) : 0);
    });
}

void frmContractEntry::showContractOnScreenInPicker()
{
    // The blocker stops the change signal, so naming the contract does not load it again. A
    // contract with no stored ID, or one the picker cannot find, leaves the picker blank.
    const QSignalBlocker block(cmbContract);
    if (stored_.id <= 0 || !modMain::SelectLookupID(cmbContract, stored_.id))
        cmbContract->setCurrentIndex(-1);
}

// --- New, and emptying the form ----------------------------------------------------------------

void frmContractEntry::btnNew_Click()
{
    // Unsaved changes are checked first; if the user keeps them, neither the picker nor the form
    // changes.
    if (!core::mayDropChanges(*this))
        return;
    {
        // With no selection the load would find nothing to show; the form is emptied next.
        const QSignalBlocker block(cmbContract);
        cmbContract->setCurrentIndex(-1);
    }
    ClearContractForm();
    cmbCustomer->setFocus();
}

void frmContractEntry::ClearContractForm()
{
    // stored_ is reset first, so the form no longer holds the stored values of the last loaded
    // contract.
    stored_ = data::Contract();
    for (QComboBox* c : {cmbCustomer, cmbStatus, cmbState, cmbBillPeriod, cmbContractManager})
        c->setCurrentIndex(-1);
    for (QLabel* l : {lblDOT, lblCustomerType, lblID, lblEntered, lblEdited})
        l->clear();
    for (QLineEdit* e : {txtBillTo, txtAddress1, txtAddress2, txtCity, txtZip, txtPhone1, txtPhone2, txtFax, txtEmail})
        e->clear();
    contact1_.clear();
    contact2_.clear();
    dtContractDate->setDate(ferrow::clock().today());
    // The amount box gets the text "0", which parseAmount reads back as 0.
    txtBillAmount->setText("0");
    for (int i = 0; i < lstContractSpecialist->count(); ++i)
        lstContractSpecialist->item(i)->setCheckState(Qt::Unchecked);
    // Grids never built are still null and are skipped; built grids are emptied to zero rows and
    // columns but kept.
    for (FlexGrid* g : grids_) {
        if (g) {
            g->setRows(0);
            g->setCols(0);
        }
    }
    // The tables the grids were filled from are dropped along with them.
    for (auto& table : tables_)
        table.reset();
    txtIssueDescription->clear();
    // markUnchanged runs last, so emptying the form does not count as an unsaved edit.
    markUnchanged();
}
