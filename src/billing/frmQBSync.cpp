/*
 * The accounting sync window. It has three tabs: invoices to send, invoices to update, and queued
 * deletions, each bound to a list of records whose SyncRow a run reads and writes. A press either
 * runs locally through a QBSyncRuns made on first use (runOn) or, when the settings name the Web
 * Connector and no transport is installed, queues a run in the database (queueInstead) and marks
 * its rows as waiting. Queued runs, including those this user queued earlier and found at load,
 * are read once a second by readQueue. It copies their row results into the lists and, once a run
 * ends, reloads what that run affects and reports it. running_ and waiting_ together decide
 * whether the tabs, Exit and Cancel can be used.
 */
#include "billing/frmQBSync.h"

#include "core/Application.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "data/QBSync.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/ProgressDialog.h"
#include "controls/Services.h"
#include "core/UnsavedChanges.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using ferrow::FlexGrid;
using ferrow::qb::SyncRow;

namespace {

// A function-local static holding the transport setAccountingTransport installs; it is empty when
// none is installed, which is what queueInstead tests, and runs() hands it to each QBSyncRuns it
// makes.
std::shared_ptr<ferrow::qb::Transport>& installedTransport()
{
    static std::shared_ptr<ferrow::qb::Transport> transport;
    return transport;
}

// Fifteen twips to a pixel, divided as integers: twips(375) is 25 and twips(14000) is 933.
constexpr int twips(int t) { return t / 15; }

// The result of a row queued for the Web Connector whose answer has not come yet.
const QString kWaiting = QStringLiteral("Waiting for QuickBooks");
// How often the window reads the queue while a run it queued waits.
constexpr int kQueueReadMs = 1000;

// Columns of the two invoice lists.
enum InvoiceCol {
    // Transfer is column 0 in both kinds of list (DelTransfer too), so tickAll, finishGrid and the
    // runs use ColTransfer on every grid.
    ColTransfer = 0,
    ColCustomer,
    ColInvoice,
    ColInvoiceDate,
    ColDueDate,
    ColPONumber,
    ColSubtotal,
    ColTax,
    ColTotal,
    ColNeedsUpdated,
    ColQBRef,
    ColResult,
    ColTaxItemName,
    InvoiceCols
};
// Columns of the deletion list.
enum DeleteCol { DelTransfer = 0, DelInvoice, DelQBRef, DelResult, DeleteCols };

// Captions in InvoiceCol order, separated by '|', as startGrid splits them.
const char* const kInvoiceHeader = "Transfer|Customer|Invoice|Invoice Date|Due Date|PO Number|Subtotal|Tax|Total|"
                                   "Needs Updated|QB Ref Number|Result|QBTaxItemName";
const char* const kDeleteHeader = "Transfer|Invoice|QB Ref Number|Result";

// A number as the lists show it before formatting: its plain text, NULL as empty.
QString numberText(const QVariant& v)
{
    // NULL or invalid gives an empty cell; otherwise up to 15 significant digits, e.g. 120.50
    // gives "120.5".
    if (v.isNull() || !v.isValid())
        return QString("");
    return QString::number(db::toDouble(v), 'g', 15);
}

void startGrid(FlexGrid* g, const char* header)
{
    // Clears the old rows before the format string sets the header row.
    g->setRows(0);
    QString format;
    for (const QString& caption : QString::fromLatin1(header).split('|'))
        format += (format.isEmpty() ? "^" : "|^") + caption;
    g->setFormatString(format);
    g->setFixedRows(1);
}

void finishGrid(FlexGrid* g, bool invoices)
{
    // Runs after the rows are shown, so autoSize fits the data as well as the captions.
    for (int c = 0; c < g->cols(); ++c) {
        g->setColAlignment(c, Qt::AlignCenter);
        g->setFixedAlignment(c, Qt::AlignCenter);
    }
    g->setColDataType(ColTransfer, FlexGrid::TypeBoolean);
    // Only the tick is the user's to change: every run reads what it sends from the database.
    g->setColEditable(ColTransfer, true);
    // Only the invoice lists have money columns; the deletion list has none.
    if (invoices)
        for (int c : {ColSubtotal, ColTax, ColTotal})
            g->setColFormat(c, "$#,##0.00");
    g->autoSize(0, g->cols() - 1);
}

} // namespace

