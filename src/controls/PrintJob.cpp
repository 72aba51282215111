#include "controls/PrintJob.h"

#include "controls/RuntimeDir.h"

#include <QDir>
#include <QFileInfo>
#include <QPageRanges>
#include <QPrintEngine>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {

namespace {

// The print dialog keeps its job options for the print system (page set, banner pages, job
// hold, ...) in this property of the printer, as name, value, name, ...
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
// The options that choose pages. The program paints only the pages chosen, in their order, so
// the print system must not choose again among them: it would count them by their place in the
// file, not by their number.
const QString kPageSet = QStringLiteral("page-set");
const QString kPageRanges = QStringLiteral("page-ranges");

const QString kSpoolPrefix = QStringLiteral("ferrow-print-");

QString spoolFolder()
{
    const QString folder = ensureRuntimeDir();
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::tempPath() : folder;
}

QStringList cupsOptions(const QPrinter& printer)
{
    return printer.printEngine() ? printer.printEngine()->property(kCupsOptions).toStringList() : QStringList();
}

// The options without those naming pages.
QStringList withoutPageChoice(const QStringList& options)
{
    QStringList kept;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] != kPageSet && options[i] != kPageRanges)
            kept << options[i] << options[i + 1];
    return kept;
}

// Whether the file at path ends as a PDF file does: a disk that filled up while the pages were
// written leaves the end missing, and the painter does not say so.
bool isWholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    file.seek(file.size() - 16);
    return file.read(16).contains("%%EOF");
}

// What a write at the end of the file at path fails with now (0: it does not fail). The file
// is about to be removed; what is written does not matter.
int writeError(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    static const char block[64 * 1024] = {};
    int error = 0;
    for (int i = 0; i < 16 && !error; ++i)
        if (::write(fd, block, sizeof block) < 0)
            error = errno;
    ::close(fd);
    return error;
}

QString couldNotBeWritten(const QString& folder, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("the disk that holds %1 is full").arg(QDir::toNativeSeparators(folder));
    QString text = QStringLiteral("its pages could not be written to %1").arg(QDir::toNativeSeparators(folder));
    if (error)
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(::strerror(error)));
    return text;
}

// Whether fd is open on the file that path names now.
bool isFileAt(int fd, const QString& path)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

PrintJob::PrintJob(const QPrinter& target, int pageCount)
    : target_(target), spool_(spoolFolder() + QLatin1Char('/') + kSpoolPrefix + QStringLiteral("XXXXXX.pdf"))
{
    // Created readable by the user alone, and removed with the job whatever became of it. The
    // lock says that a running copy holds it (removeLeftSpools); a copy that starts at this very
    // moment may have removed the file before it was locked, and then it is made again.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
        if (!spool_.open()) {
            createError_ = errno;
            break;
        }
        ready_ = ::flock(spool_.handle(), LOCK_EX | LOCK_NB) == 0 && isFileAt(spool_.handle(), spool_.fileName());
        if (!ready_)
            spool_.close();
    }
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
    pages_.pageSet = pageSet(target);
    nothingChosen_ = pageCount > 0 && pagesToPrint(target, pageCount).isEmpty();
    ready_ = ready_ && !nothingChosen_;
}

PrintJob::~PrintJob() = default;

PrintOutcome PrintJob::notWritten() const
{
    const QString folder = QFileInfo(spool_.fileTemplate()).absolutePath();
    if (nothingChosen_)
        return {false, QStringLiteral("none of its pages is among those chosen in the print dialog")};
    if (!spool_.isOpen())
        return {false, couldNotBeWritten(folder, createError_)};
    return {false, couldNotBeWritten(folder, writeError(spool_.fileName()))};
}

PrintOutcome PrintJob::submit(bool painted)
{
    if (!ready_ || !painted || !isWholePdf(spool_.fileName()))
        return notWritten();
    PrintRequest job;
    job.printer = target_.printerName();
    job.file = spool_.fileName();
    job.title = pages_.docName();
    job.page = pages_.pageLayout();
    job.copies = std::max(1, target_.copyCount());
    job.collate = target_.collateCopies();
    job.duplex = int(target_.duplex());
    job.options = withoutPageChoice(cupsOptions(target_));
    if (target_.outputFormat() == QPrinter::PdfFormat)
        job.outputFile = target_.outputFileName();
    return printers().submit(job);
}

QString notPrintedBecause(const QString& what, const PrintOutcome& outcome)
{
    const QString subject = what.left(1).toUpper() + what.mid(1);
    return QStringLiteral("%1 was not printed because %2.").arg(subject, outcome.reason);
}

QString sentTo(const QString& what, const QString& where)
{
    const QString subject = what.left(1).toUpper() + what.mid(1);
    return QStringLiteral("%1 was sent to %2.").arg(subject, where);
}

QString noLongerSetUp(const QString& printer)
{
    return QStringLiteral("the printer %1 is no longer set up on this computer").arg(printer);
}

QString noPrinter(const QString& what)
{
    return QStringLiteral("No printer is set up on this computer, so %1 was not printed.").arg(what);
}

QString noDefaultPrinter(const QString& what)
{
    if (printers().printerNames().isEmpty())
        return noPrinter(what);
    const QString chosen = printers().defaultPrinterName();
    if (!chosen.isEmpty())
        return notPrintedBecause(what, {false, noLongerSetUp(chosen)});
    return QStringLiteral("No default printer is chosen on this computer, so %1 was not printed. Choose one in the "
                          "system's printer settings, or with the command lpoptions -d followed by the printer's name.")
        .arg(what);
}

QString destination(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("the file %1").arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("the printer %1").arg(printer.printerName());
}

void setPageSet(QPrinter& printer, PageSet set)
{
    if (auto* own = dynamic_cast<Printer*>(&printer)) {
        own->pageSet = set;
        return;
    }
    if (!printer.printEngine())
        return;
    QStringList options = cupsOptions(printer);
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == kPageSet) {
            options.remove(i, 2);
            break;
        }
    if (set != PageSet::All)
        options << kPageSet << (set == PageSet::Odd ? QStringLiteral("odd") : QStringLiteral("even"));
    printer.printEngine()->setProperty(kCupsOptions, options);
}

PageSet pageSet(const QPrinter& printer)
{
    if (const auto* spool = dynamic_cast<const Printer*>(&printer))
        return spool->pageSet;
    const QStringList options = cupsOptions(printer);
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == kPageSet)
            return options[i + 1] == QLatin1String("odd")    ? PageSet::Odd
                   : options[i + 1] == QLatin1String("even") ? PageSet::Even
                                                             : PageSet::All;
    return PageSet::All;
}

QList<int> pagesToPrint(const QPrinter& printer, int count)
{
    const QPageRanges ranges = printer.pageRanges();
    const bool all = printer.printRange() != QPrinter::PageRange || ranges.isEmpty();
    const PageSet set = pageSet(printer);
    QList<int> pages;
    for (int p = 1; p <= count; ++p)
        if ((all || ranges.contains(p)) && (set == PageSet::All || (p % 2 == 1) == (set == PageSet::Odd)))
            pages << p - 1;
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

void removeLeftSpools()
{
    const QDir folder(spoolFolder());
    const QStringList names =
        folder.entryList({kSpoolPrefix + QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only the user's own files (the folder may be the shared temporary folder), and only
        // those no running copy holds: its lock would refuse ours.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isFileAt(fd, path))
            ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
    }
}

} // namespace ferrow
