// The accounting sync window: its three lists, ticking, the runs behind its buttons, and taking
// invoices off the list to send; with the Web Connector, runs queued for the service, their rows
// waiting for QuickBooks and then showing their results, and a queued run cancelled.
#include "accounting/FaultyEndpoint.h"
#include "accounting/QBSyncFixture.h"
#include "qbwc/QbwcFixture.h"

#include "billing/frmQBSync.h"
#include "core/UnsavedChanges.h"
#include "core/modMain.h"
#include "controls/ProgressDialog.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridModel.h"
#include "support/Messages.h"
#include "support/Widgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

using ferrow::qb::kSuccessful;
using ferrow::FlexGrid;
using testing_support::child;
using testing_support::click;
using namespace qbsync_test;

namespace {

// Column positions shared by the send and update lists, which have 13 columns. Column 10 carries
// the header "QB Ref Number", and column 11 the outcome a run writes for each row. The deletion
// list is read by plain numbers instead: 1 is the invoice, 2 its reference and 3 the outcome.
enum { ColTransfer = 0, ColCustomer = 1, ColInvoice = 2, ColInvoiceDate = 3, ColTotal = 8, ColQBRef = 10, ColResult = 11 };

// Each test gets the fixture's database and company file, a logged-in user, and the fixture's
// transport `tap` for runs to send through. The window is built only when a test calls open(),
// after the test has put its rows in place.
class frmQBSyncTest : public QBSyncFixture {
protected:
    void SetUp() override
    {
        QBSyncFixture::SetUp();
        // The user name shows up in what Remove writes: a removed invoice's QBID starts with
        // "Removed - tester - ".
        modMain::SetUser(1, "tester", "Admin");
        // Runs send through this transport instead of looking for accounting.txt. Tests that need
        // the settings file set it back to null.
        billing::setAccountingTransport(tap);
    }
    void TearDown() override
    {
        // The window goes first, so it is already destroyed when its transport is cleared.
        form.reset();
        billing::setAccountingTransport(nullptr);
    }

    // Each call builds a new window and replaces any earlier one. The lists show the database as
    // it is at that moment; later changes appear only after a refresh, or after a run that reloads
    // a list.
    frmQBSync& open()
    {
        form = std::make_unique<frmQBSync>();
        return *form;
    }
    FlexGrid* grid(const char* name) { return child<FlexGrid>(form.get(), name); }
    // The data row of the list that shows the invoice (0 when none).
    int rowOf(FlexGrid* g, qint64 invoice, int col = ColInvoice)
    {
        // Row 0 holds the headers, so the scan starts at 1. The first row whose cell text matches
        // wins. Because the match is on text, editing that cell changes what this finds.
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, col) == QString::number(invoice))
                return r;
        return 0;
    }

    std::unique_ptr<frmQBSync> form;
    testing_support::MessageRecorder messages;
};

} // namespace

// The database holds an invoice for a client that does not exist (9999), an unsent invoice, a sent
// invoice marked for update and one queued deletion. With headers, the three lists come to 3, 2
// and 2 rows.
TEST_F(frmQBSyncTest, ListsTheirInvoicesAndOnlyTheTickIsEditable)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 orphan = addInvoice(9999, 10, {{"Contract", "March", 1, 10}});
    const qint64 unsent = addInvoice(harbor, 1234.5, {{"Contract", "March", 1, 1234.5}});
    // Having a QBID keeps this invoice off the send list; NeedsUpdated = 'Y' puts it on the update
    // list.
    const qint64 marked = addInvoice(harbor, 20, {{"Contract", "March", 1, 20}}, QDate(2024, 3, 28), QString("5A-1"));
    d().exec("UPDATE Invoice SET NeedsUpdated = 'Y' WHERE ID = ?", {marked});
    data::queueDeletion(77, "6B-1");

    open();
    EXPECT_EQ(form->windowTitle(), "Quickbooks Sync");
    auto* tabs = child<QTabWidget>(form.get(), "SSTab1");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), "Send New Invoices");
    EXPECT_EQ(tabs->tabText(2), "Delete Old Invoices");

    FlexGrid* fresh = grid("vsfgNew");
    ASSERT_EQ(fresh->rows(), 3);
    ASSERT_EQ(fresh->cols(), 13);
    EXPECT_EQ(fresh->textMatrix(0, 10), "QB Ref Number");
    EXPECT_EQ(fresh->textMatrix(1, ColInvoice), QString::number(orphan)) << "a missing client sorts first";
    EXPECT_EQ(fresh->textMatrix(1, ColCustomer), "");
    EXPECT_EQ(fresh->textMatrix(2, ColTransfer), "False");
    // The row's date is the fixture's default, the same date a later test sees sent as 2024-03-28.
    EXPECT_EQ(fresh->textMatrix(2, ColInvoiceDate), "3/28/2024");
    // cellDisplayText gives the formatted cell, where textMatrix gives the stored text: 1234.5
    // shows as "$1,234.50".
    EXPECT_EQ(fresh->cellDisplayText(2, ColTotal), "$1,234.50");
    EXPECT_EQ(rowOf(fresh, unsent), 2);
    FlexGrid* update = grid("vsfgUpdate");
    ASSERT_EQ(update->rows(), 2);
    EXPECT_EQ(update->textMatrix(1, ColQBRef), "5A-1");
    FlexGrid* deletions = grid("vsfgDelete");
    ASSERT_EQ(deletions->rows(), 2);
    EXPECT_EQ(deletions->textMatrix(1, 1), "77");
    EXPECT_EQ(deletions->textMatrix(1, 2), "6B-1");

    for (FlexGrid* g : {fresh, update, deletions})
        for (int c = 0; c < g->cols(); ++c) {
            // Row 0 of each model is checked column by column. In all three lists only column 0,
            // the tick, may be edited or checked.
            const Qt::ItemFlags f = g->gridModel()->flags(g->gridModel()->index(0, c));
            const bool editable = f & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
            EXPECT_EQ(editable, c == ColTransfer) << g->objectName().toStdString() << " column " << c;
        }

    // Select all and Select none act only on the list of their own tab.
    click(form.get(), "btnNewSelectAll");
    EXPECT_TRUE(fresh->cellChecked(1, 0) && fresh->cellChecked(2, 0));
    EXPECT_FALSE(update->cellChecked(1, 0)) << "each tab ticks its own list";
    click(form.get(), "btnNewSelectNone");
    EXPECT_EQ(fresh->textMatrix(1, ColTransfer), "False");
    click(form.get(), "btnDeleteSelectAll");
    EXPECT_EQ(deletions->textMatrix(1, ColTransfer), "True");
}