QList<frmQBSync::ListRow> frmQBSync::invoiceRows(const QList<data::SyncListInvoice>& invoices)
{
    QList<frmQBSync::ListRow> rows;
    rows.reserve(invoices.size());
    // Each row starts unticked with an empty result; its SyncRow carries the invoice id and its
    // QuickBooks id, which the grid also shows as "QB Ref Number".
    for (const data::SyncListInvoice& i : invoices)
        rows.append({{false, i.id, i.qbid, QString()},
                     {"False", i.customerName, QString::number(i.id), db::formatDbDate(i.invoiceDate),
                      db::formatDbDate(i.dueDate), i.poNumber, numberText(i.subtotal), numberText(i.tax),
                      numberText(i.total), i.needsUpdated, i.qbid, QString(""), i.qbTaxItemName}});
    return rows;
}

void frmQBSync::fill(ListRows& list, const char* header, QList<ListRow> rows, bool invoices)
{
    // The header has to exist before show() adds rows, and the column settings are applied once
    // the rows are there.
    startGrid(list.grid(), header);
    list.show(std::move(rows), &frmQBSync::cellText);
    finishGrid(list.grid(), invoices);
}

namespace {

void tickAll(FlexGrid* g, bool ticked)
{
    // Writes the check text from row 1 on; the runs and queueInstead read ticks back with
    // cellChecked.
    for (int r = 1; r < g->rows(); ++r)
        g->setTextMatrix(r, ColTransfer, ticked ? "True" : "False");
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int widthTwips)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Fixed sizes from the designed twips, e.g. 1455 wide gives 97 by 25 pixels.
    b->setFixedSize(twips(widthTwips), twips(375));
    return b;
}

FlexGrid* grid(QWidget* parent, const char* name)
{
    auto* g = new FlexGrid(parent);
    g->setObjectName(name);
    return g;
}

} // namespace

frmQBSync::frmQBSync(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmQBSync");
    setWindowTitle("Quickbooks Sync");
    // The grids must exist before they are bound to their lists, and Form_Load fills through those
    // bindings.
    buildUi();
    newRows_.setGrid(vsfgNew);
    updateRows_.setGrid(vsfgUpdate);
    deleteRows_.setGrid(vsfgDelete);
    Form_Load();
}

frmQBSync::~frmQBSync() = default;

