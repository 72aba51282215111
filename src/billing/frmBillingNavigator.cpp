#include "billing/frmBillingNavigator.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "db/Money.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/Services.h"
#include "reports/modReports.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kHeaders[frmBillingNavigator::ColCount] = {
    "Bill", "Type", "CustomerID", "Customer", "Contract ID", "Description", "Qty", "Price Each", "Price Ext.",
    "Bill Period", "Item ID", "QB Item Name"};

QString plain(double v) { return QString::number(v, 'g', 15); }

} // namespace

frmBillingNavigator::frmBillingNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmBillingNavigator");
    setWindowTitle("Billing Navigator");

    auto* Label1 = new QLabel("Bill Thru:", this);
    Label1->setObjectName("Label1");
    dtAsOf = ui::datePicker("dtAsOf", this);
    btnRefresh = ui::button("btnRefresh", "Refresh", this);
    btnSelectAll = ui::button("btnSelectAll", "Select All", this);
    btnSelectNone = ui::button("btnSelectNone", "Select None", this);
    btnPrint = ui::button("btnPrint", "Print", this);
    auto* Label3 = new QLabel("Invoice Date", this);
    Label3->setObjectName("Label3");
    dtInvoiceDate = ui::datePicker("dtInvoiceDate", this);
    btnCreateInvoices = ui::button("btnCreateInvoices", "Create Invoices", this);
    btnExit = ui::button("btnExit", "Exit", this);

    auto* top = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, dtAsOf, btnRefresh, btnSelectAll, btnSelectNone,
                                                       btnPrint, Label3, dtInvoiceDate, btnCreateInvoices})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(btnExit);

    Frame1 = new QGroupBox("Billing", this);
    Frame1->setObjectName("Frame1");
    vsfgBilling = new ferrow::FlexGrid(Frame1);
    vsfgBilling->setObjectName("vsfgBilling");
    // The list's order groups lines into invoices: a header click must not re-sort it.
    vsfgBilling->setSortOnHeaderClick(false);
    auto* frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(vsfgBilling);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Frame1, 1);
    layout->addWidget(lblStatus);

    connect(btnRefresh, &QPushButton::clicked, this, &frmBillingNavigator::btnRefresh_Click);
    connect(btnSelectAll, &QPushButton::clicked, this, &frmBillingNavigator::btnSelectAll_Click);
    connect(btnSelectNone, &QPushButton::clicked, this, &frmBillingNavigator::btnSelectNone_Click);
    connect(btnCreateInvoices, &QPushButton::clicked, this, &frmBillingNavigator::btnCreateInvoices_Click);
    connect(btnPrint, &QPushButton::clicked, this, &frmBillingNavigator::btnPrint_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmBillingNavigator::btnExit_Click);
    connect(vsfgBilling, &ferrow::FlexGrid::DblClick, this, &frmBillingNavigator::vsfgBilling_DblClick);
    connect(vsfgBilling, &ferrow::FlexGrid::BeforeEdit, this, &frmBillingNavigator::vsfgBilling_BeforeEdit);
    connect(vsfgBilling, &ferrow::FlexGrid::AfterEdit, this, &frmBillingNavigator::vsfgBilling_AfterEdit);

    // Form_Load: the header only, both dates today; the list stays empty until "Refresh".
    resize(977, 648);
    InitBillingGrid();
    FormatBillingGrid();
    const QDate today = ferrow::clock().today();
    dtInvoiceDate->setDate(today);
    dtAsOf->setDate(today);
}

void frmBillingNavigator::InitBillingGrid()
{
    vsfgBilling->setRows(0);
    lines_.clear();
    vsfgBilling->setCols(ColCount);
    QStringList header;
    for (const char* h : kHeaders)
        header << QString::fromLatin1(h);
    vsfgBilling->addItem(header.join('\t'));
    FormatBillingGrid();
}

void frmBillingNavigator::FormatBillingGrid()
{
    vsfgBilling->setFixedRows(1);
    for (int c = 0; c < ColCount; ++c) {
        vsfgBilling->setColAlignment(c, Qt::AlignCenter);
        vsfgBilling->setFixedAlignment(c, Qt::AlignCenter);
    }
    vsfgBilling->setColDataType(ColBill, ferrow::FlexGrid::TypeBoolean);
    vsfgBilling->setColHidden(ColCustomerID, true);
    vsfgBilling->setColHidden(ColBillPeriod, true);
    vsfgBilling->setColHidden(ColItemID, true);
    vsfgBilling->setColFormat(ColPriceEach, "$#,###.##");
    vsfgBilling->setColFormat(ColPriceExt, "$#,###.##");
    // The tick and the amounts may be changed; what identifies a charge may not.
    for (int c : {ColBill, ColDescription, ColQty, ColPriceEach, ColPriceExt})
        vsfgBilling->setColEditable(c, true);
    vsfgBilling->autoSize(0, ColCount - 1);
}

void frmBillingNavigator::FillBillingGrid()
{
    ferrow::WaitCursor wait;
    InitBillingGrid();
    const data::billing::RefillResult result =
        data::billing::refill(db::current(), modMain::UserName, dtAsOf->date());
    lines_ = result.lines;
    // Each cell's text is made from its line when the grid shows it.
    vsfgBilling->appendRows(int(lines_.size()), [this](int row, int col) { return cellText(lines_.at(row), col); });
    FormatBillingGrid();
    QString status = QStringLiteral("%1 line(s) to bill.").arg(result.lines.size());
    if (result.orphansSkipped > 0)
        status += QStringLiteral(" %1 completed task(s) or test(s) were left out because their client contact "
                                 "or contract no longer exists.")
                      .arg(result.orphansSkipped);
    lblStatus->setText(status);
}