// The run uses the tick from the list, but it reads customer, date, total and lines from the
// stored invoice, whatever the other cells have been changed to.
TEST_F(frmQBSyncTest, SendsWhatTheDatabaseHoldsWhateverTheCellsSay)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 50, {{"Contract", "March", 2, 25}});
    const qint64 sent = addInvoice(harbor, 20, {{"Contract", "March", 1, 20}}, QDate(2024, 3, 28), QString("5A-1"));
    open();
    FlexGrid* fresh = grid("vsfgNew");
    const int row = rowOf(fresh, inv);
    ASSERT_EQ(row, 1);
    // Cells changed behind the window's back: the run reads none of them.
    fresh->setTextMatrix(row, ColCustomer, "Nobody Trucking");
    fresh->setTextMatrix(row, ColInvoiceDate, "1/1/1999");
    fresh->setTextMatrix(row, ColTotal, "-99");
    // Ticking by text is enough for the run to take this row.
    fresh->setTextMatrix(row, ColTransfer, "True");
    // Marked for update meanwhile: the send reloads the update list.
    d().exec("UPDATE Invoice SET NeedsUpdated = 'Y' WHERE ID = ?", {sent});

    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(fresh->textMatrix(row, ColResult), kSuccessful);
    const QString id = fresh->textMatrix(row, ColQBRef);
    EXPECT_EQ(qbidOf(inv), id);
    const auto held = heldById("Invoice", id);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->customer, "Harbor Line Carriers");
    EXPECT_EQ(held->txnDate, "2024-03-28");
    // One line with quantity 2 at 25, as stored. The held invoice comes to 50, not the -99 typed
    // into the cell.
    EXPECT_EQ(held->lines, QStringList{"Contract|March|2|25.00"});
    // 2 rows: the header and the invoice marked meanwhile, which the send picked up by reloading
    // the update list.
    EXPECT_EQ(grid("vsfgUpdate")->rows(), 2);
    EXPECT_EQ(grid("vsfgNew")->rows(), 2) << "the send list keeps its rows until refreshed";
    // Only the refresh drops the sent invoice, leaving the header alone.
    click(form.get(), "btnRefreshNew");
    EXPECT_EQ(grid("vsfgNew")->rows(), 1);
}