void frmQBSync::buildUi()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");

    struct TabInfo {
        const char* caption;
        FlexGrid** list;
        const char* listName;
        const char* selectAll;
        const char* selectNone;
        const char* refresh;
        const char* action;
        const char* actionCaption;
        void (frmQBSync::*selectAllSlot)();
        void (frmQBSync::*selectNoneSlot)();
        void (frmQBSync::*refreshSlot)();
        void (frmQBSync::*actionSlot)();
    };
    // One entry per tab; the loop builds each page from it, connecting the four buttons through
    // the member-function pointers.
    const TabInfo tabs[] = {
        {"Send New Invoices", &vsfgNew, "vsfgNew", "btnNewSelectAll", "btnNewSelectNone", "btnRefreshNew",
         "btnSendNewInvoices", "Send New Invoices To QB", &frmQBSync::btnNewSelectAll_Click,
         &frmQBSync::btnNewSelectNone_Click, &frmQBSync::btnRefreshNew_Click, &frmQBSync::btnSendNewInvoices_Click},
        {"Update Invoices", &vsfgUpdate, "vsfgUpdate", "btnUpdateSelectAll", "btnUpdateSelectNone", "btnRefreshUpdate",
         "btnUpdateExistingInvoices", "Update Existing Invoices", &frmQBSync::btnUpdateSelectAll_Click,
         &frmQBSync::btnUpdateSelectNone_Click, &frmQBSync::btnRefreshUpdate_Click,
         &frmQBSync::btnUpdateExistingInvoices_Click},
        {"Delete Old Invoices", &vsfgDelete, "vsfgDelete", "btnDeleteSelectAll", "btnDeleteSelectNone",
         "btnRefreshDeleteGrid", "btnDeleteOldInvoices", "Remove Old Invoices From QB",
         &frmQBSync::btnDeleteSelectAll_Click, &frmQBSync::btnDeleteSelectNone_Click,
         &frmQBSync::btnRefreshDeleteGrid_Click, &frmQBSync::btnDeleteOldInvoices_Click},
    };
    for (const TabInfo& t : tabs) {
        auto* page = new QWidget(SSTab1);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(twips(105));
        QPushButton* all = button(page, t.selectAll, "Select All", 1455);
        QPushButton* none = button(page, t.selectNone, "Select None", 1455);
        QPushButton* refresh = button(page, t.refresh, "Refresh Grid", 2895);
        QPushButton* action = button(page, t.action, t.actionCaption, 2895);
        buttons->addWidget(all);
        buttons->addWidget(none);
        buttons->addWidget(refresh);
        buttons->addWidget(action);
        connect(all, &QPushButton::clicked, this, t.selectAllSlot);
        connect(none, &QPushButton::clicked, this, t.selectNoneSlot);
        connect(refresh, &QPushButton::clicked, this, t.refreshSlot);
        connect(action, &QPushButton::clicked, this, t.actionSlot);
        // Only the send tab gets "Remove From Sync List".
        if (t.list == &vsfgNew) {
            QPushButton* remove = button(page, "btnRemove", "Remove From Sync List", 2895);
            buttons->addWidget(remove);
            connect(remove, &QPushButton::clicked, this, &frmQBSync::btnRemove_Click);
        }
        buttons->addStretch(1);
        *t.list = grid(page, t.listName);
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(twips(120), twips(120), twips(120), twips(120));
        box->setSpacing(twips(105));
        box->addLayout(buttons);
        box->addWidget(*t.list, 1);
        SSTab1->addTab(page, t.caption);
    }

    btnExit = button(this, "btnExit", "Exit", 1455);
    connect(btnExit, &QPushButton::clicked, this, &frmQBSync::btnExit_Click);
    // Shown only while a run waits for the accounting package.
    btnCancel = button(this, "btnCancel", "Cancel", 1455);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &frmQBSync::btnCancel_Click);

    // Says why the queued runs wait, while they do.
    lblWaiting = new QLabel(this);
    lblWaiting->setObjectName("lblWaiting");
    lblWaiting->setWordWrap(true);
    lblWaiting->hide();
    queueTimer_ = new QTimer(this);
    queueTimer_->setInterval(kQueueReadMs);
    // While a local run is under way the read is skipped, and the next tick tries again.
    connect(queueTimer_, &QTimer::timeout, this, [this] {
        if (!running_)
            readQueue();
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblWaiting, 1);
    bottom->addStretch(0);   // keeps the buttons at the right while the line is hidden
    bottom->addWidget(btnCancel);
    bottom->addWidget(btnExit);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(twips(120), twips(120), twips(120), twips(120));
    top->addWidget(SSTab1, 1);
    top->addLayout(bottom);
}

void frmQBSync::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show sizes the frame; later shows keep what the user did to it.
    if (placed_)
        return;
    placed_ = true;
    forms::resizeFrame(this, QSize(twips(14000), twips(8000)));
}

void frmQBSync::Form_Load()
{
    ferrow::WaitCursor wait;
    resize(twips(14000), twips(8000));
    SSTab1->setCurrentIndex(0);
    // The three lists load before the waiting runs are known, so their reshowQueued calls find
    // nothing; readQueue then fetches each run's rows, marks them, and starts the timer through
    // showWaiting.
    core::runGuarded([&] {
        LoadNewGrid();
        LoadUpdateGrid();
        LoadDeleteGrid();
        // The runs this user queued that still wait: their rows read so again.
        for (const data::SyncRun& run : data::waitingSyncRuns(modMain::UserName))
            waiting_.append({run.id, run.kind, {}, {}, false});
        return true;
    });
    if (!waiting_.isEmpty())
        readQueue();
}

ferrow::qb::QBSyncRuns& frmQBSync::runs()
{
    // Made on first use from the current database, the executable's folder and the installed
    // transport; runOn drops it after a NotSetUp end, so the next press builds it afresh.
    if (!runs_)
        runs_ = std::make_unique<ferrow::qb::QBSyncRuns>(
            ferrow::qb::SyncContext{&db::current(), modMain::ExecutableFolder, installedTransport()});
    return *runs_;
}