QString frmBillingNavigator::cellText(const data::billing::Line& l, int col)
{
    switch (Column(col)) {
    case ColBill: return QStringLiteral("0");
    case ColType: return l.itemType;
    case ColCustomerID: return QString::number(l.customerID);
    case ColCustomer: return l.customerName;
    case ColContractID: return QString::number(l.contractID);
    case ColDescription: return l.description;
    case ColQty: return plain(l.qty);
    case ColPriceEach: return plain(l.priceEach);
    case ColPriceExt: return plain(l.priceExt);
    case ColBillPeriod: return l.billPeriod;
    case ColItemID: return l.itemID;
    case ColQBItemName: return l.qbItemName;
    case ColCount: break;
    }
    return QString();
}

QList<data::billing::Line> frmBillingNavigator::tickedLines() const
{
    QList<data::billing::Line> ticked;
    for (int i = 0; i < lines_.size(); ++i)
        if (vsfgBilling->cellChecked(i + 1, ColBill))
            ticked << lines_.at(i);
    return ticked;
}

void frmBillingNavigator::btnRefresh_Click() { FillBillingGrid(); }

void frmBillingNavigator::setAllTicks(bool ticked)
{
    for (int r = 1; r < vsfgBilling->rows(); ++r)
        vsfgBilling->setTextMatrix(r, ColBill, ticked ? "True" : "False");
}

void frmBillingNavigator::btnSelectAll_Click() { setAllTicks(true); }

void frmBillingNavigator::btnSelectNone_Click() { setAllTicks(false); }

void frmBillingNavigator::btnCreateInvoices_Click()
{
    data::billing::CreateResult result;
    {
        ferrow::WaitCursor wait;
        result = data::billing::createInvoices(db::current(), tickedLines(), dtInvoiceDate->date(),
                                               modMain::UserName, ferrow::clock().now());
        FillBillingGrid();
    }
    // Said once the work is done, so no lock is held while the message waits.
    QStringList said;
    if (result.staleSkipped > 0)
        said << QStringLiteral("%1 ticked line(s) had been invoiced by another user since the list was filled and "
                               "were not invoiced again.")
                    .arg(result.staleSkipped);
    if (result.changedSkipped > 0)
        said << QStringLiteral("%1 ticked line(s) were not invoiced because their charge changed since the list was "
                               "filled: a test deleted or no longer billable, a task deleted or no longer complete, "
                               "or a contract no longer active and monthly.")
                    .arg(result.changedSkipped);
    if (!said.isEmpty())
        ferrow::msgBox(said.join(' ') + QStringLiteral(" %1 invoice(s) were created.").arg(result.invoiceIDs.size()),
                       ferrow::vbOKOnly, "Create Invoices", ferrow::vbInformation);
}

void frmBillingNavigator::btnPrint_Click()
{
    data::billing::writeReportRows(db::current(), modMain::UserID, lines_);
    modReports::PrintBillingReport(dtAsOf->date(), true);
}

void frmBillingNavigator::btnExit_Click() { close(); }

void frmBillingNavigator::vsfgBilling_DblClick()
{
    const int row = vsfgBilling->row();
    if (row < 1 || row > lines_.size())
        return;
    const qint64 contractID = lines_.at(row - 1).contractID;
    if (contractID <= 0)
        return;
    if (!modMain::HasPermission(perm::ServiceContractView) && !modMain::HasPermission(perm::ServiceContractEntryEdit)) {
        modMain::ShowNoViewPermission();
        return;
    }
    ferrow::WaitCursor wait;
    if (auto* workspace = core::open<core::ContractWorkspace>("frmContractEntry"))
        workspace->LoadContractByID(contractID);
}

void frmBillingNavigator::vsfgBilling_BeforeEdit(int row, int col, bool& cancel)
{
    Q_UNUSED(cancel);
    editedText_ = vsfgBilling->textMatrix(row, col);
}

void frmBillingNavigator::vsfgBilling_AfterEdit(int row, int col)
{
    if (row < 1 || row > lines_.size())
        return;
    data::billing::Line& line = lines_[row - 1];
    if (col == ColDescription) {
        line.description = vsfgBilling->textMatrix(row, col);
        return;
    }
    if (col != ColQty && col != ColPriceEach && col != ColPriceExt)
        return;
    double v = 0;
    if (!ferrow::readAmount(vsfgBilling->textMatrix(row, col), &v)) {
        vsfgBilling->setTextMatrix(row, col, editedText_);
        ferrow::msgBox(QStringLiteral("\"%1\" must be a number.").arg(QString::fromLatin1(kHeaders[col])),
                       ferrow::vbOKOnly, "Invalid Number", ferrow::vbExclamation);
        return;
    }
    vsfgBilling->setTextMatrix(row, col, plain(v));
    if (col == ColPriceExt) {
        line.priceExt = v;
        return;
    }
    (col == ColQty ? line.qty : line.priceEach) = v;
    // Price times quantity, to the ten-thousandth as money is kept.
    line.priceExt = db::Money::fromDouble(line.priceEach).times(line.qty).toDouble();
    vsfgBilling->setTextMatrix(row, ColPriceExt, plain(line.priceExt));
}
