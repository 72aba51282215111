#pragma once
// What the document viewer draws is made here, on a thread of its own, so that the program
// answers while a page is drawn: a PDF page rendered whole (or a part of it) through a poppler
// document of the thread's own (a poppler document is never used from two threads at once), a
// picture's page decoded, a decoded page scaled down. The viewer says what its view needs now;
// a job it no longer needs is dropped, or stopped where poppler allows it, and its result never
// reaches the viewer.
//
// Also here, for the viewer's printing as well: how a picture's page is decoded within the
// viewer's budget, and how a large page is scaled down without converting it whole.
#include "viewer/DocumentViewer.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QImageReader;
class QObject;

namespace ferrow::viewer {

// The shares of DocumentViewer::kMemoryBudget (see there for how they add up). A picture's page
// is kept decoded, at its own depth (a 1-bit scan at 1 bit a pixel), scaled down to fit
// kMaxPageBytes. A PDF page is kept rendered whole at the zoom, or as finely as kMaxRasterBytes
// allows. A part of a page rendered sharper than that, a picture's page scaled down for a small
// zoom and a page for the printer take no more than kMaxShownBytes. A picture whose full-size
// decode would pass kMaxDecodeBytes, where its reader cannot decode it scaled down itself, is
// not decoded at all.
constexpr qint64 kMaxPageBytes = DocumentViewer::kMemoryBudget / 8 * 3;
constexpr qint64 kMaxRasterBytes = DocumentViewer::kMemoryBudget / 4;
constexpr qint64 kMaxShownBytes = DocumentViewer::kMemoryBudget / 8;
constexpr qint64 kMaxDecodeBytes = DocumentViewer::kMemoryBudget / 2;

qint64 area(const QSize& size);
// The size within maxPixels that keeps the proportions of size (size itself when it fits).
QSize fitPixels(const QSize& size, qint64 maxPixels);
// The bytes a picture of that size and pixel format holds.
qint64 imageBytes(const QSize& size, QImage::Format format);

// A PDF page's pixels at zoom 1: the screen's.
constexpr double kScreenDpi = 96.0;

// How a picture's page is read, decided from its header alone.
struct DecodePlan {
    QSize natural;          // the page as shown (turned as the file says), invalid when unknown
    bool tooLarge = false;  // even a scaled decode would not fit the budget
};
// Sets the reader up for the page it stands at (turned as the file says; decoded scaled down
// by the reader itself where it can, as a JPEG's reader can) and says how it will read.
DecodePlan planDecode(QImageReader& reader);

// Whether a BMP file holds the pixel rows its header promises (Qt's reader shows a file cut
// short as if it were whole, the missing rows black); true for what it cannot tell (RLE).
bool bmpHoldsItsRows(const QString& path);

// A picture's page decoded within kMaxPageBytes, at its own depth; null when it cannot be read
// (tooLarge set when it is too large to be).
QImage decodePicture(const QString& path, const QByteArray& format, int page, bool* tooLarge = nullptr);

// The picture smooth-scaled down to `to`, a band at a time, so that a page of few bits a pixel
// is never converted whole to 32 bits; grey stays grey (8 bits a pixel), colour is 32 bits.
QImage scaledDown(const QImage& source, const QSize& to);

struct RenderJob {
    enum Kind {
        PdfPage,      // the whole page at `scale`
        PdfPart,      // `part` of the page at `scale`
        Picture,      // the picture's page decoded
        Scale,        // `from` scaled down to `size`
    };
    Kind kind = PdfPage;
    int page = 0;
    double scale = 0;       // pixels a pixel of the page at zoom 1 (a PDF page at 96 dots an inch)
    QRect part;             // PdfPart: in pixels at `scale`
    QSize size;             // Scale
    QImage from;            // Scale: the picture's decoded page (shared, never changed)
    qint64 fromKey = 0;     // which that is, kept when `from` is let go

    bool same(const RenderJob& other) const;

    static RenderJob pdfPage(int page, double scale);
    static RenderJob pdfPart(int page, double scale, const QRect& part);
    static RenderJob picture(int page);
    static RenderJob scaled(int page, const QImage& from, const QSize& size);
};

struct RenderResult {
    RenderJob job;          // as asked, without `from`
    QImage image;           // null: it could not be made
    bool tooLarge = false;  // a picture's page too large to decode
};

class PageRenderer {
public:
    using Deliver = std::function<void(const RenderResult&)>;
    // Results are handed to deliver on the receiver's thread, while the receiver lives.
    PageRenderer(QObject* receiver, Deliver deliver);
    // Returns at once: a job under way is stopped where it can be and finishes on its own
    // thread, and nothing more is delivered.
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // The file the jobs are done on from now on: a PDF file of pdfPages pages, or a picture of
    // that format. What was asked on the file before is dropped.
    void open(const QString& path, bool pdf, int pdfPages, const QByteArray& format);
    void close();
    // What the view needs now, the most needed first, in place of what was asked before. A job
    // under way that is not among them is stopped where it can be, and its result dropped.
    void want(const QList<RenderJob>& jobs);
    // A job asked for or under way.
    bool busy() const;
    // Drops what was asked and waits for a job under way to end (before the viewer prints, so
    // that the printer's pages and a render are not held at once).
    void idle();

    // Shared by the viewer's side and the thread, which keeps it while it ends a job.
    struct State;

private:
    std::shared_ptr<State> s_;
};

} // namespace ferrow::viewer