void frmQBSync::setRunning(bool on)
{
    // Tabs and Exit are locked during a run; Cancel stays visible while a run is going or runs
    // wait in the queue.
    running_ = on;
    SSTab1->setEnabled(!on);
    btnExit->setEnabled(!on);
    btnCancel->setVisible(on || !waiting_.isEmpty());
    btnCancel->setEnabled(on || !waiting_.isEmpty());
}

void frmQBSync::showOutcome(ListRows& list, int row, int refCol, int resultCol, const QString& ref,
                            const QString& result)
{
    // The record is updated along with the cells, so the next run and queueInstead see the same
    // reference and result the grid shows.
    ListRow* record = list.at(row);
    if (!record)
        return;
    record->sync.qbRef = ref;
    record->sync.result = result;
    list.grid()->setTextMatrix(row, refCol, ref);
    list.grid()->setTextMatrix(row, resultCol, result);
}

void frmQBSync::runOn(data::SyncRunKind kind, ListRows& list, int refCol, int resultCol, const Run& run)
{
    // The rows in the order the list shows them, each with its tick as the grid shows it.
    FlexGrid* g = list.grid();
    Rows rows;
    for (int r = 1; r < g->rows(); ++r) {
        // A grid row without a record still gets an entry, with a default SyncRow, so the index k
        // of rows stays grid row k + 1.
        SyncRow row = list.at(r) ? list.at(r)->sync : SyncRow{};
        row.ticked = g->cellChecked(r, ColTransfer);
        rows.append(row);
    }
    const QString doing = kind == data::SyncRunKind::Send     ? QStringLiteral("Sending invoice %1 of %2 to QuickBooks...")
                          : kind == data::SyncRunKind::Update ? QStringLiteral("Updating invoice %1 of %2 in QuickBooks...")
                                                              : QStringLiteral("Deleting invoice %1 of %2 from QuickBooks...");
    ferrow::qb::RunEnd end;
    {
        // Its destructor unlocks the window however the block is left, including when the run
        // throws.
        struct Running {
            frmQBSync* form;
            ~Running() { form->setRunning(false); }
        } running{this};
        setRunning(true);
        stopAsked_ = false;
        ferrow::ProgressDialog progress(doing.arg(1).arg(0));
        ferrow::qb::QBSyncRuns& r = runs();
        // The dialog's Cancel ends the run as the window's does, also in the middle of a wait.
        progress.onCancel([&r] { r.cancel(); });
        r.setProgress([&](qint64 done, qint64 total) {
            progress.setTotal(total);
            // The label counts from one and never passes the total, e.g. done 2 of 5 reads "3 of
            // 5" and done 5 of 5 reads "5 of 5".
            progress.setLabel(doing.arg(std::min(done + 1, total)).arg(total));
            const bool goOn = progress.setValue(done);
            return goOn && !stopAsked_;
        });
        // Declared after the dialog, so it clears the callback that refers to the dialog before
        // the dialog is destroyed.
        const auto forget = qScopeGuard([&r] { r.setProgress({}); });
        end = run(r, rows);
    }
    // rows kept the grid's order, so entry k belongs to grid row k + 1.
    for (int k = 0; k < rows.size(); ++k)
        showOutcome(list, k + 1, refCol, resultCol, rows[k].qbRef, rows[k].result);
    g->autoSize(0, g->cols() - 1);
    // The results stand at the right of a wide list: bring them into view.
    if (g->rows() > 1)
        g->scrollTo(g->model()->index(end.row >= 0 ? end.row + 1 : 0, resultCol), QAbstractItemView::PositionAtTop);
    // Read again on the next press, so an accounting.txt written meanwhile is taken.
    if (end.reason == ferrow::qb::RunEnd::NotSetUp)
        runs_.reset();
    // What the run did, in the status bar and in a message: how many rows succeeded and failed,
    // and why it ended early when it did.
    core::showStatus(ferrow::qb::runStatusLine(kind, end));
    const QString summary = ferrow::qb::runSummary(kind, end);
    // Only a completed run with no failed row gets the information icon; any other gets the
    // exclamation.
    const bool clean = end.reason == ferrow::qb::RunEnd::Completed && end.failed() == 0;
    ferrow::msgBox(summary.isEmpty() ? end.message : summary, ferrow::vbOKOnly, "Quickbooks Sync",
                   clean ? ferrow::vbInformation : ferrow::vbExclamation);
}

// --- lists ----------------------------------------------------------------------------------