// Remove asks first, and then marks only ticked invoices that are still unsent in the database. It
// reports how many it could not take off, and then reloads the send list.
TEST_F(frmQBSyncTest, RemoveFromSyncListMarksTickedUnsentInvoices)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 first = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    const qint64 second = addInvoice(harbor, 20, {{"Contract", "March", 1, 20}});
    const qint64 third = addInvoice(harbor, 30, {{"Contract", "March", 1, 30}});
    const qint64 untouched = addInvoice(harbor, 40, {{"Contract", "March", 1, 40}});
    open();
    FlexGrid* fresh = grid("vsfgNew");
    fresh->setTextMatrix(rowOf(fresh, first), ColTransfer, "True");
    click(form.get(), "btnSendNewInvoices");
    const QString sentId = qbidOf(first);
    ASSERT_FALSE(sentId.isEmpty());
    // Select all ticks first (already sent), second and third; untouched is then unticked by hand.
    click(form.get(), "btnNewSelectAll");
    fresh->setTextMatrix(rowOf(fresh, untouched), ColTransfer, "False");
    // Another copy sends the third invoice while this list still shows it.
    d().exec("UPDATE Invoice SET QBID = ? WHERE ID = ?", {QString("9Z-1"), third});

    messages.clear();
    // Answering No leaves everything as it was, which second's still empty QBID shows.
    messages.answer({ferrow::vbNo});
    click(form.get(), "btnRemove");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "Are you sure you want to mark the selected invoices to be removed from the Sync List?");
    EXPECT_EQ(messages.last().title, "Confirmation");
    EXPECT_EQ(messages.last().buttons, ferrow::vbYesNo);
    EXPECT_EQ(qbidOf(second), "");

    messages.answer({ferrow::vbYes});
    messages.clear();
    click(form.get(), "btnRemove");
    // The invoice sent meanwhile is not taken off, and the count says so.
    ASSERT_EQ(messages.shown().size(), 2);
    // The counts cover second (removed) and third (given a QBID by another copy). First, sent from
    // this window, is in neither count. Because one could not be removed, the message carries an
    // exclamation icon.
    EXPECT_EQ(messages.last().text, "1 invoice removed from the Sync List. 1 invoice could not be removed: it was "
                                    "sent or removed from another workstation since the list was loaded, or no "
                                    "longer exists.");
    EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
    // The status line keeps only the first sentence of the message.
    EXPECT_EQ(core::lastStatus(), "1 invoice removed from the Sync List.");
    EXPECT_EQ(qbidOf(first), sentId);
    // Removal writes a marker into QBID rather than deleting the invoice; the part after the user
    // name is not checked.
    EXPECT_TRUE(qbidOf(second).startsWith("Removed - tester - ")) << qbidOf(second).toStdString();
    EXPECT_EQ(qbidOf(third), "9Z-1");
    EXPECT_EQ(qbidOf(untouched), "");
    // The list is reloaded: only the unticked invoice is left to send.
    ASSERT_EQ(fresh->rows(), 2);
    EXPECT_EQ(fresh->textMatrix(1, ColInvoice), QString::number(untouched));
    EXPECT_EQ(fresh->textMatrix(1, ColTransfer), "False");

    // Every one taken off: nothing to add about the rest.
    click(form.get(), "btnNewSelectAll");
    // When every ticked invoice is taken off, the message is just the count, and its icon is
    // information instead of exclamation.
    messages.answer({ferrow::vbYes});
    messages.clear();
    click(form.get(), "btnRemove");
    EXPECT_EQ(messages.last().text, "1 invoice removed from the Sync List.");
    EXPECT_EQ(messages.last().icon, ferrow::vbInformation);
    EXPECT_EQ(fresh->rows(), 1);
}

// Each of the three runs has its own tab, list and button. One invoice is sent, changed and
// updated; the other is sent and then deleted through the deletion queue. Each run reports its own
// summary.
TEST_F(frmQBSyncTest, UpdatesAndRemovesDeletedInvoicesFromTheirTabs)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    // A negative total goes to QuickBooks as a credit memo, as the CreditMemo store checked below
    // shows.
    const qint64 doomed = addInvoice(harbor, -15, {{"Contract", "Refund", 1, -15}});
    open();
    click(form.get(), "btnNewSelectAll");
    click(form.get(), "btnSendNewInvoices");
    const QString invId = qbidOf(inv), memoId = qbidOf(doomed);
    ASSERT_FALSE(invId.isEmpty());
    ASSERT_FALSE(memoId.isEmpty());

    // The sent invoice gets new lines and a new date and is flagged, so the refresh puts it on the
    // update list.
    changeAndMark(inv, 12, {{"Contract", "March, corrected", 1, 12}}, QDate(2024, 3, 29));
    click(form.get(), "btnRefreshUpdate");
    FlexGrid* update = grid("vsfgUpdate");
    ASSERT_EQ(update->rows(), 2);
    click(form.get(), "btnUpdateSelectAll");
    click(form.get(), "btnUpdateExistingInvoices");
    EXPECT_EQ(update->textMatrix(1, ColResult), kSuccessful);
    EXPECT_EQ(heldById("Invoice", invId)->lines, QStringList{"Contract|March, corrected|1|12.00"});

    // Deleted in the workspace: its transaction waits in the queue.
    data::queueDeletion(doomed, memoId);
    d().exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {doomed});
    d().exec("DELETE FROM Invoice WHERE ID = ?", {doomed});
    click(form.get(), "btnRefreshDeleteGrid");
    FlexGrid* deletions = grid("vsfgDelete");
    ASSERT_EQ(deletions->rows(), 2);
    click(form.get(), "btnDeleteSelectAll");
    click(form.get(), "btnDeleteOldInvoices");
    // In the deletion list the outcome sits in column 3, not in ColResult.
    EXPECT_EQ(deletions->textMatrix(1, 3), kSuccessful);
    EXPECT_TRUE(held("CreditMemo").isEmpty());
    click(form.get(), "btnRefreshDeleteGrid");
    // After a refresh only the header is left: the finished deletion no longer shows in the list.
    EXPECT_EQ(deletions->rows(), 1);
    // Each run said what it did.
    EXPECT_EQ(messages.texts(), QStringList({"2 invoices sent to QuickBooks, 0 failed.",
                                             "1 invoice updated in QuickBooks, 0 failed.",
                                             "1 invoice deleted from QuickBooks, 0 failed."}));
}

