#pragma once
// The document viewer: shows an image file (every frame of a multi-page TIFF is a page) or a
// PDF file page by page, zooms, prints, and reports a file the user drops on it or chooses
// from its context menu, so the window around it can take that file. Whatever the file or the
// zoom, it holds no more than kMemoryBudget: one picture page decoded at a time, and only the
// part of a page that is on screen (and a margin around it) rendered; what cannot be shown
// within that is said in a sentence instead.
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

class DocumentViewer : public QWidget {
    Q_OBJECT
public:
    // The most the viewer holds at once, for everything it decodes and renders: the decoded
    // page of a picture (a quarter of it), the rendered part on screen (an eighth), and the
    // rest for one decode under way, whose reader makes the full-size image before it is
    // scaled down. A file or zoom that would need more is not shown, and the viewer says so.
    static constexpr qint64 kMemoryBudget = qint64(512) << 20;

    explicit DocumentViewer(QWidget* parent = nullptr);
    ~DocumentViewer() override;

    // Each returns false (and shows nothing) when the file cannot be read as that kind.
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

    // The sentence shown instead of the page (a page too large to decode or to show at this
    // zoom); empty while the page shows.
    QString message() const { return message_; }
    // The bytes of the decoded page and the rendered part the viewer holds now.
    qint64 heldBytes() const;

    // Asks for a printer through the printer seam and prints the pages chosen, telling the
    // user when they were not printed; nothing shown prints nothing. Where the pages were sent
    // ("the printer Office"; empty when they were not).
    QString print();
    // Prints the pages of the printer's range (every page without one) on an already set-up
    // printer, each fitted to the printable area; false when the printer could not be used.
    bool printTo(QPrinter& printer) const;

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
    // A picture's page decoded within the budget (scaled down if need be); the current page
    // is the one kept, any other is read from the file.
    QImage frame(int page) const;
    QImage decodePage(int page, QSize* natural, QString* refusal) const;
    void loadPage();
    // The page's size on screen at the current zoom.
    QSize shownSize() const;
    QImage renderPart(const QSize& shown, const QRect& part) const;
    void paintCanvas(QPainter& painter, const QRect& dirty);
    void refresh();

    QScrollArea* scroll_ = nullptr;
    PageCanvas* canvas_ = nullptr;
    QString path_;
    QString chooseFilter_;
    std::unique_ptr<Poppler::Document> pdf_;
    int frameCount_ = 0;              // the pages of an image file
    QImage source_;                   // the current page of an image file, decoded
    QSize sourceSize_;                // its size in the file (source_ may be scaled down)
    QString pageRefusal_;             // why the current page could not be decoded
    QString message_;
    // The rendered part of the page on screen and where it lies on the canvas; let go before
    // another page is decoded for the printer.
    mutable QImage cache_;
    mutable QRect cacheRect_;
    int page_ = 0;
    double zoom_ = 0;
};

} // namespace ferrow
