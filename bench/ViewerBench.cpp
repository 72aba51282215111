// How the document viewer answers while it shows a scanned Letter page, as a scanner makes
// one: a PDF file holding the page as one image, at 1 bit a pixel or in colour (a JPEG).
// Timed, for scans at 600 and 1200 dots an inch beside the same page scanned at 300:
// - a PgDown step scrolling the page zoomed to eight times, up to the paint that shows it and
//   until nothing more is rendered for it;
// - a zoom step, from the viewer's width up to eight times: answered (up to the paint that
//   shows the page at the scale it had) and filled in (the page rendered at the new zoom);
// - the page first shown at the viewer's width, filled in;
// and the most memory the process held while it showed the 1200-dpi page and did all that.
//
//   bench_viewer [--runs N]      each step the median of at least N runs (default 15)
//
// Bounds: a PgDown step, and a zoom step's answer, at most twice the same at 300 dpi plus two
// frames (33 ms); the process at most 1 GB. What filling in takes is reported only: it is
// poppler's render, made on the viewer's drawing thread while the window answers.
#include "Harness.h"

#include "support/Scans.h"
#include "viewer/DocumentViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

using testing_support::ScanFile;

namespace {

constexpr double kProcessMb = 1024;

// Runs events until the page in view is drawn in full.
void settle(const ferrow::DocumentViewer& viewer)
{
    QCoreApplication::processEvents();
    while (viewer.isRendering()) {
        QThread::usleep(200);
        QCoreApplication::processEvents();
    }
}

double median(QList<double> ms)
{
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

QScrollArea* scrollOf(ferrow::DocumentViewer& viewer) { return viewer.findChild<QScrollArea*>(); }

// One PgDown step on the page, up to its paint and until nothing more is rendered for it;
// from the top again (untimed) once the page's end is reached.
bench::Turn pageDown(ferrow::DocumentViewer& viewer)
{
    QScrollArea* scroll = scrollOf(viewer);
    return {[&viewer, scroll] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QCoreApplication::sendEvent(scroll, &key);
                bench::paint();
                settle(viewer);
            },
            [&viewer, scroll] {
                QScrollBar* bar = scroll->verticalScrollBar();
                if (bar->value() >= bar->maximum()) {
                    bar->setValue(0);
                    bench::paint();
                    settle(viewer);
                }
            }};
}

struct ZoomSteps {
    double answered = 0; // ms, the median step
    double filled = 0;
};

// Zoom steps from the viewer's width up to eight times, twice over.
ZoomSteps zoomSteps(ferrow::DocumentViewer& viewer)
{
    QList<double> answered, filled;
    for (int pass = 0; pass < 2; ++pass) {
        viewer.setZoom(0);
        bench::paint();
        settle(viewer);
        while (viewer.zoom() <= 0 || viewer.zoom() < 8) {
            QElapsedTimer t;
            t.start();
            viewer.zoomIn();
            bench::paint();
            answered << t.nsecsElapsed() / 1e6;
            settle(viewer);
            bench::paint();
            filled << t.nsecsElapsed() / 1e6;
        }
    }
    return {median(answered), median(filled)};
}

double firstShown(ferrow::DocumentViewer& viewer, const QString& path)
{
    viewer.clear();
    viewer.setZoom(0);
    bench::paint();
    QElapsedTimer t;
    t.start();
    viewer.showPdf(path);
    bench::paint();
    settle(viewer);
    bench::paint();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    int runs = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size() && args[i + 1].toInt() >= 5) {
            runs = args[++i].toInt();
        } else {
            std::fprintf(stderr, "usage: bench_viewer [--runs N]   (N at least 5)\n");
            return 2;
        }
    }
    std::printf("Display: %s\n", qPrintable(bench::displayKind()));
    QTemporaryDir dir;
    auto scan = [&dir](ScanFile kind, int dpi) {
        const QString path = testing_support::writeScan(
            dir.filePath(QStringLiteral("%1-%2.pdf").arg(kind == ScanFile::Pdf ? "mono" : "colour").arg(dpi)), kind, dpi);
        if (path.isEmpty()) {
            std::fprintf(stderr, "Could not write a %d-dpi scan in %s\n", dpi, qPrintable(dir.path()));
            std::exit(1);
        }
        return path;
    };

    // The page at 300 dpi in one viewer, the finer scan in the other, side by side in one
    // window, each as large as the document manager's viewer on a full-screen window.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* coarse = new ferrow::DocumentViewer(&window);
    auto* fine = new ferrow::DocumentViewer(&window);
    layout->addWidget(coarse);
    layout->addWidget(fine);
    window.resize(1600, 760);
    bench::show(&window);

    bench::Report report(QStringLiteral("Document viewer: a scanned Letter page (PDF), zoomed to eight times"));
    const struct {
        ScanFile kind;
        int dpi;
        const char* what;
    } scans[] = {
        {ScanFile::Pdf, 600, "1-bit scan at 600 dpi"},
        {ScanFile::Pdf, 1200, "1-bit scan at 1200 dpi"},
        {ScanFile::ColourPdf, 600, "colour scan at 600 dpi"},
    };
    for (const auto& s : scans) {
        const QString what = QString::fromLatin1(s.what);
        const QString finePath = scan(s.kind, s.dpi), coarsePath = scan(s.kind, 300);
        const double firstFine = firstShown(*fine, finePath), firstCoarse = firstShown(*coarse, coarsePath);
        report.add(bench::Result{"first shown, filled in: " + what, 1, firstFine, firstCoarse, bench::Bound::None});

        const ZoomSteps zoomFine = zoomSteps(*fine), zoomCoarse = zoomSteps(*coarse);
        report.add(bench::Result{"a zoom step, answered: " + what, 1, zoomFine.answered, zoomCoarse.answered,
                                 bench::Bound::Small});
        report.add(bench::Result{"a zoom step, filled in: " + what, 1, zoomFine.filled, zoomCoarse.filled,
                                 bench::Bound::None});

        const QList<double> step = bench::timeInTurn({pageDown(*fine), pageDown(*coarse)}, runs);
        report.add(bench::Result{"a PgDown step at eight times: " + what, 1, step[0], step[1], bench::Bound::Small});
    }

    // The finest page alone, shown, zoomed step by step, scrolled to its end.
    coarse->clear();
    fine->clear();
    bench::paint();
    const QString finest = scan(ScanFile::Pdf, 1200);
    const bench::Peak peak = bench::measurePeak([&] {
        firstShown(*fine, finest);
        zoomSteps(*fine);
        QScrollBar* bar = scrollOf(*fine)->verticalScrollBar();
        const bench::Turn down = pageDown(*fine);
        while (bar->value() < bar->maximum())
            down.run();
    });
    report.add(bench::Result{"memory of the process while it showed the 1200-dpi scan", 1, peak.processMb, 0,
                             bench::Bound::AtMost, kProcessMb, "MB"});
    report.add(bench::Result{"of which showing it added", 1, peak.mb, 0, bench::Bound::None, 0, "MB"});
    return report.print();
}