// A row stays tied to its invoice record after sorting. With the list sorted by invoice number,
// descending, second sits in row 2, between the other two.
TEST_F(frmQBSyncTest, RowsKeepTheirInvoicesWhenTheListIsSorted)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 first = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    const qint64 second = addInvoice(harbor, 20, {{"Contract", "April", 1, 20}});
    const qint64 third = addInvoice(harbor, 30, {{"Contract", "May", 1, 30}});
    open();
    FlexGrid* fresh = grid("vsfgNew");
    fresh->sortByColumn(ColInvoice, Qt::DescendingOrder);
    const int row = rowOf(fresh, second);
    ASSERT_EQ(row, 2);
    fresh->setTextMatrix(row, ColTransfer, "True");
    // The cell's text is no way to the invoice: the row's record is.
    fresh->setTextMatrix(row, ColInvoice, QString::number(third));

    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(fresh->textMatrix(row, ColResult), kSuccessful);
    // The reference written back into the row is second's. First and third stay unsent, although
    // third's number is now in the ticked row's cell.
    EXPECT_EQ(fresh->textMatrix(row, ColQBRef), qbidOf(second));
    EXPECT_FALSE(qbidOf(second).isEmpty());
    EXPECT_EQ(qbidOf(first), "");
    EXPECT_EQ(qbidOf(third), "");
    // Rows 1 and 3 had no tick, so they get no outcome.
    EXPECT_EQ(fresh->textMatrix(1, ColResult), "");
    EXPECT_EQ(fresh->textMatrix(3, ColResult), "");
}

// With no transport given and no accounting.txt, the window explains where it looked, sends
// nothing and fills no row. Settings written while it stays open are read on the next press.
TEST_F(frmQBSyncTest, SaysWhatKeepsItFromSendingAndSendsNothing)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 25, {{"Contract", "March", 1, 10}, {"Fuel Surcharge", "March", 1, 15}});
    // The program's own folder, as a new installation has it: no accounting.txt.
    QTemporaryDir programFolder;
    // The guard puts the program folder back however the test leaves, early ASSERT returns
    // included. `was` is captured by value before the folder is changed.
    const auto restore = qScopeGuard([was = modMain::ExecutableFolder] { modMain::ExecutableFolder = was; });
    modMain::ExecutableFolder = programFolder.path();
    testing_support::markBuildFolder(programFolder.path());
    // With no transport set, the window has to find accounting.txt itself.
    billing::setAccountingTransport(nullptr);
    open();
    FlexGrid* fresh = grid("vsfgNew");
    click(form.get(), "btnNewSelectAll");

    click(form.get(), "btnSendNewInvoices");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Quickbooks Sync");
    // The message names all three folders it looked in: the program folder first, then the user
    // and machine settings folders.
    EXPECT_EQ(messages.last().text.toStdString(),
              QStringLiteral("The accounting package is not set up: Ferrow looked for accounting.txt in "
                             "\"%1/accounting.txt\", \"%2/accounting.txt\" and \"%3/accounting.txt\" and found "
                             "none, so nothing was sent to it. Write accounting.txt in one of those folders, naming "
                             "where the invoices go (a company file, a qbXML endpoint or the QuickBooks Web "
                             "Connector), as the section \"The accounting package (QB Sync)\" of the administrator's "
                             "guide shows (/usr/share/doc/ferrow/docs/ADMINISTRATION.md).")
                  .arg(programFolder.path(), settingsFolders.user(), settingsFolders.machine())
                  .toStdString());
    // A run that cannot start writes no outcome to any row.
    EXPECT_EQ(fresh->textMatrix(1, ColResult), "");

    // Set up while the window stays open: the next press reads it, and names the missing item.
    QFile settings(QDir(programFolder.path()).filePath("accounting.txt"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // A single CompanyFile line naming the fixture's company file is enough for the next press,
    // without reopening the window.
    settings.write(("CompanyFile=" + company->path() + "\n").toUtf8());
    settings.close();
    messages.clear();
    click(form.get(), "btnSendNewInvoices");
    ASSERT_EQ(messages.shown().size(), 1);
    // The invoice's second line uses an item the company file lacks. The run stops before anything
    // is added: no QBID, no outcome and no customer created.
    EXPECT_TRUE(messages.last().text.startsWith("QuickBooks has no item named \"Fuel Surcharge\""))
        << messages.last().text.toStdString();
    EXPECT_EQ(fresh->textMatrix(1, ColResult), "");
    EXPECT_EQ(qbidOf(inv), "");
    EXPECT_TRUE(customers().isEmpty());

    // Once the item exists, the same press sends it. heldFor shows one held transaction whose ID
    // equals the stored QBID.
    company->addItems({"Fuel Surcharge"});
    messages.clear();
    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(messages.texts(), QStringList{"1 invoice sent to QuickBooks, 0 failed."});
    EXPECT_EQ(fresh->textMatrix(1, ColResult), kSuccessful);
    EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)});
}

