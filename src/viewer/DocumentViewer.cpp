#include "viewer/DocumentViewer.h"
#include "viewer/PageRenderer.h"

#include "controls/MessageBox.h"
#include "controls/PrintJob.h"
#include "controls/Services.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace ferrow {

using viewer::area;
using viewer::fitPixels;
using viewer::kMaxPageBytes;
using viewer::kMaxRasterBytes;
using viewer::kMaxShownBytes;
using viewer::kScreenDpi;
using viewer::RenderJob;

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Printing renders pages no finer than this; more only makes the print job larger.
constexpr double kMaxPrintDpi = 300.0;
// A TIFF with more frames than this is shown by its first frames only.
constexpr int kMaxFrames = 500;
constexpr qint64 kBytesPerPixel = 4;
// The widest or tallest the page may be on screen: beyond this, the raster painter's
// coordinates lose precision.
constexpr int kMaxShownSide = (1 << 23) - 1;
// A PDF page kept whole more coarsely than this against the zoom is not sharp enough to read
// at ease: the part in view is rendered at the zoom too. A Letter or Legal page is kept whole
// finely enough at every zoom (a page too large for that is a drawing or a long roll).
constexpr double kSharpBeyond = 1.5;

const QString kFileTooLarge = QStringLiteral("This file is too large to preview.");
const QString kPageTooLarge = QStringLiteral("This page is too large to preview.");
const QString kTooLargeAtZoom = QStringLiteral("This page is too large to show at this zoom.");
const QString kPageUnreadable = QStringLiteral("This page cannot be shown.");
const QString kFileUnreadable = QStringLiteral("This file cannot be shown.");
const QString kFileEmpty = QStringLiteral("This file is empty, so it cannot be shown.");
const QString kNotPdf = QStringLiteral("This file is not a PDF file, so it cannot be shown.");
const QString kPdfLocked = QStringLiteral("This PDF file is protected by a password, so it cannot be shown.");

QString localFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return QString();
}

// Draws the part `area` of a page shown `shown` large from an image of the whole page.
void drawWhole(QPainter& painter, const QRect& area, const QImage& whole, const QSize& shown)
{
    if (whole.size() == shown) {
        painter.drawImage(area, whole, area);
        return;
    }
    const double sx = double(whole.width()) / shown.width(), sy = double(whole.height()) / shown.height();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(area), whole, QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
    painter.restore();
}

} // namespace

// The page on screen, as large as the zoom makes it, drawn from what is rendered of it.
class PageCanvas : public QWidget {
public:
    explicit PageCanvas(DocumentViewer* viewer) : viewer_(viewer) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter painter(this);
        viewer_->paintCanvas(painter, e->rect());
    }

private:
    DocumentViewer* viewer_;
};

DocumentViewer::DocumentViewer(QWidget* parent) : QWidget(parent)
{
    // A damaged PDF is simply not shown; the library's complaints about it are of no use here.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setFrameShape(QFrame::StyledPanel);
    canvas_ = new PageCanvas(this);
    canvas_->setAcceptDrops(false);
    canvas_->resize(0, 0);
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(false);
    scroll_->setAcceptDrops(false);
    scroll_->viewport()->setAcceptDrops(false);
    layout->addWidget(scroll_);
    renderer_ = std::make_unique<viewer::PageRenderer>(this, [this](const viewer::RenderResult& r) { rendered(r); });
    // What scrolls into view, or comes into it as the scroll area places the page, is asked for.
    for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { schedule(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { schedule(); });
    }
}

DocumentViewer::~DocumentViewer()
{
    // Nothing more is drawn for a viewer that goes; a page under way is dropped. The scroll
    // bars, which go after this, ask for nothing more either (schedule() finds no renderer).
    renderer_.reset();
}

bool DocumentViewer::refuse(const QString& sentence)
{
    clear();
    message_ = sentence;
    refresh();
    return false;
}

