/*
 * Drives the billing navigator window through its buttons, grid cells and close paths, and checks
 * what it shows, what it asks and what it writes to the Invoice and InvoiceItems tables. The
 * fixture seeds one user, one customer and one active monthly contract dated 2010-10-01, shows the
 * main window and then loads the navigator, keeping the form and its grid for each test. The grid
 * opens with only its header row, so each test clicks Refresh before it works on lines. The tests
 * read the captured message boxes and preset their answers to walk the confirm and discard
 * prompts.
 */
#include "billing/frmBillingNavigator.h"
#include "controls/ProgressDialog.h"
#include "core/CoreFixture.h"
#include "db/Record.h"
#include "db/Values.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace testing_support;

namespace {

class BillingNavigator : public core_tests::CoreTest {
protected:
    // The employee row is added before SetUser names it as the current user. The contract is
    // inserted before open(), so every later Refresh can list its months.
    void SetUp() override
    {
        CoreTest::SetUp();
        addEmployee(7, "anna", "x", 0, "User");
        modMain::SetUser(7, "anna", "User");
        // The bill period's ID is looked up by its name rather than assumed, because the seeded
        // table assigns it.
        const qint64 monthly = d().scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = 'Monthly'").toLongLong();
        const qint64 acme = db::insertRecord(d(), "Customer", {{"Name", QString("Acme")}});
        contract = db::insertRecord(d(), "ServiceContract",
                                    {{"CustomerID", acme}, {"ContractDate", QDate(2010, 10, 1)}, {"BillAmount", 100.0},
                                     {"Status", QString("Active")}, {"BillPeriodID", monthly}});
        (new MDI)->show();   // the window opens inside the main window, as in the program
        open();
    }
    // Loads a fresh form and fetches its grid again. The close-path test calls this after
    // closeAll, so form and grid must be reassigned each time rather than kept from SetUp.
    void open()
    {
        form = forms::load<frmBillingNavigator>();
        form->show();
        grid = child<ferrow::FlexGrid>(form, "vsfgBilling");
    }
    // Counts every Invoice row. Tests compare it with absolute numbers such as 0 and 2, so it
    // relies on the fixture starting with no invoices.
    qint64 invoices() { return d().scalar("SELECT COUNT(*) FROM Invoice").toLongLong(); }
    // Acts as a user edit: it selects the cell, types each character into whichever widget holds
    // focus, and presses Return to commit. processEvents lets the grid finish its handling before
    // the caller reads the cell. Each character is sent through toLatin1, so only Latin-1 text
    // types as written.
    void typeInto(int row, int col, const QString& text)
    {
        grid->setFocus();
        grid->setRow(row);
        grid->setCol(col);
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // ID of the seeded contract, compared with InvoiceItems.ContractID after invoicing.
    qint64 contract = 0;
    frmBillingNavigator* form = nullptr;
    ferrow::FlexGrid* grid = nullptr;
};

// Refresh lists one line per month through the Bill Thru date: a contract dated 10/1 and a date of
// 12/2 give October to December, plus the header row for 4 rows. Ticking rows 1 and 3 bills 2 ×
// $100 = $200 in a single invoice because both lines belong to one client. Those two rows then
// drop, and only November is left.
TEST_F(BillingNavigator, OpensEmptyRefreshesTicksAndInvoices)
{
    EXPECT_EQ(grid->rows(), 1);
    // Both pickers are expected to start at 12/2/2010, the date the later message texts are built
    // on.
    EXPECT_EQ(child<QDateEdit>(form, "dtAsOf")->date(), QDate(2010, 12, 2));
    EXPECT_EQ(child<QDateEdit>(form, "dtInvoiceDate")->date(), QDate(2010, 12, 2));

    click(form, "btnRefresh");
    ASSERT_EQ(grid->rows(), 4);   // October, November, December
    // Only the leading month in parentheses is compared. The rest of the description is not
    // checked.
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColDescription).left(14), "(October 2010)");
    EXPECT_EQ(grid->cellDisplayText(1, frmBillingNavigator::ColPriceExt), "$100");
    EXPECT_FALSE(grid->cellChecked(1, 0));
    EXPECT_TRUE(grid->colHidden(frmBillingNavigator::ColItemID));

    click(form, "btnSelectAll");
    EXPECT_EQ(grid->textMatrix(3, 0), "True");
    click(form, "btnSelectNone");
    EXPECT_EQ(grid->textMatrix(3, 0), "False");
    grid->setCellChecked(1, 0, true);
    grid->setCellChecked(3, 0, true);
    click(form, "btnCreateInvoices");
    EXPECT_EQ(messages.texts(), QStringList({"Create 1 invoice for 1 client, dated 12/2/2010, totalling $200.00?",
                                             "Created 1 invoice for 1 client, totalling $200.00."}));
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM Invoice").toInt(), 1);
    EXPECT_EQ(d().scalar("SELECT Total FROM Invoice").toDouble(), 200.0);
    ASSERT_EQ(grid->rows(), 2);   // November is left
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColBillPeriod), "2010-11");
}

