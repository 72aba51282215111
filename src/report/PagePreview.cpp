/*
 * Lays report pages out one under another at a zoom, in device-independent pixels. Only the pages
 * crossing the repainted area are painted, each by emitting paintRequested. pageSizePx, pageStride
 * and pageRect give the geometry; setPages, setZoomFactor and resizeEvent recompute the scroll
 * ranges and then scroll to the current page again. User scrolling reaches followScroll through
 * scrollContentsBy. placing_ keeps setCurrentPage's own scroll from being read as a user scroll.
 * Drawn pages are kept in drawn_, with drawnOrder_ listing them oldest first, and refresh empties
 * both.
 */
#include "report/PagePreview.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ferrow::report {

namespace {

constexpr int kGap = 10;          // around the pages and between them, in pixels
constexpr int kShadow = 3;
// Pages kept drawn at the shown zoom, within a budget of pixels; a page larger than the budget
// (zoomed far in) is drawn straight into the view, only the part of it in view.
constexpr qint64 kKeptPixels = 12 * 1000 * 1000;
// setZoomFactor clamps every zoom to this range, including the zooms reached through zoomIn,
// zoomOut and fitToWidth.
constexpr double kLeastZoom = 0.1;
constexpr double kMostZoom = 10;

} // namespace

PagePreview::PagePreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setBackgroundRole(QPalette::Dark);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PagePreview::setPages(int count, const QSizeF& paperPoints, double unitsPerInch)
{
    // A negative count becomes 0, which leaves an empty preview: setCurrentPage and paintEvent do
    // nothing.
    count_ = std::max(count, 0);
    paperPoints_ = paperPoints;
    unitsPerInch_ = unitsPerInch;
    refresh();
    updateScrollBars();
    // With current_ reset, setCurrentPage(1) counts as a change and scrolls to the first page.
    current_ = 0;
    setCurrentPage(1);
    emit previewChanged();
}

void PagePreview::refresh()
{
    drawn_.clear();
    drawnOrder_.clear();
    viewport()->update();
}

QSizeF PagePreview::pageSizePx() const
{
    // Points become inches, then screen pixels. Example: paper 612 points wide at 96 dpi and zoom
    // 1 gives 612 / 72 × 96 = 816 px.
    return QSizeF(paperPoints_.width() / 72.0 * logicalDpiX() * zoom_,
                  paperPoints_.height() / 72.0 * logicalDpiY() * zoom_);
}

// Uses the rounded page height so page tops fall on whole pixels. Example: 792 points at 96 dpi
// gives 1056 + 10 = 1066.
double PagePreview::pageStride() const { return std::round(pageSizePx().height()) + kGap; }

QRectF PagePreview::pageRect(int index) const
{
    const QSizeF size(std::round(pageSizePx().width()), std::round(pageSizePx().height()));
    // Centred while the page is narrower than the view; from the left edge when it scrolls.
    const double x = std::max<double>(kGap, (viewport()->width() - size.width()) / 2);
    return QRectF(QPointF(x, kGap + index * pageStride()), size);
}

void PagePreview::updateScrollBars()
{
    const QSize view = viewport()->size();
    // Example: 3 pages of stride 1066 give 3 × 1066 + 10 = 3208 px. The vertical range then runs
    // to 3208 minus the view height.
    const double contentHeight = count_ * pageStride() + kGap;
    const double contentWidth = std::round(pageSizePx().width()) + 2 * kGap;
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight)) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentWidth)) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

void PagePreview::setCurrentPage(int page)
{
    if (count_ == 0) {
        current_ = 0;
        return;
    }
    page = std::clamp(page, 1, count_);
    const bool changed = page != current_;
    current_ = page;
    // setValue calls scrollContentsBy before returning. Without this flag, followScroll would pick
    // the page a third of the way down instead of the one asked for.
    placing_ = true;
    // This leaves kGap above the page's top. Example: page 3 has its top at 10 + 2 × 1066 = 2142,
    // so the value is 2132, clamped by the scroll bar to its range.
    verticalScrollBar()->setValue(int(pageRect(page - 1).top()) - kGap);
    placing_ = false;
    viewport()->update();
    if (changed)
        emit previewChanged();
}

void PagePreview::setZoomFactor(double factor)
{
    zoom_ = std::clamp(factor, kLeastZoom, kMostZoom);
    refresh();
    updateScrollBars();
    const int page = current_;
    // With current_ reset, setCurrentPage sees a change and emits after placing the same page at
    // the new zoom.
    current_ = 0;
    setCurrentPage(page);
    emit previewChanged();
}

