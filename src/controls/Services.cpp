#include "controls/Services.h"

#include "controls/PrintJob.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageRanges>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSaveFile>
#include <QUrl>

#include <cups/cups.h>
#include <cups/pwg.h>

namespace ferrow {

QString FileDialogs::openFileName(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& dir)
{
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString FileDialogs::saveFileName(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& dir)
{
    return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

QStringList Printers::printerNames() { return QPrinterInfo::availablePrinterNames(); }

QString Printers::defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool Printers::selectPrinter(QPrinter& printer, const QString& name)
{
    const QString wanted = name.isEmpty() ? defaultPrinterName() : name;
    if (wanted.isEmpty())
        return false;
    printer.setPrinterName(wanted);
    return printer.isValid();
}

namespace {

// Shows page in the page setup widgets under root (the print dialog's printer properties, the
// page setup dialog): they start from the printer's own paper otherwise, whatever the printer
// was given.
void showPage(QWidget* root, const QPageLayout& page)
{
    if (auto* sizes = root->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
        for (int i = 0; i < sizes->count(); ++i)
            if (sizes->itemData(i).value<QPageSize>().id() == page.pageSize().id()) {
                sizes->setCurrentIndex(i);
                break;
            }
    }
    const bool landscape = page.orientation() == QPageLayout::Landscape;
    if (auto* button = root->findChild<QRadioButton*>(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")))
        button->setChecked(true);
}

// Keeps the paper and orientation of a print dialog as they were set: the dialog's printer
// properties (made anew for each printer chosen) show them, but may not change them.
class PaperLock : public QObject {
public:
    PaperLock(QWidget* dialog, const QPageLayout& page) : dialog_(dialog), page_(page)
    {
        qApp->installEventFilter(this);
    }
    ~PaperLock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* shown = static_cast<QWidget*>(watched);
            if (shown->isWindow() && shown != dialog_ && shown->parentWidget() == dialog_)
                lock(shown);
        }
        return false;
    }

private:
    void lock(QWidget* properties) const
    {
        showPage(properties, page_);
        static const char* const names[] = {"pageSizeCombo", "widthField",     "heightField",    "portrait",
                                            "landscape",     "reverseLandscape", "reversePortrait", "topMargin",
                                            "bottomMargin",  "leftMargin",     "rightMargin"};
        for (const char* name : names)
            for (QWidget* w : properties->findChildren<QWidget*>(QString::fromLatin1(name)))
                w->setEnabled(false);
    }
    QWidget* dialog_;
    QPageLayout page_;
};

// Qt 6.4's print dialog refuses every entry of its "Pages" field ("Invalid Pages Definition"):
// it looks for the pages in the printer before it has put them there. Here they are put there
// first, so a list it can read ("1,3,5-6") is taken and one it cannot read is still refused.
class PrintDialog : public QPrintDialog {
public:
    using QPrintDialog::QPrintDialog;

    void accept() override
    {
        auto* pages = findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
        auto* list = findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
        if (pages && list && pages->isChecked())
            printer()->setPageRanges(QPageRanges::fromString(list->text()));
        QPrintDialog::accept();
    }

    // Odd or even pages as chosen. The dialog passes the choice on for the print system to
    // make among the pages it is sent (by their place in the file, so it swaps odd and even for
    // a range that starts on an even page); the program paints the chosen pages itself.
    PageSet pageSet() const
    {
        const auto* set = findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
        if (!set || !set->isEnabled())
            return PageSet::All;
        return set->currentIndex() == 1 ? PageSet::Odd : set->currentIndex() == 2 ? PageSet::Even : PageSet::All;
    }
};

} // namespace

bool Printers::choosePrinter(QPrinter& printer, QWidget* parent, const PrintOffer& offer)
{
    const QPageLayout& fixed = offer.paper;
    PrintDialog dlg(&printer, parent);
    if (offer.pageCount > 0)
        dlg.setMinMax(1, offer.pageCount);
    std::unique_ptr<PaperLock> lock;
    if (offer.paperFixed)
        lock = std::make_unique<PaperLock>(&dlg, fixed);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (offer.paperFixed)
        printer.setPageLayout(fixed);
    setPageSet(printer, dlg.pageSet());
    return true;
}

bool Printers::setupPage(QPageLayout& layout, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    selectPrinter(printer, QString());
    // Piece by piece: a printer takes no whole layout whose margins are narrower than it can
    // print, and the dialog would then start from the printer's own paper.
    printer.setPageSize(layout.pageSize());
    printer.setPageOrientation(layout.orientation());
    printer.setPageMargins(layout.margins(), layout.units());
    QPageSetupDialog dialog(&printer, parent);
    showPage(&dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    layout = printer.pageLayout();
    return true;
}

namespace {

// Whether the print system answers at all.
bool printSystemAnswers()
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    httpClose(http);
    return http != nullptr;
}

// Whether the print system still has a printer (a queue) of that name.
bool printerExists(const QByteArray& queue)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    cupsFreeDests(dest ? 1 : 0, dest);
    return dest != nullptr;
}

QString cupsReason(const QString& printer, const QByteArray& queue)
{
    const ipp_status_t status = cupsLastError();
    const QString text = QString::fromUtf8(cupsLastErrorString());
    const QString gone = noLongerSetUp(printer);
    const QString down = QStringLiteral("the print system on this computer is not running");
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("the printer %1 is not accepting jobs").arg(printer);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return gone;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return down;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        return QStringLiteral("you may not print on the printer %1").arg(printer);
    default:
        break;
    }
    // libcups answers a print system that is not running and a printer deleted since it was
    // chosen alike, with an internal error "No such file or directory": ask which it is.
    if (!printSystemAnswers())
        return down;
    if (!printerExists(queue))
        return gone;
    return QStringLiteral("the print system refused it (%1)").arg(text);
}

PrintOutcome writePdf(const PrintRequest& job)
{
    // Put in place only when complete: a file of that name before stays as it was on failure.
    QFile in(job.file);
    QSaveFile out(job.outputFile);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                break;
        }
        if (in.atEnd() && out.commit())
            return {true, {}};
    }
    return {false, QStringLiteral("the file %1 could not be written").arg(job.outputFile)};
}

} // namespace