// A run whose add is still waiting for its answer can be cancelled with the Cancel button or by
// closing the window. Either way the row is marked cancelled, the window becomes usable again, and
// the message tells what the next Send will do.
TEST_F(frmQBSyncTest, ACancelEndsTheWaitAndSaysWhatTheNextSendDoes)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    const qint64 later = addInvoice(harbor, 20, {{"Contract", "April", 1, 20}});
    // The endpoint answers over HTTP for the fixture's company file. Trickle makes each answer
    // come slowly, so the cancel lands while the run waits.
    FaultyEndpoint endpoint(company);
    billing::setAccountingTransport(std::make_shared<ferrow::qb::HttpTransport>(endpoint.url()));
    open();
    FlexGrid* fresh = grid("vsfgNew");
    click(form.get(), "btnNewSelectAll");

    // While the answer trickles in, only Cancel answers; closing the window cancels too.
    // The first run is cancelled at the first invoice; the second finds it sent and is
    // cancelled at the second.
    struct Way {
        const char* what;
        std::function<void()> cancel;
        int row;
        QString before;
    };
    const Way ways[] = {
        {"Cancel", [&] { click(form.get(), "btnCancel"); }, 1, QString()},
        {"closing", [&] { EXPECT_FALSE(form->close()); }, 2, ferrow::qb::kAlreadyInQuickBooks},
    };
    // Each round records how many adds the endpoint has already seen, so the timer can tell when
    // this round's add has arrived.
    for (const Way& w : ways) {
        endpoint.fault = Fault::Trickle;
        messages.clear();
        bool waited = false;
        // Cancelled while the add's answer trickles in: once the add has reached the endpoint,
        // however long the machine took to get there.
        const int addsBefore = endpoint.adds;
        QTimer whileTrickling;
        // The timer fires every 5 ms even while click() below is still running the send. It waits
        // until the add count grows, checks that only Cancel is enabled, and then cancels the
        // chosen way.
        QObject::connect(&whileTrickling, &QTimer::timeout, form.get(), [&] {
            if (endpoint.adds == addsBefore)
                return;
            whileTrickling.stop();
            waited = true;
            EXPECT_TRUE(form->running()) << w.what;
            EXPECT_FALSE(child<QTabWidget>(form.get(), "SSTab1")->isEnabled()) << w.what;
            EXPECT_FALSE(child<QPushButton>(form.get(), "btnExit")->isEnabled()) << w.what;
            EXPECT_TRUE(child<QPushButton>(form.get(), "btnCancel")->isEnabled()) << w.what;
            w.cancel();
        });
        whileTrickling.start(5);
        click(form.get(), "btnSendNewInvoices");
        // The timer is also stopped if the run ended before any add arrived. waited then stays
        // false, and the check below reports it.
        whileTrickling.stop();
        EXPECT_TRUE(waited) << w.what;
        EXPECT_FALSE(form->running()) << w.what;
        EXPECT_TRUE(child<QTabWidget>(form.get(), "SSTab1")->isEnabled()) << w.what;
        // startsWith, because the cancelled outcome text may go on after the marker.
        EXPECT_TRUE(fresh->textMatrix(w.row, ColResult).startsWith(ferrow::qb::kCancelled)) << w.what;
        // The other row: in the first round row 2 was never reached and stays empty. In the
        // second, row 1 was looked up and found already in QuickBooks.
        EXPECT_EQ(fresh->textMatrix(w.row == 1 ? 2 : 1, ColResult), w.before) << w.what;
        ASSERT_EQ(messages.shown().size(), 1) << w.what;
        EXPECT_EQ(messages.last().title, "Quickbooks Sync");
        EXPECT_TRUE(messages.last().text.contains("The next Send will first look the invoice up in QuickBooks"))
            << messages.last().text.toStdString();
    }

    // The next Send finds what the cancelled one sent.
    messages.clear();
    // This send looks up row 2's invoice and finds the add that the cancelled run got through.
    // Each invoice ends with exactly one held transaction.
    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(fresh->textMatrix(2, ColResult), ferrow::qb::kAlreadyInQuickBooks);
    EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)});
    EXPECT_EQ(heldFor(later), QStringList{qbidOf(later)});
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "2 invoices sent to QuickBooks, 0 failed.");
}

