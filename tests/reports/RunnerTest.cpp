// How a report run ends: in the one preview window or on the default printer, with the
// header texts filled, and a failure told plainly with nothing half-made left behind.
#include "reports/ReportsTest.h"
#include "support/db/SettingsFolders.h"

#include "data/Billing.h"
#include "data/Reports.h"
#include "controls/PrintJob.h"
#include "controls/ProgressDialog.h"
#include "core/MDI.h"
#include "core/UnsavedChanges.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageRanges>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <poppler-qt6.h>
#include <QSpinBox>

namespace reports_test {

namespace {

bool containsLine(const QStringList& lines, const QString& text)
{
    for (const QString& l : lines)
        if (l.contains(text))
            return true;
    return false;
}

class SaveAs : public ferrow::FileDialogs {
public:
    explicit SaveAs(QString path) : path_(std::move(path)) {}
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return path_; }

private:
    QString path_;
};

} // namespace

TEST_F(ReportsTest, TheCityLineAndThePrintedLineAreTheCompanysAndTheUsers)
{
    EXPECT_EQ(modReports::CompanyCityLine(), "Norfolk, VA  23510");
    modMain::CompanyState.clear();
    EXPECT_EQ(modReports::CompanyCityLine(), "Norfolk,   23510");
    clock->setNow(QDateTime(QDate(2010, 12, 2), QTime(15, 4, 5)));
    EXPECT_EQ(modReports::PrintedByLine(), "tester - 12/2/2010 3:04:05 PM");
}

// Preview shows the report in the Viewer; otherwise one copy goes to the default printer
// without a dialog and no window opens.
TEST_F(ReportsTest, ThePreviewFlagChoosesBetweenTheViewerAndThePrinter)
{
    const Firm f = seedFirm();
    modReports::PrintContractVehicleReport(f.contract, false);
    EXPECT_EQ(printer->selected, 1);
    EXPECT_EQ(printer->dialogs, 0);
    EXPECT_EQ(printer->askedFor, QString());
    EXPECT_EQ(printer->copies, 1);
    EXPECT_EQ(forms::find<Viewer>(), nullptr);
    const QStringList printed = pdfLines(printedPdf());
    EXPECT_TRUE(containsLine(printed, "Contract Vehicles"));
    EXPECT_TRUE(containsLine(printed, "1XKYD49X1CJ987654"));

    modReports::PrintContractVehicleReport(f.contract, true);
    EXPECT_EQ(printer->selected, 1);
    ASSERT_NE(previewed(), nullptr);
    EXPECT_EQ(previewed()->layoutName(), "crptContractVehicleReport");

    // Without any printer the user is told, and nothing else happens.
    printer->available = false;
    modReports::PrintContractDriverReport(f.contract, false);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "No printer is set up on this computer, so the contract drivers report was not printed.");
    EXPECT_EQ(previewed()->layoutName(), "crptContractVehicleReport");
    EXPECT_TRUE(messages.shown().size() == 1 && !QApplication::overrideCursor());
}

TEST_F(ReportsTest, ASecondPreviewReplacesTheFirstInTheSameViewer)
{
    const Firm f = seedFirm();
    modReports::PrintContractVehicleReport(f.contract, true);
    Viewer* first = forms::find<Viewer>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Report Viewer");
    modReports::PrintInvoiceReport(f.invoice, true);
    EXPECT_EQ(forms::find<Viewer>(), first);
    EXPECT_EQ(first->report()->layoutName(), "crptInvoiceReport");
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return qobject_cast<Viewer*>(w) && w->isVisible(); }),
              1);
    EXPECT_TRUE(containsLine(reportLines(*first->report()), "Blue Ridge Freight Accounts"));
}

// Inside the main window a new report goes into the open Viewer where it is, minimised or
// behind another window, without bringing it forward.
TEST_F(ReportsTest, ANewReportIsNotBroughtForward)
{
    const Firm f = seedFirm();
    MDI mdi;
    mdi.show();
    modReports::PrintContractVehicleReport(f.contract, true);
    Viewer* viewer = forms::find<Viewer>();
    ASSERT_NE(viewer, nullptr);
    QMdiSubWindow* frame = forms::frameOf(viewer);
    ASSERT_NE(frame, nullptr);
    QMdiSubWindow* other = mdi.mdiArea()->addSubWindow(new QWidget);
    other->show();
    frame->showMinimized();
    mdi.mdiArea()->setActiveSubWindow(other);
    ASSERT_EQ(mdi.mdiArea()->activeSubWindow(), other);

    modReports::PrintInvoiceReport(f.invoice, true);
    EXPECT_EQ(forms::find<Viewer>(), viewer);
    EXPECT_EQ(viewer->report()->layoutName(), "crptInvoiceReport");
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_EQ(mdi.mdiArea()->activeSubWindow(), other);
    forms::closeAll();
    core_tests::flushDeletes();
}