QByteArray mediaName(const QPageSize& size)
{
    // The print system knows papers by the names of its own table: Qt's key may be another
    // name of the same paper ("AnsiA" for Letter), which the print system passes over for the
    // printer's default paper.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    if (const pwg_media_t* media = pwgMediaForSize(qRound(mm.width() * 100), qRound(mm.height() * 100))) {
        if (media->ppd && !QByteArray(media->pwg).startsWith("custom_"))
            return media->ppd;
        return media->pwg;
    }
    return size.key().toUtf8();
}

QList<QPair<QByteArray, QByteArray>> printSystemOptions(const PrintRequest& job)
{
    QList<QPair<QByteArray, QByteArray>> options;
    auto add = [&options](const QByteArray& name, const QByteArray& value) { options.append(qMakePair(name, value)); };
    add("media", mediaName(job.page.pageSize()));
    if (job.copies > 1) {
        add("copies", QByteArray::number(job.copies));
        if (job.collate)
            add("Collate", "True");
    }
    const bool landscape = job.page.orientation() == QPageLayout::Landscape;
    switch (QPrinter::DuplexMode(job.duplex)) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        add("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    for (qsizetype i = 0; i + 1 < job.options.size(); i += 2)
        add(job.options[i].toUtf8(), job.options[i + 1].toUtf8());
    return options;
}

PrintOutcome Printers::submit(const PrintRequest& job)
{
    if (!job.outputFile.isEmpty())
        return writePdf(job);
    if (job.printer.isEmpty())
        return {false, QStringLiteral("no printer is set up on this computer")};
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (const auto& [name, value] : printSystemOptions(job))
        count = cupsAddOption(name.constData(), value.constData(), count, &cupsOptions);
    // The print system knows a printer by its name without the instance ("Office/duplex").
    const QByteArray queue = job.printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    const int id = cupsPrintFile(queue.constData(), QFile::encodeName(job.file).constData(), job.title.toUtf8().constData(),
                                 count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (id > 0)
        return {true, {}};
    return {false, cupsReason(job.printer, queue)};
}

bool Shell::openFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

qint64 Clock::monotonicMs() const
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

namespace {
template <class T> std::unique_ptr<T>& slot()
{
    static std::unique_ptr<T> s = std::make_unique<T>();
    return s;
}
template <class T> void install(std::unique_ptr<T> s)
{
    slot<T>() = s ? std::move(s) : std::make_unique<T>();
}
} // namespace

FileDialogs& fileDialogs() { return *slot<FileDialogs>(); }
Printers& printers() { return *slot<Printers>(); }
Shell& shell() { return *slot<Shell>(); }
Clock& clock() { return *slot<Clock>(); }

void setFileDialogs(std::unique_ptr<FileDialogs> s) { install(std::move(s)); }
void setPrinters(std::unique_ptr<Printers> s) { install(std::move(s)); }
void setShell(std::unique_ptr<Shell> s) { install(std::move(s)); }
void setClock(std::unique_ptr<Clock> s) { install(std::move(s)); }

WaitCursor::WaitCursor()
{
    if (qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (qApp)
        QApplication::restoreOverrideCursor();
}

} // namespace ferrow