// The progress handler sees one call per invoice before that invoice is sent, and can stop the
// run. Invoices already sent are kept; those not reached are left unsent, and the message says so.
TEST_F(frmQBSyncTest, TheProgressDialogCountsTheInvoicesAndItsCancelStopsTheRun)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const QList<qint64> ids = addInvoices(harbor, 3);
    open();
    FlexGrid* fresh = grid("vsfgNew");
    click(form.get(), "btnNewSelectAll");

    QStringList seen;
    // The handler answers go on while done < cancelAt. With cancelAt 1, the call for invoice 1
    // (done 0) goes on, and the call for invoice 2 (done 1) returns false and stops the run. That
    // leaves exactly two labels seen.
    int cancelAt = 1;
    // setProgressHandler returns the handler it replaced. The guard puts that handler back at the
    // end by moving it out, which is why its lambda is mutable.
    const auto restore = qScopeGuard([was = ferrow::setProgressHandler([&](const QString& label, qint64 done,
                                                                          qint64 total) {
                                          seen << QStringLiteral("%1 %2/%3").arg(label).arg(done).arg(total);
                                          return done < cancelAt;
                                      })]() mutable { ferrow::setProgressHandler(std::move(was)); });
    messages.clear();
    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(seen, QStringList({"Sending invoice 1 of 3 to QuickBooks... 0/3",
                                 "Sending invoice 2 of 3 to QuickBooks... 1/3"}));
    // The first invoice went and is kept; the two after it were not reached.
    EXPECT_EQ(fresh->textMatrix(1, ColResult), kSuccessful);
    EXPECT_EQ(heldFor(ids[0]), QStringList{qbidOf(ids[0])});
    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(fresh->textMatrix(r, ColResult), "") << r;
        EXPECT_EQ(qbidOf(ids[r - 1]), "") << r;
        EXPECT_TRUE(heldFor(ids[r - 1]).isEmpty()) << r;
    }
    ASSERT_EQ(messages.shown().size(), 1);
    // The message adds what was left: of 3 invoices, 1 was reached and 2 were not.
    EXPECT_EQ(messages.last().text, "1 invoice sent to QuickBooks, 0 failed. The run was cancelled after 1 of 3 "
                                    "invoices; the 2 it did not reach were left as they were.");
    EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
    // The status line has a shorter form of the cancel note.
    EXPECT_EQ(core::lastStatus(), "1 invoice sent to QuickBooks, 0 failed. Cancelled after 1 of 3.");

    // Without a cancel the run goes to its end and says so; nothing is sent twice.
    cancelAt = 100;
    messages.clear();
    click(form.get(), "btnSendNewInvoices");
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(heldFor(ids[r - 1]), QStringList{qbidOf(ids[r - 1])}) << r;
    ASSERT_EQ(messages.shown().size(), 1);
    // Only the two left unsent go out. The first already has its QBID and is not sent again, so
    // the summary says 2.
    EXPECT_EQ(messages.last().text, "2 invoices sent to QuickBooks, 0 failed.");
    EXPECT_EQ(messages.last().icon, ferrow::vbInformation);
}

namespace {

// The window with accounting.txt naming the Web Connector, and the Web Connector service in this
// process carrying out what the window queues, over HTTPS from the simulated Web Connector.
class frmQBSyncQueueTest : public frmQBSyncTest {
protected:
    using QuickBooks = std::function<std::shared_ptr<ferrow::qb::Transport>()>;