void PagePreview::fitToWidth()
{
    const double paperWidth = paperPoints_.width() / 72.0 * logicalDpiX();
    // Zero-width paper would divide by zero, so the zoom is left unchanged.
    if (paperWidth > 0)
        setZoomFactor((viewport()->width() - 2 * kGap) / paperWidth);
}

void PagePreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // The page is placed again because the ranges and page positions may have changed with the
    // view's size.
    const int page = current_;
    current_ = 0;
    setCurrentPage(page);
}

void PagePreview::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!placing_)
        followScroll();
}

// After the user scrolled: the current page is the one a third of the way down the view.
void PagePreview::followScroll()
{
    if (count_ == 0)
        return;
    // Example: scroll 2000 in a 600 px view gives y = 2000 + 200 - 10 = 2190. floor(2190 / 1066) +
    // 1 makes page 3 current.
    const double y = verticalScrollBar()->value() + viewport()->height() / 3.0 - kGap;
    const int page = std::clamp(int(std::floor(y / pageStride())) + 1, 1, count_);
    if (page != current_) {
        current_ = page;
        emit previewChanged();
    }
}

void PagePreview::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Home and Ctrl+End jump to the first and last page. Every other key falls back to the
    // base scroll area's handling.
    if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier))
        setCurrentPage(1);
    else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier))
        setCurrentPage(count_);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void PagePreview::drawPage(QPainter& painter, int index, const QSize& size)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(QRect(QPoint(0, 0), size), Qt::IntersectClip);
    // The paper's width in the painter's units. One factor scales both axes, keeping the aspect.
    // Example: 612 points at 72 units per inch is 612 units; an 816 px page scales by 816 / 612 ≈
    // 1.33.
    const double paperUnits = paperPoints_.width() / 72.0 * unitsPerInch_;
    painter.scale(size.width() / paperUnits, size.width() / paperUnits);
    emit paintRequested(&painter, index);
}

const QPixmap* PagePreview::drawnPage(int index, const QSize& size)
{
    auto it = drawn_.find(index);
    // A kept page is reused only at the same size. Any other size draws the page again.
    if (it != drawn_.end() && it->deviceIndependentSize().toSize() == size)
        return &*it;
    const qreal ratio = viewport()->devicePixelRatioF();
    // The budget is counted in device pixels. Example: at ratio 2, an 816 × 1056 page costs 1632 ×
    // 2112 = 3,446,784.
    const qint64 pixels = qint64(size.width() * ratio) * qint64(size.height() * ratio);
    if (pixels > kKeptPixels)
        return nullptr;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    {
        QPainter painter(&pixmap);
        drawPage(painter, index, size);
    }
    // The pages drawn longest ago make room.
    drawnOrder_.removeAll(index);
    drawn_.remove(index);
    // The oldest pages are dropped until the kept pages plus the new one fit, counting each at the
    // new page's size. Example: at 3,446,784 pixels, four pages would need 13.8 million, so at
    // most three are kept.
    while (!drawnOrder_.isEmpty() && (drawnOrder_.size() + 1) * pixels > kKeptPixels)
        drawn_.remove(drawnOrder_.takeFirst());
    drawnOrder_ << index;
    return &*drawn_.insert(index, pixmap);
}

void PagePreview::paintEvent(QPaintEvent* event)
{
    if (count_ == 0)
        return;
    QPainter painter(viewport());
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF shown = QRectF(event->rect()).translated(scroll);
    const double stride = pageStride();
    // Indexes of the first and last pages the repainted area can reach, clamped to the pages that
    // exist.
    const int first = std::clamp(int(std::floor((shown.top() - kGap) / stride)), 0, count_ - 1);
    const int last = std::clamp(int(std::floor((shown.bottom() - kGap) / stride)), 0, count_ - 1);
    const QColor shadow = palette().color(QPalette::Shadow);
    for (int i = first; i <= last; ++i) {
        const QRectF page = pageRect(i);
        // A page in the index range may still lie outside the area horizontally, once the content
        // is scrolled sideways.
        if (!page.intersects(shown))
            continue;
        const QRectF onScreen = page.translated(-scroll);
        // The shadow is filled first, offset by kShadow, so the page drawn over it leaves only a
        // strip at its right and bottom.
        painter.fillRect(onScreen.translated(kShadow, kShadow), shadow);
        if (const QPixmap* drawn = drawnPage(i, page.size().toSize())) {
            painter.drawPixmap(onScreen.topLeft(), *drawn);
            continue;
        }
        // The page was too large to keep, so it is drawn straight onto the viewport, clipped to
        // the repainted area.
        painter.fillRect(onScreen, Qt::white);
        painter.save();
        painter.setClipRect(QRectF(event->rect()));
        painter.translate(onScreen.topLeft());
        drawPage(painter, i, page.size().toSize());
        painter.restore();
    }
}

} // namespace ferrow::report