TEST_F(BillingNavigator, OnlyAmountsAndTheTickAreEditedAndNumbersAreChecked)
{
    click(form, "btnRefresh");
    typeInto(1, frmBillingNavigator::ColType, "X");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColType), "Contract");
    typeInto(1, frmBillingNavigator::ColQty, "2.5");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceExt), "250");
    typeInto(1, frmBillingNavigator::ColPriceEach, "abc");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "\"Price Each\" must be a number.");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceEach), "100");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceExt), "250");
    // What was typed is not lost: the cell's editor opens again holding it, to be corrected.
    QApplication::processEvents();
    // The reopened cell editor is looked up as a QLineEdit child of the grid's viewport.
    auto* box = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "abc");
    box->setText("120");
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceEach), "120");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceExt), "300");
    EXPECT_EQ(messages.shown().size(), 1);
}

// The edited description and quantity reach InvoiceItems as the user left them. 2.5 × 100 = 250
// appears both as PriceExt and as the invoice Total, and the contract ID and period 2010-10 are
// carried along.
TEST_F(BillingNavigator, CreateInvoicesBillsTheLinesAsTheUserEditedThem)
{
    click(form, "btnRefresh");
    typeInto(1, frmBillingNavigator::ColDescription, "Audit");
    typeInto(1, frmBillingNavigator::ColQty, "2.5");
    grid->setCellChecked(1, frmBillingNavigator::ColBill, true);
    click(form, "btnCreateInvoices");
    QSqlQuery q = d().query("SELECT Description, Qty, PriceEach, PriceExt, ContractID, BillPeriod FROM InvoiceItems");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Audit");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 100);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 250);
    EXPECT_EQ(q.value(4).toLongLong(), contract);
    EXPECT_EQ(q.value(5).toString(), "2010-10");
    EXPECT_FALSE(q.next());
    EXPECT_DOUBLE_EQ(d().scalar("SELECT Total FROM Invoice").toDouble(), 250);
}

TEST_F(BillingNavigator, CreateInvoicesSaysWhichTickedLinesItLeftOut)
{
    click(form, "btnRefresh");
    click(form, "btnSelectAll");
    // The status is changed in the database behind the form, after the list was refreshed and
    // every line ticked.
    d().exec("UPDATE ServiceContract SET Status = 'Terminated' WHERE ID = ?", {contract});
    click(form, "btnCreateInvoices");
    ASSERT_EQ(messages.shown().size(), 2);
    // The two messages are the confirm prompt and then this report. All 3 ticked months fail the
    // check made at create time, so no invoice is written, yet the grid still falls back to its
    // header row.
    EXPECT_EQ(messages.last().text.toStdString(),
              "No invoice was created. 3 ticked lines were left out because their charges changed after the list "
              "was refreshed: a test deleted or no longer billable, a task deleted or no longer complete, a "
              "contract no longer active and monthly, or a month no longer due since its contract's date changed.");
    EXPECT_EQ(core::lastStatus(), "No invoice was created. 3 ticked lines were left out.");
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM Invoice").toInt(), 0);
    EXPECT_EQ(grid->rows(), 1);
}

// The ticked months are checked by the "Bill Thru:" date the list was refreshed for, not by one
// picked since: December, listed through 12/2, is still billed with the picker moved to 10/15.
TEST_F(BillingNavigator, CreateInvoicesChecksTheLinesByTheDateTheyWereListedFor)
{
    click(form, "btnRefresh");
    click(form, "btnSelectAll");
    child<QDateEdit>(form, "dtAsOf")->setDate(QDate(2010, 10, 15));
    click(form, "btnCreateInvoices");
    // All three months are billed, including December, which lies past the moved 10/15 picker.
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM InvoiceItems").toInt(), 3);
}

