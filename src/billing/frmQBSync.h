#pragma once
// The accounting sync window: the invoices to send, the sent invoices marked for update and
// the queued deletions, each in a list whose rows the user ticks before running the tab's
// action. The window keeps the dialogue; the runs live in the accounting engine (QBSyncRuns).
// Each list's rows are kept as typed records beside its grid (ferrow::GridRows), so sorting a
// list by a header keeps each row with its record, and the only thing read back from a grid is
// the tick.
//
// When accounting.txt names the Web Connector, a run button queues the run in the database
// instead (the Web Connector service carries it out when QuickBooks asks for work): its rows
// read "Waiting for QuickBooks" until their results arrive, which the window reads from the
// queue every second while, and only while, a run it queued waits.
//
// A run made here shows its progress per invoice once it takes more than a moment; Cancel (of
// the progress dialog or the window) and closing the window end it at once, giving up a request
// that waits for its answer (the next Send looks that invoice up before adding it). Every run,
// and Remove From Sync List, then says how many rows succeeded and how many failed.
#include "accounting/QBSyncRuns.h"
#include "data/QBSync.h"
#include "data/QBSyncQueue.h"
#include "grid/GridRows.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
namespace ferrow {
class FlexGrid;
}

namespace billing {
// The transport of the sync window: what accounting.txt beside the executable names; without
// that file the runs send nothing and say how to set it up. Tests install their own (nullptr
// restores).
void setAccountingTransport(std::shared_ptr<ferrow::qb::Transport> transport);
} // namespace billing

class frmQBSync : public QWidget {
    Q_OBJECT
public:
    explicit frmQBSync(QWidget* parent = nullptr);
    ~frmQBSync() override;

    void LoadNewGrid();
    void LoadUpdateGrid();
    void LoadDeleteGrid();

    bool running() const { return running_; }
    // Runs this window queued for the Web Connector that have not ended yet.
    int waitingRuns() const { return int(waiting_.size()); }

protected:
    void showEvent(QShowEvent* e) override;
    // Closing while a run waits for the accounting package cancels the run instead.
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnNewSelectAll_Click();
    void btnNewSelectNone_Click();
    void btnUpdateSelectAll_Click();
    void btnUpdateSelectNone_Click();
    void btnDeleteSelectAll_Click();
    void btnDeleteSelectNone_Click();
    void btnRefreshNew_Click();
    void btnRefreshUpdate_Click();
    void btnRefreshDeleteGrid_Click();
    void btnSendNewInvoices_Click();
    void btnUpdateExistingInvoices_Click();
    void btnDeleteOldInvoices_Click();
    void btnRemove_Click();
    void btnExit_Click();
    void btnCancel_Click();

private:
    using Rows = QList<ferrow::qb::SyncRow>;
    using Run = std::function<ferrow::qb::RunEnd(ferrow::qb::QBSyncRuns&, Rows&)>;
    // A row of a list: what the runs take, and the texts of its cells as loaded.
    struct ListRow {
        ferrow::qb::SyncRow sync;
        QStringList cells;
    };
    using ListRows = ferrow::GridRows<ListRow>;
    static QString cellText(const ListRow& row, int col) { return row.cells.value(col); }
    static QList<ListRow> invoiceRows(const QList<data::SyncListInvoice>& invoices);
    // Fills a list's grid with its rows.
    void fill(ListRows& list, const char* header, QList<ListRow> rows, bool invoices);

    void Form_Load();
    void buildUi();
    ferrow::qb::QBSyncRuns& runs();
    // Runs an action on a list's rows in the list's order, with the ticks as the grid shows
    // them, and shows each row's outcome and what the run did; the rest of the window waits
    // meanwhile, and only Cancel answers.
    void runOn(data::SyncRunKind kind, ListRows& list, int refCol, int resultCol, const Run& run);
    // A row's reference and result, in its record and on screen.
    static void showOutcome(ListRows& list, int row, int refCol, int resultCol, const QString& ref,
                            const QString& result);
    void setRunning(bool on);

    // --- runs queued for the Web Connector ---
    // A list as a run of a kind sees it.
    struct ListOf {
        ListRows* rows;
        int refCol, resultCol;
    };
    ListOf listOf(data::SyncRunKind kind);
    // With accounting.txt naming the Web Connector (and no transport installed), queues the
    // list's ticked rows as a run of that kind and returns true; false: run it here.
    bool queueInstead(data::SyncRunKind kind);
    // Reads the queued runs again and shows each row's state; a run that has ended is watched
    // no more.
    void readQueue();
    // Writes the rows' state into the list: a result once it arrived, else "Waiting for
    // QuickBooks" while the run waits (empty once it ended without reaching the row).
    void showQueued(data::SyncRunKind kind, const QList<data::SyncRunRow>& rows, bool waits);
    // The timer runs, Cancel shows and the line below the lists speaks while a queued run waits.
    void showWaiting();

    QTabWidget* SSTab1 = nullptr;
    ferrow::FlexGrid* vsfgNew = nullptr;
    ferrow::FlexGrid* vsfgUpdate = nullptr;
    ferrow::FlexGrid* vsfgDelete = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnCancel = nullptr;
    // The rows of each list as loaded, with the outcome of the runs since.
    ListRows newRows_, updateRows_, deleteRows_;
    // Made on the first run, so opening the window reaches no accounting package.
    std::unique_ptr<ferrow::qb::QBSyncRuns> runs_;
    bool running_ = false;
    bool stopAsked_ = false;   // the user asked the run under way to stop before its next row
    bool placed_ = false;
    // The queued runs watched, oldest first.
    struct Queued {
        qint64 id;
        data::SyncRunKind kind;
        QList<data::SyncRunRow> rows;   // as last read
        QString message;                // why it was put back, when it was
        bool finished = false;          // carried out to its end (not cancelled)
    };
    // Shows the queued runs of a kind in their list again (after the list was reloaded).
    void reshowQueued(data::SyncRunKind kind);
    QList<Queued> waiting_;
    QTimer* queueTimer_ = nullptr;
    bool queueUnread_ = false;   // the last read of the queue failed (and said so)
    QLabel* lblWaiting = nullptr;
};