    // The transport is cleared so that the window reads accounting.txt, which names the Web
    // Connector. What the window queues is carried out by the in-process service, fed by a
    // RunQueueSource over the test database.
    void SetUp() override
    {
        frmQBSyncTest::SetUp();
        billing::setAccountingTransport(nullptr);
        modMain::ExecutableFolder = programFolder.path();
        testing_support::markBuildFolder(programFolder.path());
        QFile settings(QDir(programFolder.path()).filePath("accounting.txt"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("# QuickBooks Desktop, through the Web Connector service\nTransport=WebConnector\n");
        settings.close();
        // The source gets a factory for a second connection to the test database, rather than an
        // open connection.
        source = std::make_unique<ferrow::qbwc::RunQueueSource>(d(), [this] { return t.openSecond(); },
                                                                 ferrow::qbwc::accountingEngines());
        // A Web Connector that disappears with a request out is not waited for: the next
        // update here resumes the run at once.
        ferrow::qbwc::ServiceOptions options;
        options.requestOutMs = 0;
        service = std::make_unique<qbwc_test::Harness>(*source, ferrow::qbwc::HttpLimits{}, false, options);
    }
    // The base TearDown runs first, so the window is destroyed before the service and the source.
    // The program folder is restored last.
    void TearDown() override
    {
        frmQBSyncTest::TearDown();
        service.reset();
        source.reset();
        modMain::ExecutableFolder = wasFolder;
    }

    // QuickBooks with the test's company file open, made on the Web Connector's thread.
    QuickBooks running()
    {
        return [path = company->path()] { return std::make_shared<ferrow::qb::CompanyFile>(path); };
    }
    // One update of the Web Connector (quickBooks null: QuickBooks cannot be reached).
    ferrow::qbwc::ConnectorRun webConnector(const QuickBooks& quickBooks, int vanishAfterRequests = -1)
    {
        ferrow::qbwc::ConnectorOptions o;
        o.url = service->url();
        o.userName = qbwc_test::kUser;
        o.password = qbwc_test::kPassword;
        o.trusted = qbwc_test::throwawayCertificate().trusted;
        o.vanishAfterRequests = vanishAfterRequests;
        return ferrow::qbwc::whileServing([&] {
            o.company = quickBooks ? quickBooks() : nullptr;
            ferrow::qbwc::ConnectorRun r = ferrow::qbwc::runWebConnector(o);
            o.company.reset();
            return r;
        });
    }
    // The row is found afresh on each call, so it follows reloads. An invoice no longer listed
    // gives rowOf 0, and the text then comes from the header row.
    QString result(qint64 invoice) { return grid("vsfgNew")->textMatrix(rowOf(grid("vsfgNew"), invoice), ColResult); }
    QLabel* waitingLine() { return child<QLabel>(form.get(), "lblWaiting"); }
    // isHidden reads the button's own hidden flag, so the answer does not depend on the form being
    // on screen. The waiting line is checked with isVisibleTo(form) for the same reason.
    bool cancelShown() { return !child<QPushButton>(form.get(), "btnCancel")->isHidden(); }

    QTemporaryDir programFolder;
    // Read when the fixture object is built, before SetUp points ExecutableFolder at the temporary
    // folder.
    QString wasFolder = modMain::ExecutableFolder;
    std::unique_ptr<ferrow::qbwc::RunQueueSource> source;
    std::unique_ptr<qbwc_test::Harness> service;
};

// The outcome text of a queued row; the waiting line under the lists also starts with it.
const QString kWaiting = "Waiting for QuickBooks";

} // namespace

// Sending queues one run instead of sending from the window. The ticked rows show kWaiting, and
// the window stays usable. Results appear row by row as the Web Connector's update carries the run
// out. When the run ends, the window stops following it, reloads the update list and shows the
// usual summary.
TEST_F(frmQBSyncQueueTest, QueuedRowsWaitForQuickBooksAndShowTheirResultsAsTheyArrive)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 50, {{"Contract", "March", 2, 25}});
    const qint64 credit = addInvoice(harbor, -15, {{"Contract", "Refund", 1, -15}});
    const qint64 sent = addInvoice(harbor, 20, {{"Contract", "March", 1, 20}}, QDate(2024, 3, 28), QString("5A-1"));
    open();
    click(form.get(), "btnNewSelectAll");
    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(result(inv), kWaiting);
    EXPECT_EQ(result(credit), kWaiting);
    EXPECT_TRUE(waitingLine()->isVisibleTo(form.get()));
    EXPECT_TRUE(waitingLine()->text().startsWith(kWaiting)) << waitingLine()->text().toStdString();
    EXPECT_TRUE(cancelShown());
    EXPECT_TRUE(child<QTabWidget>(form.get(), "SSTab1")->isEnabled()) << "the window stays usable meanwhile";
    // Both ticked rows belong to one queued run.
    EXPECT_EQ(form->waitingRuns(), 1);
    EXPECT_TRUE(held("Invoice").isEmpty()) << "nothing is sent from the window";
    EXPECT_EQ(qbidOf(inv), "");
    // A second press queues nothing again.
    click(form.get(), "btnSendNewInvoices");
    // Pressing Send while a run waits adds no second run.
    EXPECT_EQ(form->waitingRuns(), 1);
    // Marked for update meanwhile: the send reloads the update list once it has ended.
    d().exec("UPDATE Invoice SET NeedsUpdated = 'Y' WHERE ID = ?", {sent});

