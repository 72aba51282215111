#pragma once
// The document viewer: shows an image file (every frame of a multi-page TIFF is a page) or a
// PDF file page by page, zooms, prints, and reports a file the user drops on it or chooses
// from its context menu, so the window around it can take that file.
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;

namespace Poppler {
class Document;
}

namespace ferrow {

class DocumentViewer : public QWidget {
    Q_OBJECT
public:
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

    // A page drawn widthPx wide (keeping its proportions); a null image for a page not there.
    QImage renderPage(int page, int widthPx) const;

    // Asks for a printer through the printer seam and prints the pages chosen, telling the
    // user when they were not printed; nothing shown prints nothing.
    void print();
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
    // The page's size at zoom 1.
    QSizeF naturalSize(int page) const;
    QImage frame(int page) const;
    void refresh();

    QScrollArea* scroll_ = nullptr;
    QLabel* canvas_ = nullptr;
    QString path_;
    QString chooseFilter_;
    std::unique_ptr<Poppler::Document> pdf_;
    QList<QImage> frames_;            // the pages of an image file
    int page_ = 0;
    double zoom_ = 0;
};

} // namespace ferrow
