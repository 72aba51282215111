#pragma once
// The billing navigator: gathers what is due up to a date, lets the user tick lines, turns
// them into invoices and prints the list. The billing engine (data/Billing.h) does the work;
// this window keeps the dialogue. Ticks and edited lines live only in the window: Refresh and
// closing it ask before dropping them.
#include "core/UnsavedChanges.h"
#include "data/Billing.h"
#include "grid/GridRows.h"

#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ferrow {
class FlexGrid;
}

class frmBillingNavigator : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { ColBill, ColType, ColCustomerID, ColCustomer, ColContractID, ColDescription, ColQty,
                  ColPriceEach, ColPriceExt, ColBillPeriod, ColItemID, ColQBItemName, ColCount };

    explicit frmBillingNavigator(QWidget* parent = nullptr);

    // False when the user cancelled it: the list, its ticks and edits stay as they were.
    bool FillBillingGrid();
    void InitBillingGrid();
    void FormatBillingGrid();

    // --- core::UnsavedChanges: a line ticked or edited since the list was filled ---
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override { return QStringLiteral("the billing list"); }
    bool saveUnsavedChanges() override { return false; }
    bool canSaveUnsavedChanges() const override { return false; }

    // The designed size (14655 x 9720 twips).
    QSize sizeHint() const override { return {977, 648}; }

private slots:
    void btnRefresh_Click();
    void btnSelectAll_Click();
    void btnSelectNone_Click();
    void btnCreateInvoices_Click();
    void btnPrint_Click();
    void btnExit_Click();
    void vsfgBilling_DblClick();
    void vsfgBilling_BeforeEdit(int row, int col, bool& cancel);
    void vsfgBilling_AfterEdit(int row, int col);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setAllTicks(bool ticked);
    // Whether each line's "Bill" box is ticked, in the list's order.
    QList<bool> ticks() const;
    // Says what became of an action in the window's status line and the main window's.
    void say(const QString& text);
    // The lines whose "Bill" box is ticked, in the list's order.
    QList<data::billing::Line> tickedLines() const;
    static QString cellText(const data::billing::Line& line, int col);

    QDateEdit* dtAsOf = nullptr;
    QDateEdit* dtInvoiceDate = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnCreateInvoices = nullptr;
    QPushButton* btnExit = nullptr;
    QGroupBox* Frame1 = nullptr;
    ferrow::FlexGrid* vsfgBilling = nullptr;
    QLabel* lblStatus = nullptr;
    // The listed lines, one per data row of the grid, with the user's edits of the description
    // and the amounts. The grid only shows them; it is read for its ticks alone.
    ferrow::GridRows<data::billing::Line> lines_;
    QList<data::billing::Line> listed_;   // the lines as the list was filled, to see the edits
    QDate listedThru_;   // the "Bill Thru:" date the list was filled for
    QString editedText_;   // a cell's text before an in-place edit, to put back a bad number
};
