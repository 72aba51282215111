#pragma once
// The billing navigator: gathers what is due up to a date, lets the user tick lines, turns
// them into invoices and prints the list. The billing engine (data/Billing.h) does the work;
// this window keeps the dialogue.
#include "data/Billing.h"

#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ferrow {
class FlexGrid;
}

class frmBillingNavigator : public QWidget {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { ColBill, ColType, ColCustomerID, ColCustomer, ColContractID, ColDescription, ColQty,
                  ColPriceEach, ColPriceExt, ColBillPeriod, ColItemID, ColQBItemName, ColCount };

    explicit frmBillingNavigator(QWidget* parent = nullptr);

    void FillBillingGrid();
    void InitBillingGrid();
    void FormatBillingGrid();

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

private:
    void setAllTicks(bool ticked);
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
    // The listed lines, one per data row of the grid (row r holds lines_[r - 1]), with the
    // user's edits of the description and the amounts. The grid only shows them; it is read
    // for its ticks alone.
    QList<data::billing::Line> lines_;
    QString editedText_;   // a cell's text before an in-place edit, to put back a bad number
};
