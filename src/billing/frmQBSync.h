#pragma once
// The accounting sync window: the invoices to send, the sent invoices marked for update and
// the queued deletions, each in a list whose rows the user ticks before running the tab's
// action. The window keeps the dialogue; the runs live in the accounting engine (QBSyncRuns).
// Each list's rows are kept as typed records beside its grid; a grid row points to its record
// through its row data, so sorting a list by a header keeps them together, and the only thing
// read back from a grid is the tick.
#include "accounting/QBSyncRuns.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;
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

    void Form_Load();
    void buildUi();
    ferrow::qb::QBSyncRuns& runs();
    // Runs an action on a list's rows in the list's order, with the ticks as the grid shows
    // them, and shows each row's outcome; the rest of the window waits meanwhile, and only
    // Cancel answers.
    void runOn(ferrow::FlexGrid* g, Rows& records, int refCol, int resultCol, const Run& run);
    void setRunning(bool on);

    QTabWidget* SSTab1 = nullptr;
    ferrow::FlexGrid* vsfgNew = nullptr;
    ferrow::FlexGrid* vsfgUpdate = nullptr;
    ferrow::FlexGrid* vsfgDelete = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnCancel = nullptr;
    // The rows of each list as loaded, with the outcome of the runs since.
    Rows newRows_, updateRows_, deleteRows_;
    // Made on the first run, so opening the window reaches no accounting package.
    std::unique_ptr<ferrow::qb::QBSyncRuns> runs_;
    bool running_ = false;
    bool placed_ = false;
};