bool DocumentViewer::showImage(const QString& path)
{
    clear();
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
        return refuse(kFileEmpty);
    // The reader goes by what the file holds where its name says otherwise (a PNG named .jpg
    // shows; a PDF or a program named .jpg does not).
    QImageReader reader(path);
    if (!reader.canRead())
        return refuse(kFileUnreadable);
    format_ = reader.format();
    if (format_ == "bmp" && !viewer::bmpHoldsItsRows(path))
        return refuse(kFileUnreadable);
    // A TIFF scan holds one page per frame; other formats' frames (an animation) are no pages.
    // Pages are decoded one at a time, when shown.
    frameCount_ = format_ == "tiff" ? std::clamp(reader.imageCount(), 1, kMaxFrames) : 1;
    path_ = path;
    renderer_->open(path, false, 0, format_);
    loadPage();
    refresh();
    return true;
}

bool DocumentViewer::showPdf(const QString& path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(kFileUnreadable);
    if (file.size() == 0)
        return refuse(kFileEmpty);
    // A PDF file says so within its first kilobyte; what does not (a picture named .pdf) is
    // not one, whatever poppler would make of it.
    if (!file.read(1024).contains("%PDF-"))
        return refuse(kNotPdf);
    file.close();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc)
        return refuse(kFileUnreadable);
    if (doc->isLocked())
        return refuse(kPdfLocked);
    if (doc->numPages() <= 0)
        return refuse(kFileUnreadable);
    pdf_ = std::move(doc);
    path_ = path;
    renderer_->open(path, true, pdf_->numPages(), QByteArray());
    loadPage();
    refresh();
    return true;
}

void DocumentViewer::clear()
{
    renderer_->close();
    pdf_.reset();
    format_.clear();
    frameCount_ = 0;
    dropImages();
    pageSize_ = QSizeF();
    sourceFailed_ = false;
    pageRefusal_.clear();
    message_.clear();
    path_.clear();
    page_ = 0;
    canvas_->resize(0, 0);
    canvas_->update();
}

void DocumentViewer::dropImages()
{
    source_ = QImage();
    raster_ = QImage();
    rasterScale_ = 0;
    part_ = QImage();
    partRect_ = QRect();
    partScale_ = 0;
}

int DocumentViewer::pageCount() const { return pdf_ ? pdf_->numPages() : frameCount_; }

qint64 DocumentViewer::heldBytes() const { return source_.sizeInBytes() + raster_.sizeInBytes() + part_.sizeInBytes(); }

bool DocumentViewer::isRendering() const { return renderer_ && renderer_->busy(); }

void DocumentViewer::previousPage() { setPage(page_ - 1); }

void DocumentViewer::nextPage() { setPage(page_ + 1); }

void DocumentViewer::setPage(int page)
{
    if (page < 0 || page >= pageCount() || page == page_)
        return;
    page_ = page;
    loadPage();
    refresh();
    scroll_->verticalScrollBar()->setValue(0);
}

void DocumentViewer::setZoom(double factor)
{
    zoom_ = factor <= 0 ? 0 : std::clamp(factor, kMinZoom, kMaxZoom);
    refresh();
}

void DocumentViewer::zoomIn()
{
    if (isEmpty())
        return;
    const QSizeF natural = pageSize_;
    const double now = zoom_ > 0 ? zoom_ : double(canvas_->width()) / std::max(1.0, natural.width());
    // Zooming in stops where the page would grow past what the screen can be given.
    double next = std::min(now * kZoomStep, kMaxZoom);
    if (!natural.isEmpty())
        next = std::min(next, kMaxShownSide / std::max(natural.width(), natural.height()));
    if (next > now)
        setZoom(next);
}

void DocumentViewer::zoomOut()
{
    if (isEmpty())
        return;
    const double now = zoom_ > 0 ? zoom_ : double(canvas_->width()) / std::max(1.0, pageSize_.width());
    setZoom(now / kZoomStep);
}

QSizeF DocumentViewer::naturalSize(int page) const
{
    if (pdf_) {
        if (std::unique_ptr<Poppler::Page> p = pdf_->page(page))
            return p->pageSizeF() * (kScreenDpi / kPointsPerInch);
        return {};
    }
    if (page < 0 || page >= frameCount_)
        return {};
    if (page == page_ && !pageSize_.isEmpty())
        return pageSize_;
    QImageReader reader(path_, format_);
    if (page > 0 && !reader.jumpToImage(page))
        return {};
    return viewer::planDecode(reader).natural;
}