// Beta's contract copies Acme's bill period. Acme's three months at $100 plus Beta's $50.50 total
// $350.50, across 2 invoices, one per customer.
TEST_F(BillingNavigator, CreateInvoicesAsksFirstAndSaysWhatItCreated)
{
    const qint64 beta = db::insertRecord(d(), "Customer", {{"Name", QString("Beta")}});
    db::insertRecord(d(), "ServiceContract",
                     {{"CustomerID", beta}, {"ContractDate", QDate(2010, 12, 1)}, {"BillAmount", 50.5},
                      {"Status", QString("Active")}, {"BillPeriodID", d().scalar("SELECT BillPeriodID FROM ServiceContract")}});
    click(form, "btnRefresh");
    ASSERT_EQ(grid->rows(), 5);   // Acme's October to December, Beta's December
    click(form, "btnSelectAll");
    child<QDateEdit>(form, "dtInvoiceDate")->setDate(QDate(2010, 12, 15));

    // Cancel: nothing is written and the ticks stay.
    messages.answer({ferrow::vbCancel});
    click(form, "btnCreateInvoices");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "Create 2 invoices for 2 clients, dated 12/15/2010, totalling $350.50?");
    EXPECT_EQ(messages.last().buttons, ferrow::vbOKCancel);
    EXPECT_EQ(invoices(), 0);
    EXPECT_EQ(grid->rows(), 5);
    // Row 4, Beta's December line, keeps its tick after the cancelled prompt.
    EXPECT_TRUE(grid->cellChecked(4, frmBillingNavigator::ColBill));

    // OK: what was created is said, and stored so.
    messages.clear();
    click(form, "btnCreateInvoices");
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.last().text, "Created 2 invoices for 2 clients, totalling $350.50.");
    EXPECT_EQ(core::lastStatus(), "Created 2 invoices for 2 clients, totalling $350.50.");
    EXPECT_EQ(invoices(), 2);
    EXPECT_EQ(d().scalar("SELECT COUNT(DISTINCT CustomerID) FROM Invoice").toInt(), 2);
    EXPECT_DOUBLE_EQ(db::toDouble(d().scalar("SELECT SUM(Total) FROM Invoice")), 350.5);
    EXPECT_EQ(grid->rows(), 1);

    // Nothing ticked: said plainly, nothing asked, and the list (with its edits) is left alone.
    child<QDateEdit>(form, "dtAsOf")->setDate(QDate(2011, 1, 15));
    click(form, "btnRefresh");
    // A Bill Thru date of 1/15/2011 lists one January line for each of the two contracts, plus the
    // header row.
    ASSERT_EQ(grid->rows(), 3);   // both Januaries
    typeInto(1, frmBillingNavigator::ColDescription, "Audit");
    messages.clear();
    click(form, "btnCreateInvoices");
    EXPECT_EQ(messages.texts(), QStringList({"No line is ticked. Tick the lines to invoice in the \"Bill\" column, "
                                             "then press Create Invoices."}));
    EXPECT_EQ(invoices(), 2);
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColDescription), "Audit");
}

// Work the user stops in the progress dialog leaves the database and the list as they were.
TEST_F(BillingNavigator, CancelledRefreshAndCreateInvoicesChangeNothing)
{
    click(form, "btnRefresh");
    ASSERT_EQ(grid->rows(), 4);
    grid->setCellChecked(1, frmBillingNavigator::ColBill, true);
    typeInto(3, frmBillingNavigator::ColDescription, "Audit");
    QStringList labels;
    // The handler replaces the progress callback and returns false on its first report, which
    // cancels the work at once. It also records each label. The previous handler is put back at
    // the end of the test.
    const ferrow::ProgressHandler previous = ferrow::setProgressHandler([&labels](const QString& label, qint64, qint64) {
        labels << label;
        return false;   // Cancel at once
    });
    child<QDateEdit>(form, "dtAsOf")->setDate(QDate(2011, 3, 1));   // would list three more months

    click(form, "btnRefresh");   // "Discard your changes…?" is answered OK
    EXPECT_EQ(core::lastStatus(), "Refresh cancelled; nothing was changed.");
    EXPECT_EQ(child<QLabel>(form, "lblStatus")->text(), "Refresh cancelled; nothing was changed.");
    // tmpBilling still holds the three lines from the first refresh, so the cancelled refresh left
    // its table as it was.
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM tmpBilling").toInt(), 3);
    ASSERT_EQ(grid->rows(), 4);
    EXPECT_TRUE(grid->cellChecked(1, frmBillingNavigator::ColBill));
    EXPECT_EQ(grid->textMatrix(3, frmBillingNavigator::ColDescription), "Audit");

    messages.clear();
    click(form, "btnCreateInvoices");
    ASSERT_EQ(messages.shown().size(), 1);
    // The prompt also counts row 3, which was edited but not ticked, as a change that the refresh
    // after creation would drop.
    EXPECT_EQ(messages.last().text, "Create 1 invoice for 1 client, dated 12/2/2010, totalling $100.00? Your changes "
                                    "to 1 line that is not ticked will be lost when the list is refreshed afterwards.");
    EXPECT_EQ(core::lastStatus(), "Create Invoices cancelled; no invoice was created.");
    EXPECT_EQ(invoices(), 0);
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM InvoiceItems").toInt(), 0);
    EXPECT_TRUE(grid->cellChecked(1, frmBillingNavigator::ColBill));
    // Each cancelled operation reports progress once, under its own label.
    EXPECT_EQ(labels, QStringList({"Refreshing the billing list...", "Creating invoices..."}));
    ferrow::setProgressHandler(previous);
}