void frmQBSync::LoadNewGrid()
{
    fill(newRows_, kInvoiceHeader, invoiceRows(data::invoicesToSend()), true);
    // The fill empties every result, so rows of runs still waiting in the queue are marked again.
    reshowQueued(data::SyncRunKind::Send);
}

void frmQBSync::LoadUpdateGrid()
{
    fill(updateRows_, kInvoiceHeader, invoiceRows(data::invoicesToUpdate()), true);
    reshowQueued(data::SyncRunKind::Update);
}

void frmQBSync::LoadDeleteGrid()
{
    QList<ListRow> rows;
    // Each queued deletion becomes one row, keyed by its invoice and its transaction.
    for (const data::QueuedDeletion& q : data::queuedDeletions())
        rows.append({{false, q.invoiceId, q.qbid, QString()},
                     {"False", QString::number(q.invoiceId), q.qbid, QString("")}});
    fill(deleteRows_, kDeleteHeader, std::move(rows), false);
    reshowQueued(data::SyncRunKind::Delete);
}

void frmQBSync::btnNewSelectAll_Click() { tickAll(vsfgNew, true); }
void frmQBSync::btnNewSelectNone_Click() { tickAll(vsfgNew, false); }
void frmQBSync::btnUpdateSelectAll_Click() { tickAll(vsfgUpdate, true); }
void frmQBSync::btnUpdateSelectNone_Click() { tickAll(vsfgUpdate, false); }
void frmQBSync::btnDeleteSelectAll_Click() { tickAll(vsfgDelete, true); }
void frmQBSync::btnDeleteSelectNone_Click() { tickAll(vsfgDelete, false); }

void frmQBSync::btnRefreshNew_Click()
{
    ferrow::WaitCursor wait;
    // Reloads only this tab's list; runGuarded handles a failed load.
    core::runGuarded([&] { LoadNewGrid(); return true; });
}

void frmQBSync::btnRefreshUpdate_Click()
{
    ferrow::WaitCursor wait;
    core::runGuarded([&] { LoadUpdateGrid(); return true; });
}

void frmQBSync::btnRefreshDeleteGrid_Click()
{
    ferrow::WaitCursor wait;
    core::runGuarded([&] { LoadDeleteGrid(); return true; });
}

void frmQBSync::btnCancel_Click()
{
    if (running_) {
        // Ends the run at once, also while a request waits for its answer: the row then says
        // that the package may have taken it, and the next run looks it up before adding.
        stopAsked_ = true;
        if (runs_)
            runs_->cancel();
        return;
    }
    // Queued runs: those QuickBooks has not started on are cancelled.
    if (waiting_.isEmpty())
        return;
    // Asks the database to cancel every waiting run; readQueue then drops those that ended and
    // keeps those QuickBooks is already on.
    core::runGuarded([&] {
        for (const Queued& q : waiting_)
            data::cancelSyncRun(q.id, ferrow::clock().now());
        return true;
    });
    readQueue();
    if (!waiting_.isEmpty())
        ferrow::msgBox("QuickBooks has already started on a run queued from this window, so it can no longer be "
                       "cancelled; its rows show their results as they arrive.",
                       ferrow::vbInformation, "Quickbooks Sync");
}

void frmQBSync::closeEvent(QCloseEvent* e)
{
    // Closing during a run only asks it to stop; the user closes again once it has.
    if (running_) {
        e->ignore();
        btnCancel_Click();
        return;
    }
    QWidget::closeEvent(e);
}

void frmQBSync::btnExit_Click()
{
    // Closes the MDI frame holding the window when there is one, else the window itself.
    if (QMdiSubWindow* frame = forms::frameOf(this))
        frame->close();
    else
        close();
}

// --- commands -------------------------------------------------------------------------------

