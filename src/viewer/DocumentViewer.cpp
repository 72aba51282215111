#include "viewer/DocumentViewer.h"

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

namespace {

constexpr double kScreenDpi = 96.0;
constexpr double kPointsPerInch = 72.0;
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Printing renders pages no finer than this; more only makes the print job larger.
constexpr double kMaxPrintDpi = 300.0;
// A TIFF with more frames than this is shown by its first frames only.
constexpr int kMaxFrames = 500;

// The shares of DocumentViewer::kMemoryBudget. A picture's page is kept decoded, scaled down to
// fit kMaxPageBytes. The part of the page on screen, or a PDF page for the printer, is rendered
// no larger than kMaxShownBytes. A page whose full-size decode (as 32-bit
// pixels: a smooth scaling converts to those) would pass kMaxDecodeBytes, or the image
// readers' own allocation limit where that is lower (128 MB in Qt 6.4; it is global, so it is
// not ours to rely on alone), is not decoded at all.
constexpr qint64 kMaxPageBytes = DocumentViewer::kMemoryBudget / 4;
constexpr qint64 kMaxShownBytes = DocumentViewer::kMemoryBudget / 8;
constexpr qint64 kMaxDecodeBytes = DocumentViewer::kMemoryBudget / 2;
constexpr qint64 kBytesPerPixel = 4;
// The widest or tallest the page may be on screen: beyond this, the raster painter's
// coordinates lose precision.
constexpr int kMaxShownSide = (1 << 23) - 1;

const QString kFileTooLarge = QStringLiteral("This file is too large to preview.");
const QString kPageTooLarge = QStringLiteral("This page is too large to preview.");
const QString kTooLargeAtZoom = QStringLiteral("This page is too large to show at this zoom.");
const QString kPageUnreadable = QStringLiteral("This page cannot be shown.");

QString localFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return QString();
}

qint64 area(const QSize& size) { return qint64(size.width()) * size.height(); }

// The size within maxPixels that keeps the proportions of size (size itself when it fits).
QSize fitPixels(const QSize& size, qint64 maxPixels)
{
    if (area(size) <= maxPixels)
        return size;
    const double scale = std::sqrt(double(maxPixels) / double(area(size)));
    return {std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))};
}

} // namespace

// The page on screen, as large as the zoom makes it; only the part in view (and a margin
// around it, so that scrolling a little draws at once) is rendered.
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
}

DocumentViewer::~DocumentViewer() = default;

bool DocumentViewer::showImage(const QString& path)
{
    clear();
    QImageReader reader(path);
    if (!reader.canRead())
        return false;
    // A TIFF scan holds one page per frame; other formats' frames (an animation) are no pages.
    // Pages are decoded one at a time, when shown.
    const int count = reader.format() == "tiff" ? std::clamp(reader.imageCount(), 1, kMaxFrames) : 1;
    path_ = path;
    frameCount_ = count;
    loadPage();
    if (source_.isNull() && pageRefusal_.isEmpty()) {
        clear();
        return false;
    }
    refresh();
    return true;
}

bool DocumentViewer::showPdf(const QString& path)
{
    clear();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked() || doc->numPages() <= 0)
        return false;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    pdf_ = std::move(doc);
    path_ = path;
    refresh();
    return true;
}

void DocumentViewer::clear()
{
    pdf_.reset();
    frameCount_ = 0;
    source_ = QImage();
    sourceSize_ = QSize();
    pageRefusal_.clear();
    message_.clear();
    cache_ = QImage();
    cacheRect_ = QRect();
    path_.clear();
    page_ = 0;
    canvas_->resize(0, 0);
    canvas_->update();
}

int DocumentViewer::pageCount() const { return pdf_ ? pdf_->numPages() : frameCount_; }

qint64 DocumentViewer::heldBytes() const { return source_.sizeInBytes() + cache_.sizeInBytes(); }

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
    const QSizeF natural = naturalSize(page_);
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
    const double now = zoom_ > 0 ? zoom_ : double(canvas_->width()) / std::max(1.0, naturalSize(page_).width());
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
    if (page == page_)
        return sourceSize_;
    QSize natural;
    decodePage(page, &natural, nullptr);
    return natural;
}

