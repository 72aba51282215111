#pragma once
// The document viewer: shows an image file (every frame of a multi-page TIFF is a page) or a
// PDF file page by page, zooms, prints, and reports a file the user drops on it or chooses
// from its context menu, so the window around it can take that file. Pages are decoded and
// rendered on a thread of its own, so the program answers while a page is drawn: the view
// shows the page at the scale it had (or a blank page) until the page is there at the new one,
// and scrolling draws from what is already rendered. Whatever the file or the zoom, it holds no
// more than kMemoryBudget; what cannot be shown within that, or cannot be read at all, is said
// in a sentence instead.
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QPainter;
class QPrinter;
class QScrollArea;

namespace Poppler {
class Document;
}

namespace ferrow {

class PageCanvas;
namespace viewer {
class PageRenderer;
struct RenderResult;
}

class DocumentViewer : public QWidget {
    Q_OBJECT
public:
    // The most the viewer holds at once, for everything it decodes and renders, on its drawing
    // thread and on the window's:
    // - a picture: its page decoded, at its own depth (three eighths of it), and a copy scaled
    //   down for a small zoom (a quarter of that at most); decoding a page takes its full-size
    //   decode (half) and the page scaled down from it, the page shown before let go first;
    // - a PDF page: rendered whole at the zoom, or as finely as a quarter allows, and where
    //   that is far too coarse the part in view rendered sharper (an eighth); a render under
    //   way takes about twice and a quarter what it makes, while the view keeps the page at
    //   the scale it had until the new one is there;
    // - printing: one page at a time for the printer (an eighth), which the printer's engine
    //   copies once or twice more, with nothing else held.
    // A file or zoom that would need more is not shown, and the viewer says so.
    static constexpr qint64 kMemoryBudget = qint64(512) << 20;

    explicit DocumentViewer(QWidget* parent = nullptr);
    ~DocumentViewer() override;

    // Each returns false when the file cannot be read as that kind, and shows the sentence
    // that says why instead (message()). A picture's page that turns out unreadable only when
    // it is decoded is said so once the decode has failed.
    bool showImage(const QString& path);
    bool showPdf(const QString& path);
    void clear();
    bool isEmpty() const { return pageCount() == 0; }
    QString fileName() const { return path_; }

    int pageCount() const;
    int currentPage() const { return page_; }          // from 0
    void previousPage();
    void nextPage();
    void setPage(int page);

    // 0 fits the page to the viewer's width; otherwise the factor of the page's natural size
    // (a PDF page at 96 dots per inch, an image pixel for pixel).
    void setZoom(double factor);
    double zoom() const { return zoom_; }
    void zoomIn();
    void zoomOut();

    // A page drawn widthPx wide (keeping its proportions), or as wide as an eighth of the
    // budget allows when that is less; a null image for a page not there or not readable.
    QImage renderPage(int page, int widthPx) const;

    // The sentence shown instead of the page (a file that cannot be read, a page too large to
    // decode or to show at this zoom); empty while the page shows.
    QString message() const { return message_; }
    // The bytes of the decoded and rendered pages the viewer holds now.
    qint64 heldBytes() const;
    // The page in view is still being decoded or rendered (or a sharper one is on its way).
    bool isRendering() const;

    // Asks for a printer through the printer seam and prints the pages chosen, telling the
    // user when they were not printed, or that nothing is shown to print. Where the pages were
    // sent ("the printer Office"; empty when they were not).
    QString print();
    // Prints the pages of the printer's range (every page without one) on an already set-up
    // printer, each fitted to the printable area; false when the printer could not be used.
    bool printTo(QPrinter& printer);

    // The file-dialog filter of the context menu's "Choose File...".
    void setChooseFilter(const QString& filter) { chooseFilter_ = filter; }

signals:
    // The user handed the viewer a file (dropped it, or chose it from the context menu).
    void FileReceived(const QString& path);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    friend class PageCanvas;

    // The page's size at zoom 1.
    QSizeF naturalSize(int page) const;
    // A picture's page decoded within the budget, for the printer or renderPage.
    QImage frame(int page) const;
    // Shows the sentence instead of a file, and nothing of it; false, for the show functions.
    bool refuse(const QString& sentence);
    void loadPage();
    // The page's size on screen at the current zoom.
    QSize shownSize() const;
    // The part of the page rendered sharper than the whole page is kept: the part in view and
    // half a view more on each side, within the budget's share.
    QRect sharpPart(const QSize& shown) const;
    void paintCanvas(QPainter& painter, const QRect& dirty);
    void refresh();
    // Tells the drawing thread what the view needs now.
    void schedule();
    void rendered(const viewer::RenderResult& result);
    // Lets go of the page's images (another page, another file, or printing).
    void dropImages();

    QScrollArea* scroll_ = nullptr;
    PageCanvas* canvas_ = nullptr;
    QString path_;
    QString chooseFilter_;
    std::unique_ptr<viewer::PageRenderer> renderer_;
    // The window's own document, for page counts, sizes and printing; the drawing thread
    // renders through one of its own.
    std::unique_ptr<Poppler::Document> pdf_;
    QByteArray format_;               // a picture's format, as its reader found it
    int frameCount_ = 0;              // the pages of an image file
    QSizeF pageSize_;                 // the current page's size at zoom 1
    QImage source_;                   // the current page of an image file, decoded
    bool sourceFailed_ = false;       // it could not be decoded
    QString pageRefusal_;             // why the current page is not decoded at all
    QString message_;
    // The whole current page as last rendered (a PDF page at some scale, a picture's page
    // scaled down for a small zoom) and its scale; drawn, scaled as the zoom asks, until the
    // page at the zoom is there.
    QImage raster_;
    double rasterScale_ = 0;
    // A part of the current PDF page rendered at the zoom, where the whole page is kept far
    // coarser than that: where it lies on the canvas, and at which scale.
    QImage part_;
    QRect partRect_;
    double partScale_ = 0;
    int page_ = 0;
    double zoom_ = 0;
};

} // namespace ferrow