void DocumentViewer::loadPage()
{
    // The page shown before is let go first: two are never held at once.
    dropImages();
    sourceFailed_ = false;
    pageRefusal_.clear();
    pageSize_ = QSizeF();
    if (pdf_) {
        pageSize_ = naturalSize(page_);
        return;
    }
    if (page_ < 0 || page_ >= frameCount_)
        return;
    // Whether it can be decoded within the budget, and its size, the header says at once; the
    // decode itself is the drawing thread's.
    QImageReader reader(path_, format_);
    if (page_ > 0 && !reader.jumpToImage(page_)) {
        sourceFailed_ = true;
        return;
    }
    const viewer::DecodePlan plan = viewer::planDecode(reader);
    if (plan.tooLarge)
        pageRefusal_ = pageCount() > 1 ? kPageTooLarge : kFileTooLarge;
    pageSize_ = plan.natural;
}

QImage DocumentViewer::frame(int page) const
{
    if (page < 0 || page >= frameCount_)
        return {};
    if (page == page_ && !source_.isNull())
        return source_;
    return viewer::decodePicture(path_, format_, page);
}

QImage DocumentViewer::renderPage(int page, int widthPx) const
{
    const QSizeF natural = naturalSize(page);
    if (natural.isEmpty() || widthPx <= 0)
        return {};
    double scale = widthPx / natural.width();
    // The printer's engine copies what it is given once or twice more: an eighth of the budget.
    scale = std::min(scale, std::sqrt(kMaxShownBytes / kBytesPerPixel / (natural.width() * natural.height())));
    if (pdf_) {
        std::unique_ptr<Poppler::Page> p = pdf_->page(page);
        const double dpi = kScreenDpi * scale;
        return p ? p->renderToImage(dpi, dpi) : QImage();
    }
    const QImage image = frame(page);
    if (image.isNull())
        return {};
    const QSize to(std::max(1, int(std::lround(natural.width() * scale))),
                   std::max(1, int(std::lround(natural.height() * scale))));
    return to.width() < image.width() ? viewer::scaledDown(image, to)
                                      : image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSize DocumentViewer::shownSize() const
{
    const QSizeF natural = pageSize_;
    if (natural.isEmpty())
        return {};
    double width = 0;
    if (zoom_ > 0) {
        width = natural.width() * zoom_;
    } else {
        // Fitted to the viewer's width, less the vertical scroll bar a tall page will need.
        const int frame = 2 * scroll_->frameWidth();
        int fitted = scroll_->width() - frame;
        const int height = scroll_->height() - frame;
        if (natural.height() * fitted / std::max(1.0, natural.width()) > height)
            fitted -= scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
        width = std::max(fitted, 16);
    }
    const double height = natural.height() * width / natural.width();
    if (width > kMaxShownSide || height > kMaxShownSide)
        return {};
    return {std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height)))};
}

QRect DocumentViewer::sharpPart(const QSize& shown) const
{
    const QRect whole(QPoint(), shown);
    const QRect view = canvas_->visibleRegion().boundingRect() & whole;
    if (view.isEmpty())
        return {};
    // The part in view and half a view more on each side; the part in view alone when that is
    // already too much.
    QRect part = view.adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2) & whole;
    if (area(part.size()) * kBytesPerPixel > kMaxShownBytes)
        part = view;
    if (area(part.size()) * kBytesPerPixel > kMaxShownBytes)
        part.setHeight(int(kMaxShownBytes / kBytesPerPixel / std::max(1, part.width())));
    return part;
}

void DocumentViewer::schedule()
{
    if (!renderer_)
        return;
    QList<RenderJob> jobs;
    const QSize shown = canvas_->size();
    if (!isEmpty() && message_.isEmpty()) {
        if (!pdf_) {
            if (source_.isNull()) {
                if (!sourceFailed_ && pageRefusal_.isEmpty())
                    jobs << RenderJob::picture(page_);
            } else if (!shown.isEmpty() && shown.width() * 2 < source_.width()) {
                // Shown at less than half the size it is decoded at: a copy scaled down smoothly
                // (drawn straight from the page, every other pixel or more would be skipped).
                if (raster_.size() != shown)
                    jobs << RenderJob::scaled(page_, source_, shown);
            } else {
                raster_ = QImage();
            }
        } else if (!shown.isEmpty() && !pageSize_.isEmpty()) {
            const double zoom = shown.width() / pageSize_.width();
            // The whole page at the zoom, or as finely as its share of the budget allows.
            const double scale =
                std::min(zoom, std::sqrt(double(kMaxRasterBytes) / kBytesPerPixel / (pageSize_.width() * pageSize_.height())));
            if (zoom > scale * kSharpBeyond) {
                const QRect part = sharpPart(shown);
                const QRect view = canvas_->visibleRegion().boundingRect() & QRect(QPoint(), shown);
                if (!part.isEmpty() && !(partScale_ == zoom && partRect_.contains(view)))
                    jobs << RenderJob::pdfPart(page_, zoom, part);
            }
            if (raster_.isNull() || rasterScale_ != scale)
                jobs << RenderJob::pdfPage(page_, scale);
        }
    }
    renderer_->want(jobs);
}