QImage DocumentViewer::decodePage(int page, QSize* natural, QString* refusal) const
{
    QImageReader reader(path_);
    reader.setAutoTransform(true);
    if (page > 0 && !reader.jumpToImage(page))
        return {};
    const QSize size = reader.size();
    if (natural) {
        *natural = size;
        if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
            natural->transpose();
        // Asked for the size only.
        if (!refusal)
            return {};
    }
    if (size.isValid()) {
        const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        const qint64 readerLimit = qint64(QImageReader::allocationLimit()) << 20;
        const qint64 limit = readerLimit > 0 ? std::min(readerLimit, kMaxDecodeBytes) : kMaxDecodeBytes;
        if (area(size) * std::max<qint64>(kBytesPerPixel, depth / 8) > limit) {
            if (refusal)
                *refusal = pageCount() > 1 ? kPageTooLarge : kFileTooLarge;
            return {};
        }
        // Larger than a page may be kept: decoded scaled down (by the reader as it decodes
        // where the format allows, otherwise right after).
        if (area(size) * kBytesPerPixel > kMaxPageBytes)
            reader.setScaledSize(fitPixels(size, kMaxPageBytes / kBytesPerPixel));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (area(image.size()) * kBytesPerPixel > kMaxPageBytes)
        image = image.scaled(fitPixels(image.size(), kMaxPageBytes / kBytesPerPixel), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    // Painted from 32-bit pixels: the painter would otherwise convert the whole page on every
    // paint.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

void DocumentViewer::loadPage()
{
    // The page shown before is let go first: two are never held at once.
    source_ = QImage();
    cache_ = QImage();
    pageRefusal_.clear();
    if (pdf_ || page_ < 0 || page_ >= frameCount_)
        return;
    QSize natural;
    source_ = decodePage(page_, &natural, &pageRefusal_);
    sourceSize_ = natural.isValid() ? natural : source_.size();
}

QImage DocumentViewer::frame(int page) const
{
    if (page == page_)
        return source_;
    // The screen's rendered part is let go while another page is decoded, so that the two
    // pages and the reader's full-size image stay within the budget.
    cache_ = QImage();
    cacheRect_ = QRect();
    return page >= 0 && page < frameCount_ ? decodePage(page, nullptr, nullptr) : QImage();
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
    return image.scaledToWidth(std::max(1, int(std::lround(natural.width() * scale))), Qt::SmoothTransformation);
}

QSize DocumentViewer::shownSize() const
{
    const QSizeF natural = naturalSize(page_);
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

QImage DocumentViewer::renderPart(const QSize& shown, const QRect& part) const
{
    if (pdf_) {
        std::unique_ptr<Poppler::Page> p = pdf_->page(page_);
        if (!p)
            return {};
        const double dpi = kScreenDpi * shown.width() / naturalSize(page_).width();
        return p->renderToImage(dpi, dpi, part.x(), part.y(), part.width(), part.height());
    }
    if (source_.isNull())
        return {};
    if (part.size() == shown)
        return source_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Only the part: drawn straight from the decoded page, which is never scaled whole.
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double sx = double(source_.width()) / shown.width(), sy = double(source_.height()) / shown.height();
    painter.drawImage(QRectF(image.rect()), source_,
                      QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy));
    return image;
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
    const QRect whole(QPoint(), shown);
    if (cache_.isNull() || !cacheRect_.contains(dirty & whole)) {
        cache_ = QImage();
        QRect part = whole;
        if (area(shown) * kBytesPerPixel > kMaxShownBytes) {
            // The part in view and half a view more on each side; the part in view alone when
            // that is already too much.
            const QRect view = (canvas_->visibleRegion().boundingRect() | dirty) & whole;
            part = view.adjusted(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2) & whole;
            if (area(part.size()) * kBytesPerPixel > kMaxShownBytes)
                part = view;
            if (area(part.size()) * kBytesPerPixel > kMaxShownBytes)
                part.setHeight(int(kMaxShownBytes / kBytesPerPixel / std::max(1, part.width())));
        }
        cache_ = part.isEmpty() ? QImage() : renderPart(shown, part);
        cacheRect_ = cache_.isNull() ? QRect() : QRect(part.topLeft(), cache_.size());
    }
    if (cache_.isNull())
        return;
    const QRect drawn = dirty & cacheRect_;
    painter.drawImage(drawn, cache_, drawn.translated(-cacheRect_.topLeft()));
}

void DocumentViewer::refresh()
{
    cache_ = QImage();
    cacheRect_ = QRect();
    message_.clear();
    if (isEmpty()) {
        canvas_->resize(0, 0);
        canvas_->update();
        return;
    }
    QSize shown;
    if (!pdf_ && source_.isNull())
        message_ = pageRefusal_.isEmpty() ? kPageUnreadable : pageRefusal_;
    else if ((shown = shownSize()).isEmpty())
        message_ = kTooLargeAtZoom;
    if (!message_.isEmpty())
        shown = scroll_->maximumViewportSize();
    canvas_->resize(shown);
    canvas_->update();
}

QString DocumentViewer::print()
{
    if (isEmpty())
        return QString();
    if (printers().printerNames().isEmpty()) {
        msgBox(QStringLiteral("No printer is set up on this computer, so the document was not printed."), vbOKOnly,
               "Document Not Printed", vbExclamation);
        return QString();
    }
    QPrinter printer(QPrinter::HighResolution);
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

bool DocumentViewer::printTo(QPrinter& printer) const
{
    if (isEmpty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect area = painter.viewport();
    const double dpi = std::min<double>(printer.resolution(), kMaxPrintDpi);
    bool first = true;
    for (const int i : pagesToPrint(printer, pageCount())) {
        if (!std::exchange(first, false))
            printer.newPage();
        const QSizeF natural = naturalSize(i);
        if (natural.isEmpty())
            continue;
        // The page's own size in inches decides how finely it is drawn; it is then fitted to
        // the printable area, keeping its proportions.
        const int widthPx = std::max(1, int(std::lround(natural.width() / kScreenDpi * dpi)));
        const QImage image = pdf_ ? renderPage(i, widthPx) : frame(i);
        if (image.isNull())
            continue;
        QSize target = image.size();
        target.scale(area.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(area.topLeft(), target), image);
    }
    return painter.end();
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
