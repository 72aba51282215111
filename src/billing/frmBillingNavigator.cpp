/*
 * The billing navigator window: a grid whose data rows show a list of billing lines held in
 * lines_, filled by the billing engine for the "Bill Thru:" date, and turned into invoices dated
 * by the invoice-date picker. FillBillingGrid keeps a copy of the list as filled (listed_) and the
 * date it was filled for, so edits are found by comparing the two lists and the engine is told
 * which refresh the lines came from. In-place edits pass through BeforeEdit and AfterEdit, which
 * update the line behind the row and keep Price Ext. derived from quantity and price. Create
 * Invoices fills the list again afterwards, or empties it when that refill is cancelled, so billed
 * lines are not offered again.
 */
#include "billing/frmBillingNavigator.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "controls/Format.h"
#include "controls/MessageBox.h"
#include "controls/ProgressDialog.h"
#include "controls/Services.h"
#include "db/Money.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "reports/modReports.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by Column, so the captions must keep the enum's order; AfterEdit also uses it to name a
// column in its error message. Sized ColCount, so a caption too many fails to compile.
const char* const kHeaders[frmBillingNavigator::ColCount] = {
    "Bill", "Type", "CustomerID", "Customer", "Contract ID", "Description", "Qty", "Price Each", "Price Ext.",
    "Bill Period", "Item ID", "QB Item Name"};

// Up to 15 significant digits with no trailing zeros, e.g. 12.50 gives "12.5" and 3.0 gives "3".
QString plain(double v) { return QString::number(v, 'g', 15); }

// "1 invoice", "5,000 invoices".
QString counted(qsizetype n, const char* one, const char* many)
{
    // The English locale gives the same group separator on every machine, e.g. 5000 gives "5,000
    // invoices" and 1 gives "1 invoice".
    return QLocale(QLocale::English).toString(qlonglong(n)) + QLatin1Char(' ') +
           QString::fromLatin1(n == 1 ? one : many);
}

// Formats from the Money's plain decimal text, not from a double, with the same pattern in the
// confirmation and in the result message.
QString money(const db::Money& m) { return ferrow::formatNumber(m.toPlainString(), "$#,##0.00"); }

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
    // Left to right in this order; the stretch then pushes Exit to the right edge.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, dtAsOf, btnRefresh, btnSelectAll, btnSelectNone,
                                                       btnPrint, Label3, dtInvoiceDate, btnCreateInvoices})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(btnExit);

    Frame1 = new QGroupBox("Billing", this);
    Frame1->setObjectName("Frame1");
    vsfgBilling = new ferrow::FlexGrid(Frame1);
    vsfgBilling->setObjectName("vsfgBilling");
    // Binds the line list to the grid before anything is shown, so each data row maps to one line.
    lines_.setGrid(vsfgBilling);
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
    // Read once, so both pickers start on the same day.
    const QDate today = ferrow::clock().today();
    dtInvoiceDate->setDate(today);
    dtAsOf->setDate(today);
}

// Empties the grid and both lists, leaving the header as row 0; with both lists empty, no line
// counts as edited or ticked.
void frmBillingNavigator::InitBillingGrid()
{
    vsfgBilling->setRows(0);
    lines_.clear();
    listed_.clear();
    vsfgBilling->setCols(ColCount);
    QStringList header;
    for (const char* h : kHeaders)
        header << QString::fromLatin1(h);
    // The header becomes row 0, which setFixedRows(1) fixes; data rows start at 1, which is why
    // the loops here start at 1.
    vsfgBilling->addItem(header.join('\t'));
    FormatBillingGrid();
}

// Runs after every fill, since setting the rows again drops the column settings made here.
void frmBillingNavigator::FormatBillingGrid()
{
    vsfgBilling->setFixedRows(1);
    for (int c = 0; c < ColCount; ++c) {
        vsfgBilling->setColAlignment(c, Qt::AlignCenter);
        vsfgBilling->setFixedAlignment(c, Qt::AlignCenter);
    }
    // Makes "Bill" a check box, read back with cellChecked.
    vsfgBilling->setColDataType(ColBill, ferrow::FlexGrid::TypeBoolean);
    // The hidden columns still hold their values; only their display is suppressed.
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

// The engine's refill runs first, under a progress dialog; only when it returns is the grid
// cleared and filled. A cancel raises db::Cancelled before anything on screen is touched.
bool frmBillingNavigator::FillBillingGrid()
{
    ferrow::WaitCursor wait;
    data::billing::RefillResult result;
    try {
        ferrow::ProgressDialog progress(QStringLiteral("Refreshing the billing list..."));
        result = data::billing::refill(db::current(), modMain::UserName, dtAsOf->date(), progress.callback());
    } catch (const db::Cancelled&) {
        return false;   // rolled back: the list on screen is still the user's list
    }
    // Must come before listed_ is set, because InitBillingGrid clears listed_.
    InitBillingGrid();
    listed_ = result.lines;
    // The date the lines were computed for, kept apart from the picker, which the user may change
    // afterwards; Create Invoices passes this one to the engine.
    listedThru_ = dtAsOf->date();
    // Each cell's text is made from its line when the grid shows it.
    lines_.show(result.lines, &frmBillingNavigator::cellText);
    FormatBillingGrid();
    QString status = QStringLiteral("%1 line(s) to bill.").arg(result.lines.size());
    // The engine's count of skipped work items is only mentioned when it is above zero.
    if (result.orphansSkipped > 0)
        status += QStringLiteral(" %1 completed task(s) or test(s) were left out because their client contact "
                                 "or contract no longer exists.")
                      .arg(result.orphansSkipped);
    lblStatus->setText(status);
    return true;
}

QString frmBillingNavigator::cellText(const data::billing::Line& l, int col)
{
    // Every line starts unticked ("0"); the numbers use the plain form so an edited cell and a
    // filled one read alike.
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
    // Listed so the switch names every enumerator; it falls through to an empty text.
    case ColCount: break;
    }
    return QString();
}