// A run that fails says what failed in a sentence without SQL, gives the pointer back and
// leaves the preview as it was.
TEST_F(ReportsTest, AFailingRunSaysWhatFailedAndLeavesThePreviewAsItWas)
{
    const Firm f = seedFirm();
    modReports::PrintCalendarReport(db::Sql("SELECT * FROM NoSuchTable WHERE ID = ?", {1}), "12/1/2010 - 12/14/2010");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "The calendar report could not be made because the database did not answer its "
                                    "query. Try again; if it keeps failing, tell your administrator.");
    EXPECT_EQ(forms::find<Viewer>(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    modReports::PrintContractVehicleReport(f.contract, true);
    const ferrow::report::Document* shown = previewed();
    ASSERT_NE(shown, nullptr);
    messages.clear();
    // A caller's query that lacks a column the layout needs.
    modReports::PrintEmployeeTimeNavigatorReport(db::Sql("SELECT 'Time' AS TranType"), "11/1/2010", "11/30/2010", "",
                                                 "", "", true);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "The employee time list could not be made. The report's data has no column named TranID.");
    EXPECT_FALSE(messages.last().text.contains("SELECT"));
    EXPECT_EQ(previewed(), shown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReportsTest, TheContractDetailsReportProducesNothing)
{
    const Firm f = seedFirm();
    modReports::PrintContractDetailsReport(f.contract, true);
    modReports::PrintContractDetailsReport(f.contract, false);
    EXPECT_EQ(forms::find<Viewer>(), nullptr);
    EXPECT_EQ(printer->selected, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The billing report prints this user's lines only, and writes the field-definition file of
// its columns beside the program at every run; a folder it cannot write changes nothing else.
TEST_F(ReportsTest, TheBillingReportPrintsTheUsersLinesAndWritesItsFieldFile)
{
    // The program runs from its build folder, which keeps the field file (ttx/) beside it.
    testing_support::markBuildFolder(dir.path());
    const Firm f = seedFirm();
    auto line = [&](const QString& desc, double amount) {
        return data::billing::Line{"Contract", 1,  f.contract, "Blue Ridge Freight", desc, 1, amount, amount,
                                   "2010-12",  "", "Service"};
    };
    data::billing::writeReportRows(
        d(), modMain::UserID,
        {line("Monthly service - December 2010", 350), line("Driver File Review - Lee, Ann", 90)});
    data::billing::writeReportRows(d(), modMain::UserID + 1, {line("Another user's line", 999)});

    modReports::PrintBillingReport(QDate(2010, 12, 31), true);
    ASSERT_NE(previewed(), nullptr);
    const QStringList text = reportLines(*previewed());
    EXPECT_TRUE(containsLine(text, "Bill thru 12/31/2010"));
    EXPECT_TRUE(containsLine(text, "Monthly service - December 2010"));
    EXPECT_FALSE(containsLine(text, "Another user's line"));
    EXPECT_TRUE(containsLine(text, "Total to bill $440.00"));

    QFile ttx(dir.filePath("ttx/BillingReport.ttx"));
    ASSERT_TRUE(ttx.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(ttx.readAll()).trimmed().split('\n');
    EXPECT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "ID\tInteger\t4");
    ttx.close();

    // The folder is a file here: the report is still made.
    QFile::remove(ttx.fileName());
    QDir(dir.path()).rmdir("ttx");
    QFile blocker(dir.filePath("ttx"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    modReports::PrintBillingReport(QDate(2010, 12, 31), false);
    EXPECT_TRUE(messages.empty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(printer->selected, 1);
}

// The Viewer pages, zooms, prints through the print dialog and saves the report as PDF.
TEST_F(ReportsTest, TheViewerPagesZoomsPrintsAndSaves)
{
    const Firm f = seedFirm();
    addDrivers(d(), f.contract, 100);
    modReports::PrintContractDriverReport(f.contract, true);
    Viewer* v = forms::find<Viewer>();
    ASSERT_NE(v, nullptr);
    const int pages = v->pageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(v->currentPage(), 1);
    EXPECT_EQ(v->findChild<QLabel*>("lblPageCount")->text(), QStringLiteral("of %1").arg(pages));
    testing_support::click(v, "btnNext");
    EXPECT_EQ(v->currentPage(), 2);
    testing_support::click(v, "btnLast");
    EXPECT_EQ(v->currentPage(), pages);
    EXPECT_EQ(v->findChild<QSpinBox*>("txtPage")->value(), pages);
    testing_support::click(v, "btnFirst");
    EXPECT_EQ(v->currentPage(), 1);

    testing_support::click(v, "btnZoomIn");
    EXPECT_GT(v->zoomFactor(), 1.0);
    v->resize(v->width() + 40, v->height() + 30);
    testing_support::settle();
    EXPECT_DOUBLE_EQ(v->zoomFactor(), 1.0);

    testing_support::click(v, "btnPrint");
    EXPECT_EQ(printer->dialogs, 1);
    const QStringList printed = pdfLines(printedPdf());
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(), [](const QString& l) { return l.startsWith("=== page"); }),
              pages);

    const QString saved = dir.filePath("saved");
    ferrow::setFileDialogs(std::make_unique<SaveAs>(saved));
    testing_support::click(v, "btnSavePdf");
    ferrow::setFileDialogs(nullptr);
    const QStringList text = pdfLines(saved + ".pdf");
    EXPECT_TRUE(containsLine(text, "Driver099, Pat"));
    EXPECT_TRUE(containsLine(text, QStringLiteral("Page %1 of %1").arg(pages)));
}

} // namespace reports_test

namespace reports_test {

// A report of many pages shows progress while it is made, printed and saved, and Cancel at any
// of them stops it and says so: the preview keeps the report it showed, nothing is printed and
// no PDF is written (a file of that name before stays as it was).
TEST_F(ReportsTest, ALongReportCanBeCancelledWhileMadePrintedOrSaved)
{
    const Firm f = seedFirm();
    addDrivers(d(), f.contract, 3000);
    modReports::PrintContractVehicleReport(f.contract, true);
    Viewer* v = forms::find<Viewer>();
    ASSERT_NE(v, nullptr);
    const ferrow::report::Document* shown = previewed();
    const QString saved = dir.filePath("saved.pdf");
    // Printing and saving from the preview are about the long report.
    auto showLongReport = [&] {
        modReports::PrintContractDriverReport(f.contract, true);
        shown = previewed();
    };
    ferrow::setFileDialogs(std::make_unique<SaveAs>(saved));

    // Cancel at the third step of the work a case is about.
    QString stopping;
    int steps = 0;
    ferrow::setProgressHandler([&](const QString& label, qint64, qint64) {
        return label != stopping || ++steps < 3;
    });
    const struct {
        const char* what;
        bool fromPreview;
        std::function<void()> run;
        QString label, status;
    } cases[] = {
        {"made", false, [&] { modReports::PrintContractDriverReport(f.contract, true); },
         "Making the contract drivers report...", "The contract drivers report was cancelled."},
        {"printed without preview", false, [&] { modReports::PrintContractDriverReport(f.contract, false); },
         "Printing the contract drivers report...",
         "Printing the contract drivers report was cancelled. Nothing was printed."},
        {"printed from the preview", true, [&] { testing_support::click(v, "btnPrint"); }, "Printing the report...",
         "Printing the report was cancelled. Nothing was printed."},
        {"saved as PDF", true, [&] { testing_support::click(v, "btnSavePdf"); }, "Saving the report as PDF...",
         "Saving the report as " + saved + " was cancelled; no file was written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(printedPdf());
        {
            QFile old(saved);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older file");
        }
        if (c.fromPreview && v->pageCount() == 1) {
            stopping.clear();
            showLongReport();
        }
        messages.clear();
        core::showStatus(QString());
        stopping = c.label;
        steps = 0;
        c.run();
        EXPECT_EQ(steps, 3) << "a making run reports every few hundred rows; printing and saving every page";
        EXPECT_EQ(core::lastStatus(), c.status);
        EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
        EXPECT_EQ(previewed(), shown);
        EXPECT_FALSE(QFile::exists(printedPdf()));
        EXPECT_TRUE(printer->jobs.isEmpty()) << "the pages painted before Cancel never reach the print system";
        QFile old(saved);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "an older file");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.pdf"});
    }
    // Let through, the long report is saved whole.
    stopping.clear();
    const int pages = v->pageCount();
    EXPECT_GT(pages, 50);
    testing_support::click(v, "btnSavePdf");
    const QStringList text = pdfLines(saved);
    EXPECT_TRUE(containsLine(text, QStringLiteral("Page %1 of %1").arg(pages)));
    ferrow::setProgressHandler(nullptr);
    ferrow::setFileDialogs(nullptr);
}

} // namespace reports_test

namespace reports_test {

// The print dialog is told how many pages the report has and keeps the report's own paper; a
// range prints those pages alone, on Letter portrait as previewed, whatever paper or
// orientation the dialog came back with.
TEST_F(ReportsTest, TheDialogsRangePrintsThosePagesOnTheReportsPaper)
{
    const Firm f = seedFirm();
    addDrivers(d(), f.contract, 100);
    modReports::PrintContractDriverReport(f.contract, true);
    Viewer* v = forms::find<Viewer>();
    ASSERT_NE(v, nullptr);
    const int pages = v->pageCount();
    ASSERT_GE(pages, 4);
    printer->choose = [](QPrinter& p) {
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(2, 3);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Landscape);
    };
    testing_support::click(v, "btnPrint");
    EXPECT_EQ(printer->offer.pageCount, pages);
    EXPECT_TRUE(printer->offer.paperFixed);
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_EQ(printer->jobs[0].page.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printer->jobs[0].page.orientation(), QPageLayout::Portrait);
    const QStringList printed = pdfLines(printedPdf());
    EXPECT_EQ(printed.count("=== page 1") + printed.count("=== page 2") + printed.count("=== page 3"), 2);
    EXPECT_TRUE(containsLine(printed, QStringLiteral("Page 2 of %1").arg(pages)));
    EXPECT_TRUE(containsLine(printed, QStringLiteral("Page 3 of %1").arg(pages)));
    EXPECT_FALSE(containsLine(printed, QStringLiteral("Page 1 of %1").arg(pages)));
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(printedPdf());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->page(0)->pageSizeF(), QSizeF(612, 792));
    EXPECT_TRUE(messages.empty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(core::lastStatus().startsWith("The report was sent to the printer")) << core::lastStatus().toStdString();
}

// What kept a report from the printer is told in a sentence naming the report and what failed:
// the print system's refusal, no printer, no default printer, no room for the pages. Nothing
// is said to be printed, and a status line left from an earlier print is gone.
TEST_F(ReportsTest, AReportThatWasNotPrintedIsToldWhy)
{
    const Firm f = seedFirm();
    modReports::PrintContractDriverReport(f.contract, true);
    Viewer* v = forms::find<Viewer>();
    ASSERT_NE(v, nullptr);
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString full = "the disk that holds " + runtime.path() + " is full";
    auto direct = [&] { modReports::PrintContractDriverReport(f.contract, false); };
    auto fromPreview = [&] { testing_support::click(v, "btnPrint"); };
    enum Trouble { Refused, NoPrinter, NoDefault, DiskFull, Cancelled };
    const struct {
        const char* what;
        Trouble trouble;
        std::function<void()> print;
        QString message; // empty: none
        int jobs;
    } cases[] = {
        {"refused, without preview", Refused, direct,
         "The contract drivers report was not printed because the printer Office is not accepting jobs.", 1},
        {"refused, from the preview", Refused, fromPreview,
         "The report was not printed because the printer Office is not accepting jobs.", 1},
        {"no printer, from the preview", NoPrinter, fromPreview,
         "No printer is set up on this computer, so the report was not printed.", 0},
        {"no printer, without preview", NoPrinter, direct,
         "No printer is set up on this computer, so the contract drivers report was not printed.", 0},
        {"no default printer, without preview", NoDefault, direct,
         "No default printer is chosen on this computer, so the contract drivers report was not printed. Choose "
         "one in the system's printer settings, or with the command lpoptions -d followed by the printer's name.",
         0},
        {"no room for the pages, without preview", DiskFull, direct,
         "The contract drivers report was not printed because " + full + ".", 0},
        {"no room for the pages, from the preview", DiskFull, fromPreview,
         "The report was not printed because " + full + ".", 0},
        {"the print dialog cancelled", Cancelled, fromPreview, QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        printer->available = c.trouble != NoPrinter;
        printer->hasDefault = c.trouble != NoDefault;
        printer->cancels = c.trouble == Cancelled;
        printer->refusal = c.trouble == Refused ? "the printer Office is not accepting jobs" : "";
        printer->dialogs = 0;
        printer->jobs.clear();
        messages.clear();
        core::showStatus("The contract notes report was sent to the printer Office.");
        if (c.trouble == DiskFull)
            fillDisk(runtime.path());
        c.print();
        freeDisk();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join('\n').toStdString();
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, c.message);
        }
        EXPECT_EQ(core::lastStatus(), QString());
        EXPECT_FALSE(QFile::exists(printedPdf()));
        EXPECT_EQ(printer->jobs.size(), c.jobs);
        EXPECT_EQ(QDir(runtime.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no pages left behind";
        if (c.trouble == NoPrinter)
            EXPECT_EQ(printer->dialogs, 0) << "no dialog that could only offer a file";
    }
    if (savedRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// The pages printed are those of the print dialog's range, then of its odd or even pages (by
// their number), then in its order: printed in reverse, the odd pages of 2-5 are 5 and 3, as
// a second pass of manual two-sided printing needs them. The print system is not asked to
// choose again among the pages it is sent.
TEST_F(ReportsTest, ThePagesPrintedAreTheRangeThenThePageSetThenTheOrder)
{
    const Firm f = seedFirm();
    addDrivers(d(), f.contract, 250);
    modReports::PrintContractDriverReport(f.contract, true);
    Viewer* v = forms::find<Viewer>();
    ASSERT_NE(v, nullptr);
    const int pages = v->pageCount();
    ASSERT_GE(pages, 7);
    QList<int> everyEven;
    for (int p = 2; p <= pages; p += 2)
        everyEven << p;
    using ferrow::PageSet;
    const bool reverse = true, forward = false;
    const struct {
        QString range; // empty: every page
        PageSet set;
        bool reverse;
        QList<int> printed;
    } cases[] = {
        {"2-5", PageSet::All, forward, {2, 3, 4, 5}},  {"2-5", PageSet::All, reverse, {5, 4, 3, 2}},
        {"2-5", PageSet::Odd, forward, {3, 5}},        {"2-5", PageSet::Odd, reverse, {5, 3}},
        {"2-5", PageSet::Even, forward, {2, 4}},       {"2-5", PageSet::Even, reverse, {4, 2}},
        {"3-6", PageSet::Odd, reverse, {5, 3}},        {"1,3,5-6", PageSet::Even, forward, {6}},
        {"1,3,5-6", PageSet::All, reverse, {6, 5, 3, 1}}, {"", PageSet::Even, forward, everyEven},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.range).arg(int(c.set)).arg(c.reverse).toStdString());
        printer->jobs.clear();
        printer->choose = [&](QPrinter& p) {
            if (!c.range.isEmpty()) {
                p.setPrintRange(QPrinter::PageRange);
                p.setPageRanges(QPageRanges::fromString(c.range));
            }
            ferrow::setPageSet(p, c.set);
            p.setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        };
        testing_support::click(v, "btnPrint");
        ASSERT_EQ(printer->jobs.size(), 1);
        EXPECT_FALSE(printer->jobs[0].options.contains("page-set")) << printer->jobs[0].options.join(' ').toStdString();
        QList<int> printed;
        static const QRegularExpression number("Page (\\d+) of");
        for (const QString& line : pdfLines(printedPdf()))
            if (const QRegularExpressionMatch m = number.match(line); m.hasMatch())
                printed << m.captured(1).toInt();
        EXPECT_EQ(printed, c.printed);
    }

    // A choice that leaves no page prints nothing, and says so.
    printer->jobs.clear();
    printer->choose = [](QPrinter& p) {
        p.setPrintRange(QPrinter::PageRange);
        p.setFromTo(2, 2);
        ferrow::setPageSet(p, PageSet::Odd);
    };
    testing_support::click(v, "btnPrint");
    EXPECT_TRUE(printer->jobs.isEmpty());
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "The report was not printed because none of its pages is among those chosen in the print dialog.");
}

} // namespace reports_test
