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
#include <QLabel>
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

QString localFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return QString();
}

} // namespace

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
    canvas_ = new QLabel;
    canvas_->setAlignment(Qt::AlignCenter);
    canvas_->setAcceptDrops(false);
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
    reader.setAutoTransform(true);
    QList<QImage> frames;
    // A TIFF scan holds one page per frame; other formats' frames (an animation) are no pages.
    const int count = reader.format() == "tiff" ? std::clamp(reader.imageCount(), 1, kMaxFrames) : 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (image.isNull())
            break;
        frames << image;
    }
    if (frames.isEmpty())
        return false;
    frames_ = frames;
    path_ = path;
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
    frames_.clear();
    path_.clear();
    page_ = 0;
    canvas_->clear();
    canvas_->resize(0, 0);
}

int DocumentViewer::pageCount() const { return pdf_ ? pdf_->numPages() : int(frames_.size()); }

void DocumentViewer::previousPage() { setPage(page_ - 1); }

void DocumentViewer::nextPage() { setPage(page_ + 1); }

void DocumentViewer::setPage(int page)
{
    if (page < 0 || page >= pageCount() || page == page_)
        return;
    page_ = page;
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
    const double now = zoom_ > 0 ? zoom_ : double(canvas_->width()) / std::max(1.0, naturalSize(page_).width());
    setZoom(now * kZoomStep);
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
    if (page >= 0 && page < frames_.size())
        return frames_.at(page).size();
    return {};
}

QImage DocumentViewer::frame(int page) const
{
    return page >= 0 && page < frames_.size() ? frames_.at(page) : QImage();
}

QImage DocumentViewer::renderPage(int page, int widthPx) const
{
    const QSizeF natural = naturalSize(page);
    if (natural.isEmpty() || widthPx <= 0)
        return {};
    const double scale = widthPx / natural.width();
    if (pdf_) {
        std::unique_ptr<Poppler::Page> p = pdf_->page(page);
        const double dpi = kScreenDpi * scale;
        return p ? p->renderToImage(dpi, dpi) : QImage();
    }
    return frame(page).scaledToWidth(widthPx, Qt::SmoothTransformation);
}

void DocumentViewer::refresh()
{
    if (isEmpty()) {
        canvas_->clear();
        return;
    }
    const QSizeF natural = naturalSize(page_);
    int width = 0;
    if (zoom_ > 0) {
        width = int(std::lround(natural.width() * zoom_));
    } else {
        // Fitted to the viewer's width, less the vertical scroll bar a tall page will need.
        const int frame = 2 * scroll_->frameWidth();
        width = scroll_->width() - frame;
        const int height = scroll_->height() - frame;
        if (natural.height() * width / std::max(1.0, natural.width()) > height)
            width -= scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
        width = std::max(width, 16);
    }
    const QImage image = renderPage(page_, width);
    canvas_->setPixmap(QPixmap::fromImage(image));
    canvas_->resize(image.size());
}

void DocumentViewer::print()
{
    if (isEmpty())
        return;
    if (printers().printerNames().isEmpty()) {
        msgBox(QStringLiteral("No printer is set up on this computer, so the document was not printed."), vbOKOnly,
               "Document Not Printed", vbExclamation);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(path_).fileName());
    PrintOffer offer;
    offer.pageCount = pageCount();
    if (!printers().choosePrinter(printer, this, offer))
        return;
    PrintJob job(printer);
    PrintOutcome outcome{false, QStringLiteral("its pages could not be prepared for the printer")};
    if (job.isReady() && printTo(job.pages()))
        outcome = job.submit();
    if (!outcome.printed)
        msgBox(notPrintedBecause(QStringLiteral("the document"), outcome), vbOKOnly, "Document Not Printed",
               vbExclamation);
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
    if (zoom_ <= 0 && !isEmpty())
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