QList<bool> frmBillingNavigator::ticks() const
{
    QList<bool> ticks;
    // One entry per line, in the same order as lines_.records(); a line whose row number is 0 or
    // less (no data row) counts as unticked.
    for (int row : lines_.rows())
        ticks << (row > 0 && vsfgBilling->cellChecked(row, ColBill));
    return ticks;
}

QList<data::billing::Line> frmBillingNavigator::tickedLines() const
{
    QList<data::billing::Line> ticked;
    const QList<bool> tick = ticks();
    // ticks() and records() share their order, so index i pairs a tick with its line.
    for (int i = 0; i < lines_.size(); ++i)
        if (tick[i])
            ticked << lines_.records().at(i);
    return ticked;
}

bool frmBillingNavigator::hasUnsavedChanges() const
{
    // Until a line is edited the two lists share their data, and compare at once.
    if (lines_.records() != listed_)
        return true;
    // With no edits, any single tick is enough to warn before the list is dropped.
    return ticks().contains(true);
}

void frmBillingNavigator::closeEvent(QCloseEvent* e)
{
    // When core::mayClose refuses, the base handler is skipped and the window stays open.
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

void frmBillingNavigator::say(const QString& text)
{
    lblStatus->setText(text);
    core::showStatus(text);
}

void frmBillingNavigator::btnRefresh_Click()
{
    // Asks before ticks or edits are dropped; a refill that is then cancelled leaves the list and
    // says so.
    if (!core::mayDropChanges(*this))
        return;
    if (!FillBillingGrid())
        say(QStringLiteral("Refresh cancelled; nothing was changed."));
}

void frmBillingNavigator::setAllTicks(bool ticked)
{
    // Writes the check text into every data row; the lines themselves are untouched, since ticks
    // are read from the grid alone.
    for (int r = 1; r < vsfgBilling->rows(); ++r)
        vsfgBilling->setTextMatrix(r, ColBill, ticked ? "True" : "False");
}

void frmBillingNavigator::btnSelectAll_Click() { setAllTicks(true); }

void frmBillingNavigator::btnSelectNone_Click() { setAllTicks(false); }

void frmBillingNavigator::btnCreateInvoices_Click()
{
    const QList<data::billing::Line> ticked = tickedLines();
    if (ticked.isEmpty()) {
        ferrow::msgBox(QStringLiteral("No line is ticked. Tick the lines to invoice in the \"Bill\" column, then "
                                      "press Create Invoices."),
                       ferrow::vbOKOnly, "Create Invoices", ferrow::vbInformation);
        return;
    }
    // The engine counts the invoices, clients and total from the ticked lines, e.g. "Create 3
    // invoices for 2 clients, dated …, totalling $1,234.50?".
    const data::billing::InvoiceTotals planned = data::billing::totalsOf(ticked);
    QString question = QStringLiteral("Create %1 for %2, dated %3, totalling %4?")
                           .arg(counted(planned.invoices, "invoice", "invoices"),
                                counted(planned.clients, "client", "clients"), db::formatDate(dtInvoiceDate->date()),
                                money(planned.total));
    // The list is filled again afterwards, which drops the edits of the lines left unticked.
    int editedUnticked = 0;
    const QList<bool> tick = ticks();
    // Compares each line with its copy from the fill by index; both come from the same result and
    // edits never add or remove lines, so the indexes line up.
    for (int i = 0; i < lines_.size(); ++i)
        if (!tick[i] && lines_.records().at(i) != listed_.at(i))
            ++editedUnticked;
    if (editedUnticked > 0)
        question += QStringLiteral(" Your changes to %1 that %2 not ticked will be lost when the list is refreshed "
                                   "afterwards.")
                        .arg(counted(editedUnticked, "line", "lines"), editedUnticked == 1 ? "is" : "are");
    if (ferrow::msgBox(question, ferrow::vbOKCancel, "Create Invoices", ferrow::vbQuestion) != ferrow::vbOK)
        return;

    data::billing::CreateResult result;
    try {
        ferrow::WaitCursor wait;
        ferrow::ProgressDialog progress(QStringLiteral("Creating invoices..."));
        // Besides the ticked lines and the invoice date, the engine gets the current time and the
        // date the list was filled for, not the date the picker shows now.
        result = data::billing::createInvoices(db::current(), ticked, dtInvoiceDate->date(), modMain::UserName,
                                               ferrow::clock().now(), listedThru_, progress.callback());
    } catch (const db::Cancelled&) {
        say(QStringLiteral("Create Invoices cancelled; no invoice was created."));
        return;
    }
    // The billed lines leave the list. Should the user stop that refresh, the list would still
    // offer them: it is emptied instead.
    const bool refreshed = FillBillingGrid();
    if (!refreshed)
        InitBillingGrid();

    // Said once the work is done, so no lock is held while the message waits.
    const data::billing::InvoiceTotals& made = result.created;
    QString status = made.invoices > 0
                         ? QStringLiteral("Created %1 for %2, totalling %3.")
                               .arg(counted(made.invoices, "invoice", "invoices"),
                                    counted(made.clients, "client", "clients"), money(made.total))
                         : QStringLiteral("No invoice was created.");
    QStringList said{status};
    // E.g. 1 stale and 2 changed lines make the status end with " 3 ticked lines were left out.",
    // while the message gives each reason.
    const int skipped = result.staleSkipped + result.changedSkipped;
    if (result.staleSkipped > 0)
        said << QStringLiteral("%1 left out because another user invoiced %2 after the list was refreshed.")
                    .arg(counted(result.staleSkipped, "ticked line was", "ticked lines were"),
                         result.staleSkipped == 1 ? "it" : "them");
    if (result.changedSkipped > 0)
        said << QStringLiteral("%1 left out because %2 changed after the list was refreshed: a test deleted or no "
                               "longer billable, a task deleted or no longer complete, a contract no longer "
                               "active and monthly, or a month no longer due since its contract's date changed.")
                    .arg(counted(result.changedSkipped, "ticked line was", "ticked lines were"),
                         result.changedSkipped == 1 ? "its charge" : "their charges");
    if (skipped > 0)
        status += QStringLiteral(" %1 left out.").arg(counted(skipped, "ticked line was", "ticked lines were"));
    // The status label otherwise keeps the count from the refill; here it tells the user to
    // refresh instead.
    if (!refreshed) {
        const QString notRefreshed = QStringLiteral("The list was not refreshed; press Refresh to see what is still due.");
        said << notRefreshed;
        lblStatus->setText(notRefreshed);
    }
    core::showStatus(status);
    ferrow::msgBox(said.join(' '), ferrow::vbOKOnly, "Create Invoices", ferrow::vbInformation);
}

void frmBillingNavigator::btnPrint_Click()
{
    // Writes every listed line, with its edits and ticked or not, as this user's report rows; the
    // report is then printed for the date the picker shows.
    data::billing::writeReportRows(db::current(), modMain::UserID, lines_.records());
    modReports::PrintBillingReport(dtAsOf->date(), true);
}

void frmBillingNavigator::btnExit_Click() { close(); }

void frmBillingNavigator::vsfgBilling_DblClick()
{
    // Returns null for the header or for a row without a line, so nothing opens there.
    if (const data::billing::Line* line = lines_.at(vsfgBilling->row()))
        core::openContract(line->contractID);
}

void frmBillingNavigator::vsfgBilling_BeforeEdit(int row, int col, bool& cancel)
{
    Q_UNUSED(cancel);
    // Keeps the cell's text from before the edit, for AfterEdit to put back when a bad number is
    // typed.
    editedText_ = vsfgBilling->textMatrix(row, col);
}

void frmBillingNavigator::vsfgBilling_AfterEdit(int row, int col)
{
    // Null for the header or for a row without a line; a tick in "Bill" also lands here and is
    // ignored, since ticks stay in the grid.
    data::billing::Line* edited = lines_.at(row);
    if (!edited)
        return;
    data::billing::Line& line = *edited;
    if (col == ColDescription) {
        line.description = vsfgBilling->textMatrix(row, col);
        return;
    }
    if (col != ColQty && col != ColPriceEach && col != ColPriceExt)
        return;
    double v = 0;
    if (const QString typed = vsfgBilling->textMatrix(row, col); !ferrow::readAmount(typed, &v)) {
        // The line keeps its value; what was typed comes back in the cell's editor to correct.
        vsfgBilling->setTextMatrix(row, col, editedText_);
        ferrow::msgBox(QStringLiteral("\"%1\" must be a number.").arg(QString::fromLatin1(kHeaders[col])),
                       ferrow::vbOKOnly, "Invalid Number", ferrow::vbExclamation);
        vsfgBilling->editAgain(row, col, typed);
        return;
    }
    // The cell is written again in the plain form the fill uses, so it shows the value the line
    // now holds.
    vsfgBilling->setTextMatrix(row, col, plain(v));
    // A typed Price Ext. is kept as typed and is not derived from quantity and price.
    if (col == ColPriceExt) {
        line.priceExt = v;
        return;
    }
    (col == ColQty ? line.qty : line.priceEach) = v;
    // Price times quantity, to the ten-thousandth as money is kept.
    line.priceExt = db::Money::fromDouble(line.priceEach).times(line.qty).toDouble();
    vsfgBilling->setTextMatrix(row, ColPriceExt, plain(line.priceExt));
}