// Ticks and edited lines live only in the window: Refresh, Exit, the close box and quitting
// the program ask before dropping them, and nothing is asked when there are none.
TEST_F(BillingNavigator, RefreshAndClosingAskBeforeDroppingTicksAndEdits)
{
    // changed is the expected hasUnsavedChanges result. Select All followed by Select None counts
    // as no change.
    const struct {
        const char* what;
        std::function<void()> change;
        bool changed;
    } changes[] = {
        {"nothing", [] {}, false},
        {"Select All, then Select None", [this] { click(form, "btnSelectAll"); click(form, "btnSelectNone"); }, false},
        {"a tick", [this] { grid->setCellChecked(2, frmBillingNavigator::ColBill, true); }, true},
        {"a description", [this] { typeInto(2, frmBillingNavigator::ColDescription, "Audit"); }, true},
        {"a quantity", [this] { typeInto(2, frmBillingNavigator::ColQty, "3"); }, true},
    };
    enum Path { Refresh, Exit, CloseBox, Quit };
    for (Path path : {Refresh, Exit, CloseBox, Quit}) {
        for (const auto& change : changes) {
            for (int answer : {ferrow::vbOK, ferrow::vbCancel}) {
                SCOPED_TRACE(QStringLiteral("path %1, %2, answer %3").arg(path).arg(change.what).arg(answer).toStdString());
                {
                    // Each round starts from a newly loaded form. The previous form is closed
                    // while a core::ChangesAnswered is in scope, and its deferred deletes are
                    // flushed before open().
                    const core::ChangesAnswered answered;
                    forms::closeAll();
                }
                core_tests::flushDeletes();
                open();
                click(form, "btnRefresh");
                ASSERT_EQ(grid->rows(), 4);
                change.change();
                EXPECT_EQ(form->hasUnsavedChanges(), change.changed);
                messages.clear();
                messages.setDefaultAnswer(answer);

                // The QPointer becomes null once the form is deleted. After flushDeletes, that is
                // how the Exit and CloseBox rounds see that the window closed.
                QPointer<frmBillingNavigator> shown = form;
                bool mayQuit = false;
                switch (path) {
                case Refresh: click(form, "btnRefresh"); break;
                case Exit: click(form, "btnExit"); break;
                case CloseBox: forms::frameOf(form)->close(); break;
                case Quit: mayQuit = core::mayCloseAllWindows(); break;
                }
                core_tests::flushDeletes();
                const bool goesOn = !change.changed || answer == ferrow::vbOK;
                if (change.changed) {
                    ASSERT_EQ(messages.shown().size(), 1);
                    EXPECT_EQ(messages.last().text, "Discard your changes to the billing list?");
                    EXPECT_EQ(messages.last().buttons, ferrow::vbOKCancel);
                } else {
                    EXPECT_TRUE(messages.empty()) << messages.texts().join("; ").toStdString();
                }
                switch (path) {
                case Refresh:
                    ASSERT_TRUE(shown);
                    EXPECT_EQ(shown->hasUnsavedChanges(), !goesOn);
                    // The typed 3 stays in the grid only when the change was a quantity and the
                    // refresh was refused.
                    EXPECT_EQ(grid->textMatrix(2, frmBillingNavigator::ColQty) == "3", change.what == QString("a quantity") && !goesOn);
                    break;
                case Exit:
                case CloseBox: EXPECT_EQ(shown.isNull(), goesOn); break;
                case Quit: EXPECT_EQ(mayQuit, goesOn); break;
                }
                // The default answer is reset to OK before the next round's closeAll and refresh.
                messages.setDefaultAnswer(ferrow::vbOK);
            }
        }
    }
}

TEST_F(BillingNavigator, DoubleClickAsksTheWorkspacesPermission)
{
    // Refresh fills the grid before row 1 is selected for the double-click.
    click(form, "btnRefresh");
    grid->setRow(1);
    QMetaObject::invokeMethod(grid, [this] { emit grid->DblClick(); });
    QApplication::processEvents();
    ASSERT_EQ(messages.shown().size(), 1);
    // The user logged in with the "User" role gets exactly one message, titled "Invalid
    // Permission".
    EXPECT_EQ(messages.last().title, "Invalid Permission");
}

} // namespace