void DocumentViewer::rendered(const viewer::RenderResult& r)
{
    if (isEmpty() || r.job.page != page_)
        return;
    if (r.image.isNull()) {
        if (r.tooLarge) {
            pageRefusal_ = pageCount() > 1 ? kPageTooLarge : kFileTooLarge;
        } else {
            // A file of one page that cannot be decoded or rendered is a file that cannot be
            // read; a page of many is that page.
            if (pageCount() == 1) {
                refuse(kFileUnreadable);
                return;
            }
            sourceFailed_ = true;
        }
        refresh();
        return;
    }
    switch (r.job.kind) {
    case RenderJob::Picture:
        source_ = r.image;
        if (pageSize_.isEmpty())
            pageSize_ = source_.size(); // the header did not say
        refresh();
        return;
    case RenderJob::Scale:
        raster_ = r.image;
        rasterScale_ = r.image.width() / pageSize_.width();
        break;
    case RenderJob::PdfPage:
        raster_ = r.image;
        rasterScale_ = r.job.scale;
        break;
    case RenderJob::PdfPart:
        part_ = r.image;
        partRect_ = QRect(r.job.part.topLeft(), r.image.size());
        partScale_ = r.job.scale;
        break;
    }
    canvas_->update();
    schedule();
}

void DocumentViewer::paintCanvas(QPainter& painter, const QRect& dirty)
{
    if (!message_.isEmpty()) {
        painter.fillRect(canvas_->rect(), palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(canvas_->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
        return;
    }
    if (isEmpty())
        return;
    const QSize shown = canvas_->size();
    const QRect area = dirty & QRect(QPoint(), shown);
    if (area.isEmpty() || pageSize_.isEmpty())
        return;
    // The whole page as it is kept: a picture's page decoded (or its copy for this zoom), a
    // PDF page at the scale it was last rendered at; a blank page until there is one.
    const QImage& whole = !pdf_ && raster_.size() != shown ? source_ : raster_;
    if (whole.isNull())
        painter.fillRect(area, palette().color(QPalette::Base));
    else
        drawWhole(painter, area, whole, shown);
    if (!part_.isNull() && partScale_ == shown.width() / pageSize_.width()) {
        const QRect drawn = area & partRect_;
        if (!drawn.isEmpty())
            painter.drawImage(drawn, part_, drawn.translated(-partRect_.topLeft()));
    }
    // What is painted is what is in view: what it still lacks is asked for.
    schedule();
}

void DocumentViewer::refresh()
{
    if (isEmpty()) {
        // Nothing shown: the sentence that says why, or nothing at all.
        canvas_->resize(message_.isEmpty() ? QSize(0, 0) : scroll_->maximumViewportSize());
        canvas_->update();
        schedule();
        return;
    }
    message_.clear();
    QSize shown;
    if (!pageRefusal_.isEmpty())
        message_ = pageRefusal_;
    else if (sourceFailed_)
        message_ = kPageUnreadable;
    else if (pageSize_.isEmpty())
        shown = QSize(0, 0); // a picture whose header does not give its size: it shows once decoded
    else if ((shown = shownSize()).isEmpty())
        message_ = kTooLargeAtZoom;
    if (!message_.isEmpty())
        shown = scroll_->maximumViewportSize();
    canvas_->resize(shown);
    canvas_->update();
    schedule();
}

QString DocumentViewer::print()
{
    if (isEmpty()) {
        msgBox(QStringLiteral("No document is shown, so there is nothing to print."), vbOKOnly, "Document Not Printed",
               vbExclamation);
        return QString();
    }
    if (printers().printerNames().isEmpty()) {
        msgBox(QStringLiteral("No printer is set up on this computer, so the document was not printed."), vbOKOnly,
               "Document Not Printed", vbExclamation);
        return QString();
    }
    Printer printer;
    printer.setDocName(QFileInfo(path_).fileName());
    PrintOffer offer;
    offer.pageCount = pageCount();
    if (!printers().choosePrinter(printer, this, offer))
        return QString();
    PrintOutcome outcome;
    {
        // The job's file goes with it, before anything is said: a full disk has its room back.
        PrintJob job(printer, pageCount());
        outcome = job.submit(job.isReady() && printTo(job.pages()));
    }
    if (!outcome.printed) {
        msgBox(notPrintedBecause(QStringLiteral("the document"), outcome), vbOKOnly, "Document Not Printed",
               vbExclamation);
        return QString();
    }
    return destination(printer);
}

bool DocumentViewer::printTo(QPrinter& printer)
{
    if (isEmpty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QList<int> pages = pagesToPrint(printer, pageCount());
    // The drawing thread ends what it is doing first. A picture's other pages are decoded one
    // by one as they print, with the page on screen let go meanwhile (it is decoded again
    // after): the two and a decode would not fit the budget together.
    renderer_->idle();
    if (!pdf_ && std::any_of(pages.begin(), pages.end(), [this](int i) { return i != page_; }))
        dropImages();
    const QRect area = painter.viewport();
    const double dpi = std::min<double>(printer.resolution(), kMaxPrintDpi);
    bool first = true;
    for (const int i : pages) {
        if (!std::exchange(first, false))
            printer.newPage();
        const QSizeF natural = naturalSize(i);
        if (natural.isEmpty())
            continue;
        // The page's own size in inches decides how finely it is drawn; it is then fitted to
        // the printable area, keeping its proportions.
        const int widthPx = std::max(1, int(std::lround(natural.width() / kScreenDpi * dpi)));
        QImage image = pdf_ ? renderPage(i, widthPx) : frame(i);
        if (image.isNull())
            continue;
        // The printer's engine copies what it is given once or twice more: an eighth of the
        // budget (a 1-bit scan goes as it is, far below that).
        if (image.sizeInBytes() > kMaxShownBytes)
            image = viewer::scaledDown(image, fitPixels(image.size(), kMaxShownBytes / kBytesPerPixel));
        QSize target = image.size();
        target.scale(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), target), image);
    }
    const bool ended = painter.end();
    refresh();
    return ended;
}

void DocumentViewer::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A page fitted to the width, or a sentence instead of the page, follows the viewer's size.
    if ((zoom_ <= 0 || !message_.isEmpty()) && !isEmpty())
        refresh();
}

