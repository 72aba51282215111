#pragma once
// The pages of a report on screen, one under the other as on a desk, scrolled and zoomed. The
// control knows only how many pages there are and how large the paper is; it asks for a page
// (paintRequested) when the page comes into view and draws nothing else, so a report of
// thousands of pages shows its first page as soon as that one is drawn. The last pages drawn
// are kept at the shown zoom (as many as a few dozen megabytes hold), so scrolling back and
// forth does not draw them again.
#include <QAbstractScrollArea>
#include <QPainter>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSizeF>


namespace ferrow::report {

class PagePreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PagePreview(QWidget* parent = nullptr);

    // The pages to show: how many, the paper in points (1/72 inch), and the painter's units
    // per inch when a page is asked for. The first page is shown, nothing drawn is kept.
    void setPages(int count, const QSizeF& paperPoints, double unitsPerInch);
    int pageCount() const { return count_; }
    // The page shown at the top of the view (1-based; 0 without pages).
    int currentPage() const { return current_; }
    // Scrolls the page's top into view (clamped to the pages there are).
    void setCurrentPage(int page);

    // 1 shows the paper at its actual size on the screen.
    double zoomFactor() const { return zoom_; }
    void setZoomFactor(double factor);
    void zoomIn(double step) { setZoomFactor(zoom_ * step); }
    void zoomOut(double step) { setZoomFactor(zoom_ / step); }
    // The zoom at which a page's width fills the view.
    void fitToWidth();
    // Every page is asked for again when next shown (after the report behind them changed).
    void refresh();

signals:
    // Draw page `page` (0-based) with the painter: its units are those given to setPages,
    // from the paper's top left corner; the painter is clipped to the paper.
    void paintRequested(QPainter* painter, int page);
    // The current page, the zoom or the pages changed.
    void previewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSizeF pageSizePx() const;   // one page at the zoom, in device-independent pixels
    double pageStride() const;    // from one page's top to the next one's
    QRectF pageRect(int index) const;   // in the content, unscrolled
    void updateScrollBars();
    void followScroll();
    // The page drawn at that size, kept for later; null when it is too large to keep.
    const QPixmap* drawnPage(int index, const QSize& size);
    void drawPage(QPainter& painter, int index, const QSize& size);

    int count_ = 0;
    QSizeF paperPoints_{612, 792};
    double unitsPerInch_ = 72;
    double zoom_ = 1;
    int current_ = 0;
    bool placing_ = false;   // a scroll made by setCurrentPage: the page stays the current one
    QHash<int, QPixmap> drawn_;
    QList<int> drawnOrder_;  // oldest first
};

} // namespace ferrow::report
