#include "controls/PrintJob.h"

#include "controls/RuntimeDir.h"

#include <QDir>
#include <QPageRanges>
#include <QPrintEngine>

#include <algorithm>

namespace ferrow {

namespace {

// The print dialog keeps its job options for the print system (page set, banner pages, job
// hold, ...) in this property of the printer, as name, value, name, ...
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString spoolTemplate()
{
    QString folder = ensureRuntimeDir();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/ferrow-print-XXXXXX.pdf");
}

} // namespace

PrintJob::PrintJob(const QPrinter& target)
    : target_(target), spool_(spoolTemplate()), pages_(QPrinter::HighResolution)
{
    // Created readable by the user alone, and removed with the job whatever became of it.
    ready_ = spool_.open();
    spool_.close();
    pages_.setOutputFormat(QPrinter::PdfFormat);
    pages_.setOutputFileName(spool_.fileName());
    pages_.setCreator(QStringLiteral("Ferrow"));
    pages_.setResolution(target.resolution());
    pages_.setPageLayout(target.pageLayout());
    pages_.setFullPage(target.fullPage());
    pages_.setDocName(target.docName());
    pages_.setPrintRange(target.printRange());
    pages_.setPageRanges(target.pageRanges());
    pages_.setPageOrder(target.pageOrder());
}

PrintJob::~PrintJob() = default;

PrintOutcome PrintJob::submit()
{
    PrintRequest job;
    job.printer = target_.printerName();
    job.file = spool_.fileName();
    job.title = pages_.docName();
    job.page = pages_.pageLayout();
    job.copies = std::max(1, target_.copyCount());
    job.collate = target_.collateCopies();
    job.duplex = int(target_.duplex());
    if (target_.printEngine())
        job.options = target_.printEngine()->property(kCupsOptions).toStringList();
    if (target_.outputFormat() == QPrinter::PdfFormat)
        job.outputFile = target_.outputFileName();
    return printers().submit(job);
}

QString notPrintedBecause(const QString& what, const PrintOutcome& outcome)
{
    const QString subject = what.left(1).toUpper() + what.mid(1);
    return QStringLiteral("%1 was not printed because %2.").arg(subject, outcome.reason);
}

QString destination(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("the file %1").arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("the printer %1").arg(printer.printerName());
}

QList<int> pagesToPrint(const QPrinter& printer, int count)
{
    const QPageRanges ranges = printer.pageRanges();
    const bool all = printer.printRange() != QPrinter::PageRange || ranges.isEmpty();
    QList<int> pages;
    for (int p = 1; p <= count; ++p)
        if (all || ranges.contains(p))
            pages << p - 1;
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

} // namespace ferrow