void DocumentViewer::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        if (e->angleDelta().y() > 0)
            zoomIn();
        else if (e->angleDelta().y() < 0)
            zoomOut();
        e->accept();
        return;
    }
    QWidget::wheelEvent(e);
}

void DocumentViewer::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_Plus:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void DocumentViewer::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    const bool shown = !isEmpty();
    menu.addAction("Zoom In", this, &DocumentViewer::zoomIn)->setEnabled(shown);
    menu.addAction("Zoom Out", this, &DocumentViewer::zoomOut)->setEnabled(shown);
    menu.addAction("Fit Width", this, [this] { setZoom(0); })->setEnabled(shown);
    menu.addAction("Actual Size", this, [this] { setZoom(1); })->setEnabled(shown);
    menu.addSeparator();
    menu.addAction("Previous Page", this, &DocumentViewer::previousPage)->setEnabled(shown && page_ > 0);
    menu.addAction("Next Page", this, &DocumentViewer::nextPage)->setEnabled(shown && page_ + 1 < pageCount());
    menu.addAction("Print...", this, &DocumentViewer::print)->setEnabled(shown);
    menu.addSeparator();
    menu.addAction("Choose File...", this, [this] {
        const QString path = fileDialogs().openFileName(this, "Select Document", chooseFilter_);
        if (!path.isEmpty())
            emit FileReceived(path);
    });
    menu.exec(e->globalPos());
}

void DocumentViewer::dragEnterEvent(QDragEnterEvent* e)
{
    if (!localFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void DocumentViewer::dropEvent(QDropEvent* e)
{
    const QString path = localFile(e->mimeData());
    if (path.isEmpty())
        return;
    e->acceptProposedAction();
    emit FileReceived(path);
}

} // namespace ferrow