void frmQBSync::btnRemove_Click()
{
    if (ferrow::msgBox("Are you sure you want to mark the selected invoices to be removed from the Sync List?",
                       ferrow::vbYesNo, "Confirmation") != ferrow::vbYes)
        return;
    ferrow::WaitCursor wait;
    QList<qint64> ids;
    for (int r = 1; r < vsfgNew->rows(); ++r) {
        const ListRow* row = newRows_.at(r);
        // Rows already sent successfully are never asked to be removed.
        if (row && vsfgNew->cellChecked(r, ColTransfer) && row->sync.result != ferrow::qb::kSuccessful)
            ids.append(row->sync.invoiceId);
    }
    // Stays -1 when runGuarded reports a failure before removal returns, and then no message
    // follows.
    int removed = -1;
    core::runGuarded([&] {
        removed = data::removeFromSyncList(ids, data::removedMarker(modMain::UserName, ferrow::clock().now()));
        LoadNewGrid();
        return true;
    });
    if (removed < 0)
        return;
    const auto invoices = [](int n) {
        return n == 1 ? QStringLiteral("1 invoice") : QStringLiteral("%1 invoices").arg(n);
    };
    QString text = QStringLiteral("%1 removed from the Sync List.").arg(invoices(removed));
    core::showStatus(text);
    // E.g. 5 asked and 3 removed gives "2 invoices could not be removed: they were … or no longer
    // exist."
    const int notRemoved = int(ids.size()) - removed;
    if (notRemoved > 0)
        text += QStringLiteral(" %1 could not be removed: %2 sent or removed from another workstation since the "
                               "list was loaded, or no longer %3.")
                    .arg(invoices(notRemoved), notRemoved == 1 ? "it was" : "they were",
                         notRemoved == 1 ? "exists" : "exist");
    ferrow::msgBox(text, ferrow::vbOKOnly, "Quickbooks Sync", notRemoved > 0 ? ferrow::vbExclamation : ferrow::vbInformation);
}

void frmQBSync::btnSendNewInvoices_Click()
{
    ferrow::WaitCursor wait;
    // True also when nothing ticked remained to queue; then nothing runs here.
    if (queueInstead(data::SyncRunKind::Send))
        return;
    runOn(data::SyncRunKind::Send, newRows_, ColQBRef, ColResult,
          [](ferrow::qb::QBSyncRuns& r, Rows& rows) { return r.sendNewInvoices(rows); });
    // The update list is loaded again after every local send.
    core::runGuarded([&] { LoadUpdateGrid(); return true; });
}

void frmQBSync::btnUpdateExistingInvoices_Click()
{
    ferrow::WaitCursor wait;
    if (queueInstead(data::SyncRunKind::Update))
        return;
    bool queued = false;
    runOn(data::SyncRunKind::Update, updateRows_, ColQBRef, ColResult, [&](ferrow::qb::QBSyncRuns& r, Rows& rows) {
        const ferrow::qb::RunEnd end = r.updateExistingInvoices(rows);
        // Copied out of the run's end through the reference, for the reload below.
        queued = end.deletionsQueued;
        return end;
    });
    // A replaced transaction that could not be deleted now waits on the third list.
    if (queued)
        core::runGuarded([&] { LoadDeleteGrid(); return true; });
}

void frmQBSync::btnDeleteOldInvoices_Click()
{
    ferrow::WaitCursor wait;
    if (queueInstead(data::SyncRunKind::Delete))
        return;
    runOn(data::SyncRunKind::Delete, deleteRows_, DelQBRef, DelResult,
          [](ferrow::qb::QBSyncRuns& r, Rows& rows) { return r.removeOldInvoices(rows); });
}

// --- runs queued for the Web Connector -----------------------------------------------------

frmQBSync::ListOf frmQBSync::listOf(data::SyncRunKind kind)
{
    switch (kind) {
    case data::SyncRunKind::Update:
        return {&updateRows_, ColQBRef, ColResult};
    case data::SyncRunKind::Delete:
        return {&deleteRows_, DelQBRef, DelResult};
    case data::SyncRunKind::Send:
        break;
    }
    // Send, and any kind not named above, maps to the new-invoice list.
    return {&newRows_, ColQBRef, ColResult};
}

