// How fast a long report previews on a large firm: the drivers report of the contract with
// 20,000 drivers (about 2,500 pages) up to the paint that shows its first page in the Report
// Viewer, at most 1.5 s, with the most memory the process held meanwhile (at most
// kProcessMb) and how much of it the preview added; then its last page shown and the whole
// report saved as PDF. Beside the first page, the statements the preview ran run natively.
//
//   bench_reports                       a generated SQLite database in a temporary folder
//   bench_reports --db "Driver=...;..." that database (generated when it holds no contracts)
//   bench_reports --small, --only TEXT, --runs N, --scale N   as bench_workspace
#include "Harness.h"

#include "controls/ProgressDialog.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "reports/Viewer.h"
#include "reports/modReports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

namespace {

// An absolute bound: laying out some 2,600 pages has nothing native to compare with (the report's
// statements are run natively beside it, but they are a third of the time). 1.5 s is more than
// twice the slowest first page measured (612 ms).
constexpr double kFirstPageMs = 1500;
// What the machine must give the program to show the report: the whole process, the windows,
// the database's caches and the report's pages together (155 to 195 MB measured).
constexpr double kProcessMb = 224;

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!setup.start(app.arguments(), "bench_reports"))
        return setup.exitCode();
    db::Database& database = setup.database;
    modMain::SetUser(setup.firm.adminID, "admin", "Admin");
    modMain::CompanyName = "Bench Safety Services";
    const qint64 big = setup.firm.bigContractID;

    bench::Session s(setup, "Report preview");
    auto preview = [&] {
        modReports::PrintContractDriverReport(big, true);
        bench::show(forms::find<Viewer>());
    };
    const QString first =
        QStringLiteral("the drivers report of %L1 drivers, its first page shown")
            .arg(database.scalar("SELECT COUNT(*) FROM Driver WHERE ContractID = ?", {big}).toLongLong());
    if (s.wanted(first)) {
        bench::closeWindows();
        const bench::Statements statements = bench::record(database, preview);
        bench::closeWindows();
        const bench::Timing t = bench::timeBoth(preview, [&] { setup.native->replay(statements); }, bench::closeWindows,
                                                std::min(s.options().runs, 5), 0);
        bench::closeWindows();
        const bench::Peak peak = bench::measurePeak(preview);
        const int pages = forms::find<Viewer>()->pageCount();
        s.add(bench::Result{first, pages, t.program, t.native, bench::Bound::AtMost, kFirstPageMs});
        s.add(bench::Result{"memory of the process while showing it", pages, peak.processMb, 0, bench::Bound::AtMost,
                            kProcessMb, "MB"});
        s.add(bench::Result{"of which the preview added", pages, peak.mb, 0, bench::Bound::None, 0, "MB"});
    }
    if (!forms::find<Viewer>())
        preview();
    Viewer* viewer = forms::find<Viewer>();
    auto* firstButton = viewer->findChild<QToolButton*>("btnFirst");
    auto* lastButton = viewer->findChild<QToolButton*>("btnLast");
    const QString last = "its last page shown";
    if (s.wanted(last)) {
        QList<double> ms;
        for (int i = 0; i < 5; ++i) {
            firstButton->click();
            bench::paint();
            QElapsedTimer t;
            t.start();
            lastButton->click();
            bench::paint();
            ms << t.nsecsElapsed() / 1e6;
        }
        std::sort(ms.begin(), ms.end());
        s.add(bench::Result{last, viewer->pageCount(), ms[2], 0, bench::Bound::None});
    }
    const QString saved = "the whole report saved as PDF";
    if (s.wanted(saved)) {
        const QString path = setup.folder.filePath("drivers.pdf");
        // With the progress the Viewer's Save shows, so its cost is in the figure.
        const bench::Peak p = bench::measurePeak([&] {
            ferrow::ProgressDialog progress(QStringLiteral("Saving the report as PDF..."), viewer->pageCount());
            viewer->report()->savePdf(path, progress.callback());
        });
        s.add(bench::Result{saved, viewer->pageCount(), p.ms, 0, bench::Bound::None});
        s.add(bench::Result{"memory of the process while saving it", viewer->pageCount(), p.processMb, 0,
                            bench::Bound::None, 0, "MB"});
        s.add(bench::Result{"of which saving added", viewer->pageCount(), p.mb, 0, bench::Bound::None, 0, "MB"});
        QFile::remove(path);
    }
    bench::closeWindows();
    modMain::SetUser(0, "", "");
    return s.print();
}
