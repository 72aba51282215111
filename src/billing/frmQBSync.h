#pragma once
// The accounting sync window: the invoices to send, the sent invoices marked for update and
// the queued deletions, each in a list whose rows the user ticks before running the tab's
// action. The window keeps the dialogue; the runs live in QBSyncRuns.
#include <QWidget>
#include <memory>

class QPushButton;
class QTabWidget;
namespace ferrow {
class FlexGrid;
}
namespace billing {
class QBSyncRuns;
}

class frmQBSync : public QWidget {
    Q_OBJECT
public:
    explicit frmQBSync(QWidget* parent = nullptr);
    ~frmQBSync() override;

    void LoadNewGrid();
    void LoadUpdateGrid();
    void LoadDeleteGrid();

protected:
    void showEvent(QShowEvent* e) override;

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

private:
    void Form_Load();
    void buildUi();
    billing::QBSyncRuns& runs();

    QTabWidget* SSTab1 = nullptr;
    ferrow::FlexGrid* vsfgNew = nullptr;
    ferrow::FlexGrid* vsfgUpdate = nullptr;
    ferrow::FlexGrid* vsfgDelete = nullptr;
    QPushButton* btnExit = nullptr;
    // Made on the first run, so opening the window reaches no accounting package.
    std::unique_ptr<billing::QBSyncRuns> runs_;
    bool placed_ = false;
};