bool frmQBSync::queueInstead(data::SyncRunKind kind)
{
    // An installed transport always runs locally; only without one are the settings read.
    if (installedTransport())
        return false;
    // Read at every press, as the local runs read it, so the window may stay open meanwhile. A
    // missing or unusable file is left to the run here, which says what is wrong.
    const ferrow::qb::AccountingSettings settings =
        ferrow::qb::configuredSettings(modMain::ExecutableFolder, db::current());
    if (!settings.error.isEmpty() || settings.kind != ferrow::qb::AccountingSettings::WebConnector)
        return false;
    // The ticked rows in the order the list shows them, except those sent already or waiting.
    const ListOf list = listOf(kind);
    QList<data::SyncRunRowInput> rows;
    int first = 0;
    FlexGrid* g = list.rows->grid();
    for (int r = 1; r < g->rows(); ++r) {
        const ListRow* row = list.rows->at(r);
        if (!row)
            continue;
        const SyncRow& record = row->sync;
        if (g->cellChecked(r, ColTransfer) && record.result != ferrow::qb::kSuccessful && record.result != kWaiting) {
            // Only a deletion needs its transaction id; for the other kinds the invoice id is
            // enough.
            rows.append({record.invoiceId, kind == data::SyncRunKind::Delete ? record.qbRef : QString()});
            // r starts at 1, so 0 means no row kept yet; first ends as the grid row of the first
            // row queued.
            first = first ? first : r;
        }
    }
    // Nothing left to queue counts as handled, so the caller does not run locally either.
    if (rows.isEmpty())
        return true;
    core::runGuarded([&] {
        Queued q{data::queueSyncRun(kind, rows, modMain::UserName, ferrow::clock().now()), kind, {}, {}, false};
        // The run's rows are read back from the database, so the list shows them as the queue
        // holds them.
        q.rows = data::syncRunRows(q.id);
        waiting_.append(q);
        showQueued(kind, q.rows, true);
        return true;
    });
    // The results stand at the right of a wide list: bring them into view.
    g->scrollTo(g->model()->index(first, list.resultCol), QAbstractItemView::PositionAtTop);
    showWaiting();
    return true;
}

void frmQBSync::readQueue()
{
    // No read starts while one (or its message) is under way.
    queueTimer_->stop();
    QList<Queued> ended;
    try {
        QList<Queued> still;
        for (Queued q : waiting_) {
            const std::optional<data::SyncRun> run = data::syncRun(q.id);
            q.rows = data::syncRunRows(q.id);
            // A run the database no longer has counts as ended and not finished; a cancelled run's
            // message is dropped.
            q.message = run && run->status != data::SyncRunStatus::Cancelled ? run->message : QString();
            q.finished = run && run->status == data::SyncRunStatus::Finished;
            const bool waits = run && (run->status == data::SyncRunStatus::Queued ||
                                       run->status == data::SyncRunStatus::Running);
            (waits ? still : ended).append(q);
        }
        for (const Queued& q : still)
            showQueued(q.kind, q.rows, true);
        for (const Queued& q : ended)
            showQueued(q.kind, q.rows, false);
        waiting_ = still;
        queueUnread_ = false;
    } catch (const db::DbError& e) {
        // Said once, not at every read: the next reads go on quietly until one succeeds.
        if (!queueUnread_)
            core::reportDbError(e, "A database operation failed.");
        queueUnread_ = true;
    }
    // What the runs that ended leave to do, as at the end of a run made here.
    for (const Queued& q : ended) {
        // The same follow-up as after a local run: a send reloads the update list.
        if (q.kind == data::SyncRunKind::Send)
            core::runGuarded([&] { LoadUpdateGrid(); return true; });
        if (q.kind == data::SyncRunKind::Update)
            core::runGuarded([&] {
                // A replaced transaction that could not be deleted now waits on the third list.
                for (const data::QueuedDeletion& d : data::queuedDeletions())
                    if (std::none_of(deleteRows_.records().cbegin(), deleteRows_.records().cend(),
                                     [&](const ListRow& r) {
                                         return r.sync.invoiceId == d.invoiceId && r.sync.qbRef == d.qbid;
                                     })) {
                        LoadDeleteGrid();
                        break;
                    }
                return true;
            });
    }
    showWaiting();
    // A run that ended says what it did, as a run made here does; one cancelled before
    // QuickBooks started on it did nothing, as the Cancel that ended it knows.
    for (const Queued& q : ended) {
        // A run that ended without finishing, cancelled or gone, gets no message.
        if (!q.finished)
            continue;
        ferrow::qb::RunEnd end;
        end.toHandle = int(q.rows.size());
        // A row counts as handled once it has any result, e.g. 4 rows with 3 results, 2 successful
        // and no message, end as Failed with 3 handled.
        for (const data::SyncRunRow& row : q.rows) {
            end.handled += row.result.isEmpty() ? 0 : 1;
            end.succeeded += ferrow::qb::isSuccessfulResult(row.result) ? 1 : 0;
        }
        end.message = q.message;
        if (end.handled == 0 && !q.message.isEmpty()) {
            // Ended before it sent anything (no item, no accounting.txt): the message says why.
            ferrow::msgBox(q.message, ferrow::vbOKOnly, "Quickbooks Sync", ferrow::vbExclamation);
            continue;
        }
        // Any message makes the outcome unknown; otherwise fewer handled than queued means it
        // failed.
        end.reason = !q.message.isEmpty()              ? ferrow::qb::RunEnd::OutcomeUnknown
                     : end.handled < end.toHandle      ? ferrow::qb::RunEnd::Failed
                                                       : ferrow::qb::RunEnd::Completed;
        core::showStatus(ferrow::qb::runStatusLine(q.kind, end));
        const bool clean = end.reason == ferrow::qb::RunEnd::Completed && end.failed() == 0;
        ferrow::msgBox(ferrow::qb::runSummary(q.kind, end), ferrow::vbOKOnly, "Quickbooks Sync",
                       clean ? ferrow::vbInformation : ferrow::vbExclamation);
    }
}