    // The first row's result shows while QuickBooks still works on the second.
    std::atomic<bool> seenLive{false};
    QTimer look;
    look.setInterval(20);
    // The timer sets seenLive on the window's thread, and the relay reads it on the Web
    // Connector's thread; hence the atomic.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (result(inv) == kSuccessful && result(credit) == kWaiting)
            seenLive = true;
    });
    look.start();
    const ferrow::qbwc::ConnectorRun update = webConnector([&] {
        auto quickBooks = std::make_shared<qbwc_test::Relay>(running()());
        // Before the credit memo's add goes out, the relay holds QuickBooks back until the window
        // shows the invoice done and the credit memo still waiting. It holds for at most 500 × 20
        // ms = 10 s.
        quickBooks->before = [&](const QString& rq) {
            for (int i = 0; i < 500 && !seenLive && rq.contains("<CreditMemoAddRq"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        return quickBooks;
    });
    look.stop();
    EXPECT_EQ(update.error, "");
    EXPECT_TRUE(seenLive);

    // The rest arrives without anyone pressing anything, and then the window stops reading.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->waitingRuns() == 0; }, 5000));
    FlexGrid* fresh = grid("vsfgNew");
    // Each row now shows success, and its reference cell, stored QBID and single held transaction
    // all carry the same ID.
    for (qint64 id : {inv, credit}) {
        EXPECT_EQ(result(id), kSuccessful) << id;
        EXPECT_FALSE(qbidOf(id).isEmpty()) << id;
        EXPECT_EQ(fresh->textMatrix(rowOf(fresh, id), ColQBRef), qbidOf(id)) << id;
        EXPECT_EQ(heldFor(id), QStringList{qbidOf(id)}) << id;
    }
    EXPECT_FALSE(waitingLine()->isVisibleTo(form.get()));
    EXPECT_FALSE(cancelShown());
    // 2 rows: the header and the invoice marked while the run waited, picked up when the run
    // ended.
    EXPECT_EQ(grid("vsfgUpdate")->rows(), 2);
    // Once ended, the run says what it did, as a run made here does.
    EXPECT_EQ(messages.texts(), QStringList{"2 invoices sent to QuickBooks, 0 failed."});
    EXPECT_EQ(core::lastStatus(), "2 invoices sent to QuickBooks, 0 failed.");
}

// A run carried out by the service that stops on a missing item brings back the same message a run
// made here shows. It also clears the row's waiting text and ends the wait.
TEST_F(frmQBSyncQueueTest, ARunThatEndsWithAMessageShowsItAsARunMadeHereDoes)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 25, {{"Contract", "March", 1, 10}, {"Fuel Surcharge", "March", 1, 15}});
    open();
    click(form.get(), "btnNewSelectAll");
    click(form.get(), "btnSendNewInvoices");
    EXPECT_EQ(webConnector(running()).error, "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 5000));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Quickbooks Sync");
    EXPECT_TRUE(messages.last().text.startsWith("QuickBooks has no item named \"Fuel Surcharge\""))
        << messages.last().text.toStdString();
    EXPECT_EQ(result(inv), "");
    EXPECT_EQ(form->waitingRuns(), 0);
}

TEST_F(frmQBSyncQueueTest, ARunQuickBooksHasNotStartedOnCanBeCancelled)
{
    const qint64 harbor = addClient("Harbor Line Carriers");
    const qint64 inv = addInvoice(harbor, 10, {{"Contract", "March", 1, 10}});
    open();
    click(form.get(), "btnNewSelectAll");
    click(form.get(), "btnSendNewInvoices");

    // QuickBooks is not running: the run waits for the next update, and the window says why.
    EXPECT_TRUE(webConnector(nullptr).error.contains("could not be reached"));
    // With no QuickBooks, the update fails and the run stays queued; the waiting line then gives
    // that reason.
    EXPECT_TRUE(QTest::qWaitFor([&] { return waitingLine()->text().contains("QuickBooks could not be reached"); }, 5000))
        << waitingLine()->text().toStdString();
    EXPECT_EQ(result(inv), kWaiting);
    // Opened again, the window still shows the row waiting.
    form.reset();
    // The queued run does not belong to the window: a new window finds it and shows the row
    // waiting again.
    open();
    EXPECT_EQ(result(inv), kWaiting);
    EXPECT_EQ(form->waitingRuns(), 1);

    // Cancelling before QuickBooks has begun takes the run away without a message. The row clears,
    // and the next update reports authenticated as "none" and holds nothing.
    click(form.get(), "btnCancel");
    EXPECT_TRUE(messages.empty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(result(inv), "");
    EXPECT_EQ(form->waitingRuns(), 0);
    EXPECT_FALSE(cancelShown());
    EXPECT_FALSE(waitingLine()->isVisibleTo(form.get()));
    EXPECT_EQ(webConnector(running()).authenticated, "none");
    EXPECT_TRUE(held("Invoice").isEmpty());

    // Once QuickBooks has started on a run it goes on: Cancel says so, and the result comes.
    click(form.get(), "btnNewSelectAll");
    // With the send list not reloaded, the same row is ticked and queued again.
    click(form.get(), "btnSendNewInvoices");
    // The simulated Web Connector leaves after one request, so QuickBooks has started on the run
    // but not finished it. requestOutMs 0 in SetUp lets the next update resume the run at once.
    EXPECT_EQ(webConnector(running(), 1).requests, 1);
    // Once started, Cancel no longer takes the run away: a message says so, and the row keeps
    // waiting.
    click(form.get(), "btnCancel");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.last().text.startsWith("QuickBooks has already started on a run queued from this window"))
        << messages.last().text.toStdString();
    EXPECT_EQ(result(inv), kWaiting);
    EXPECT_EQ(webConnector(running()).error, "");
    // The resumed run finishes, and the row picks up its result without another press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result(inv) == kSuccessful; }, 5000));
    EXPECT_EQ(heldFor(inv), QStringList{qbidOf(inv)});
}