void frmQBSync::showQueued(data::SyncRunKind kind, const QList<data::SyncRunRow>& rows, bool waits)
{
    const ListOf list = listOf(kind);
    // A deletion is its invoice and its transaction; an invoice is on a list once.
    const bool deletions = kind == data::SyncRunKind::Delete;
    const QList<ListRow>& records = list.rows->records();
    QHash<QPair<qint64, QString>, int> recordOf;
    for (int i = 0; i < records.size(); ++i)
        recordOf.insert({records.at(i).sync.invoiceId, deletions ? records.at(i).sync.qbRef : QString()}, i);
    // Grid row numbers in the same order as records, so a record's index gives its row.
    const QList<int> gridRowOf = list.rows->rows();
    bool changed = false;
    for (const data::SyncRunRow& row : rows) {
        const auto found = recordOf.constFind({row.invoiceId, deletions ? row.qbid : QString()});
        if (found == recordOf.constEnd())
            continue;
        const SyncRow& record = records.at(*found).sync;
        // The run's own result once it has one; until then "Waiting for QuickBooks" while the run
        // waits, else an empty result.
        const QString result = !row.result.isEmpty() ? row.result : waits ? kWaiting : QString();
        // The run's reference is taken only once its row has a result; until then the list keeps
        // its own.
        const QString ref = row.result.isEmpty() ? record.qbRef : row.qbRef;
        // Unchanged rows are skipped, so a tick that changes nothing does not resize the columns.
        if (record.result == result && record.qbRef == ref)
            continue;
        showOutcome(*list.rows, gridRowOf.at(*found), list.refCol, list.resultCol, ref, result);
        changed = true;
    }
    if (changed)
        list.rows->grid()->autoSize(0, list.rows->grid()->cols() - 1);
}

void frmQBSync::reshowQueued(data::SyncRunKind kind)
{
    // Marks this list's rows of every run still waiting, after a fill has emptied their results.
    for (const Queued& q : waiting_)
        if (q.kind == kind)
            showQueued(kind, q.rows, true);
}

void frmQBSync::showWaiting()
{
    const bool waits = !waiting_.isEmpty();
    QString why;
    // When several waiting runs have a message, the last one in waiting_ is shown.
    for (const Queued& q : waiting_)
        if (!q.message.isEmpty())
            why = q.message;
    lblWaiting->setText(!waits          ? QString()
                        : why.isEmpty() ? kWaiting + QStringLiteral(": the Web Connector service carries out the "
                                                                    "queued run when QuickBooks next asks for work.")
                                        : kWaiting + QStringLiteral(": ") + why);
    lblWaiting->setVisible(waits);
    btnCancel->setVisible(running_ || waits);
    btnCancel->setEnabled(running_ || waits);
    // The timer is started only when it is not already active, so a running interval is not
    // restarted.
    if (!waits)
        queueTimer_->stop();
    else if (!queueTimer_->isActive())
        queueTimer_->start();
}

namespace billing {

void setAccountingTransport(std::shared_ptr<ferrow::qb::Transport> transport)
{
    // Replaces the transport for every later press; queueInstead tests it at each press, and
    // runs() passes it to the next QBSyncRuns it makes.
    installedTransport() = std::move(transport);
}

} // namespace billing
