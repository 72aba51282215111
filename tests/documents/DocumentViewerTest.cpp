// The document viewer: PDF pages drawn to images, images shown, pages stepped, printing,
// scans drawn off the window's thread, files that cannot be read said so, and hostile or merely
// large files kept within the viewer's memory budget.
#include "viewer/DocumentViewer.h"
#include "controls/Services.h"
#include "support/Messages.h"
#include "support/Scans.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <poppler-qt6.h>

using testing_support::ScanFile;

namespace {

const QString kFixtures = QStringLiteral(FERROW_FIXTURES "/documents");

bool dark(const QImage& image, double x, double y)
{
    return qGray(image.pixel(int(image.width() * x), int(image.height() * y))) < 64;
}

// Runs events until the page in view is drawn in full (the viewer decodes and renders on a
// thread of its own).
void settle(const ferrow::DocumentViewer& viewer)
{
    QCoreApplication::processEvents();
    while (viewer.isRendering()) {
        QThread::msleep(2);
        QCoreApplication::processEvents();
    }
}

TEST(DocumentViewer, DrawsPdfPagesToImages)
{
    ferrow::DocumentViewer viewer;
    ASSERT_TRUE(viewer.showPdf(kFixtures + "/two-pages.pdf"));
    ASSERT_EQ(viewer.pageCount(), 2);
    // The first page has its black square on the left, the second on the right.
    const QImage first = viewer.renderPage(0, 400), second = viewer.renderPage(1, 400);
    ASSERT_EQ(first.size(), QSize(400, 200));
    EXPECT_TRUE(dark(first, 0.25, 0.5));
    EXPECT_FALSE(dark(first, 0.75, 0.5));
    EXPECT_FALSE(dark(second, 0.25, 0.5));
    EXPECT_TRUE(dark(second, 0.75, 0.5));

    viewer.nextPage();
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), 1) << "no page after the last";
    viewer.previousPage();
    EXPECT_EQ(viewer.currentPage(), 0);
}

TEST(DocumentViewer, ShowsImagesAndRefusesWhatItCannotRead)
{
    ferrow::DocumentViewer viewer;
    EXPECT_TRUE(viewer.showImage(kFixtures + "/scan.png"));
    EXPECT_EQ(viewer.pageCount(), 1);
    EXPECT_EQ(viewer.renderPage(0, 80).size(), QSize(80, 60));
    EXPECT_TRUE(viewer.showImage(kFixtures + "/photo.jpg"));
    ASSERT_TRUE(viewer.showImage(kFixtures + "/two-frames.tif")) << "TIFF scans need Qt's TIFF reader";
    EXPECT_EQ(viewer.pageCount(), 2) << "each frame of a TIFF is a page";
    const QImage second = viewer.renderPage(1, 40);
    ASSERT_FALSE(second.isNull());
    EXPECT_GT(qBlue(second.pixel(30, 15)), 128) << "the second frame is the blue one";
    EXPECT_FALSE(viewer.showImage(kFixtures + "/two-pages.pdf"));
    EXPECT_TRUE(viewer.isEmpty()) << "a failed show leaves nothing shown";
    EXPECT_FALSE(viewer.showPdf(kFixtures + "/photo.jpg"));
    EXPECT_TRUE(viewer.isEmpty());
}

// Whether the page in view is drawn at (x, y): dark there, as the top left of every page made
// here is.
bool darkAt(const ferrow::DocumentViewer& viewer, int x = 40, int y = 40)
{
    return qGray(const_cast<ferrow::DocumentViewer&>(viewer).grab().toImage().pixel(x, y)) < 64;
}

// An ordinary 600-dpi Letter scan shows as a colour JPEG, a 1-bit TIFF and a PDF, at the
// viewer's width and zoomed in all the way, within the budget; the 1-bit page is kept at 1 bit
// a pixel.
TEST(DocumentViewer, ShowsA600DpiScanWithinItsBudget)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        ScanFile kind;
        const char* file;
    } cases[] = {
        {"a colour JPEG", ScanFile::Jpeg, "scan.jpg"},
        {"a 1-bit TIFF", ScanFile::Tiff, "scan.tif"},
        {"a PDF of a 1-bit scan", ScanFile::Pdf, "scan.pdf"},
    };
    ferrow::DocumentViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testing_support::writeScan(dir.filePath(c.file), c.kind, 600);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(c.kind == ScanFile::Pdf ? viewer.showPdf(path) : viewer.showImage(path));
        settle(viewer);
        EXPECT_EQ(viewer.message(), QString());
        EXPECT_TRUE(darkAt(viewer)) << "the page at the viewer's width";
        EXPECT_LE(viewer.heldBytes(), ferrow::DocumentViewer::kMemoryBudget);
        if (c.kind == ScanFile::Tiff)
            EXPECT_LT(viewer.heldBytes(), 5100 * 6600 / 8 + (qint64(2) << 20)) << "kept at 1 bit a pixel";
        viewer.setZoom(8);
        settle(viewer);
        EXPECT_EQ(viewer.message(), QString());
        EXPECT_TRUE(darkAt(viewer)) << "the page at eight times";
        EXPECT_LE(viewer.heldBytes(), ferrow::DocumentViewer::kMemoryBudget);
        viewer.setZoom(0);
    }
}

// showPdf returns before the page is rendered (a blank page shows meanwhile); a zoom step shows
// the page at the scale it had until the new one is there; and once it is, scrolling the page
// with PgDown draws from what is rendered, asking for nothing more.
TEST(DocumentViewer, DrawsOffTheWindowsThreadAndScrollsWithoutDrawingAgain)
{
    QTemporaryDir dir;
    const QString path = testing_support::writeScan(dir.filePath("scan.pdf"), ScanFile::Pdf, 600);
    ASSERT_FALSE(path.isEmpty());
    ferrow::DocumentViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    ASSERT_TRUE(viewer.showPdf(path));
    EXPECT_TRUE(viewer.isRendering());
    EXPECT_EQ(viewer.heldBytes(), 0);
    EXPECT_FALSE(darkAt(viewer)) << "a blank page until the page is rendered";
    settle(viewer);
    EXPECT_TRUE(darkAt(viewer));

    viewer.setZoom(8);
    EXPECT_TRUE(viewer.isRendering());
    EXPECT_TRUE(darkAt(viewer)) << "the page at the scale it had, meanwhile";
    settle(viewer);
    const qint64 held = viewer.heldBytes();

    auto* scroll = viewer.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const int top = scroll->verticalScrollBar()->value();
    for (int step = 0; step < 10; ++step) {
        SCOPED_TRACE(step);
        QKeyEvent pgDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(scroll, &pgDown);
        QCoreApplication::processEvents();
        EXPECT_FALSE(viewer.isRendering()) << "a scroll step asks for no new render";
        // Lines of text in view, not a blank page.
        const QImage shot = viewer.grab().toImage();
        bool text = false;
        for (int y = 0; y < shot.height() && !text; y += 2)
            for (int x = 100; x < 700 && !text; ++x)
                text = qGray(shot.pixel(x, y)) < 64;
        EXPECT_TRUE(text);
    }
    EXPECT_GT(scroll->verticalScrollBar()->value(), top);
    EXPECT_EQ(viewer.heldBytes(), held);
}

// Files the viewer cannot show, each said so in its place, with nothing shown or printed.
TEST(DocumentViewer, SaysWhyAFileCannotBeShown)
{
    QTemporaryDir dir;
    auto file = [&dir](const QString& name, const QByteArray& bytes) {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        return out.fileName();
    };
    auto read = [](const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray pdf = read(kFixtures + "/two-pages.pdf"), png = read(kFixtures + "/scan.png");
    QByteArray noise(20000, 0);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // A BMP whose header promises 3000 x 3000 pixels of 24 bits and holds a few hundred bytes.
    QByteArray bmp("BM");
    auto le32 = [&bmp](quint32 v) { bmp.append(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [&bmp](quint16 v) { bmp.append(reinterpret_cast<const char*>(&v), 2); };
    le32(54 + 3000 * 3000 * 3), le32(0), le32(54), le32(40), le32(3000), le32(3000), le16(1), le16(24), le32(0),
        le32(3000 * 3000 * 3), le32(2835), le32(2835), le32(0), le32(0);
    bmp += QByteArray(300, char(0x80));

    const QString cannot = QStringLiteral("This file cannot be shown.");
    const struct {
        const char* what;
        QString path;
        bool pdf;
        QString sentence;
    } cases[] = {
        {"an empty PDF file", file("empty.pdf", {}), true, QStringLiteral("This file is empty, so it cannot be shown.")},
        {"an empty JPEG file", file("empty.jpg", {}), false, QStringLiteral("This file is empty, so it cannot be shown.")},
        {"a PDF header and then noise", file("noise.pdf", "%PDF-1.4\n" + noise), true, cannot},
        {"a PDF cut in half", file("half.pdf", pdf.left(pdf.size() / 2)), true, cannot},
        {"a PNG named .pdf", file("picture.pdf", png), true,
         QStringLiteral("This file is not a PDF file, so it cannot be shown.")},
        {"a PDF named .jpg", file("document.jpg", pdf), false, cannot},
        {"a program named .tif", file("program.tif", "\x7f" "ELF\x02\x01\x01" + noise), false, cannot},
        {"a BMP whose header lies", file("lying.bmp", bmp), false, cannot},
        {"a PNG cut after its header", file("cut.png", png.left(64)), false, cannot},
    };
    ferrow::DocumentViewer viewer;
    viewer.resize(600, 400);
    viewer.show();
    testing_support::MessageRecorder messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(viewer.showPdf(kFixtures + "/two-pages.pdf"));
        // Known from the file's first bytes, or once its page fails to decode.
        const bool shown = c.pdf ? viewer.showPdf(c.path) : viewer.showImage(c.path);
        settle(viewer);
        EXPECT_FALSE(shown && viewer.message().isEmpty());
        EXPECT_EQ(viewer.message(), c.sentence);
        ASSERT_TRUE(viewer.isEmpty()) << "nothing of the file before stays either";
        // The sentence is what the viewer shows, across its middle.
        const QImage shot = viewer.grab().toImage();
        bool words = false;
        for (int y = shot.height() / 2 - 12; y < shot.height() / 2 + 12 && !words; ++y)
            for (int x = 0; x < shot.width() && !words; ++x)
                words = qGray(shot.pixel(x, y)) < 100;
        EXPECT_TRUE(words) << "no words in the pane";
        messages.clear();
        viewer.print();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, "No document is shown, so there is nothing to print.");
    }
}

// One printer, which writes a PDF file; the dialog is told the pages and may choose a range.
class PdfPrinter : public ferrow::Printers {
public:
    explicit PdfPrinter(QString path) : path_(std::move(path)) {}
    QStringList printerNames() override { return {"PDF"}; }
    bool choosePrinter(QPrinter& printer, QWidget*, const ferrow::PrintOffer& offer) override
    {
        offered = offer.pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, from);
        }
        return true;
    }
    int offered = 0;
    int from = 0; // set: the dialog's range is this one page

private:
    QString path_;
};

// Every page prints, or the one page of the dialog's range.
TEST(DocumentViewer, PrintsEveryPageOrTheDialogsRange)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("printed.pdf");
    auto* printer = new PdfPrinter(out);
    ferrow::setPrinters(std::unique_ptr<ferrow::Printers>(printer));
    ferrow::DocumentViewer viewer;
    testing_support::MessageRecorder messages;
    viewer.print();
    EXPECT_FALSE(QFile::exists(out)) << "nothing shown, nothing printed";
    ASSERT_EQ(messages.shown().size(), 1) << "and the user is told";
    EXPECT_EQ(messages.last().text, "No document is shown, so there is nothing to print.");
    EXPECT_EQ(messages.last().title, "Document Not Printed");
    messages.clear();
    ASSERT_TRUE(viewer.showPdf(kFixtures + "/two-pages.pdf"));
    viewer.print();
    EXPECT_EQ(printer->offered, 2);
    std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(out);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->numPages(), 2);

    printer->from = 2;
    viewer.print();
    printed = Poppler::Document::load(out);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->numPages(), 1);
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    ferrow::setPrinters(nullptr);
}

// A TIFF of `pages` RGBA pages of width x height whose IFDs all point to one Deflate strip of
// a uniform colour: a few hundred kilobytes that decode to many times the memory.
QString writeTiff(const QString& path, int width, int height, int pages, bool withPixels)
{
    QByteArray strip;
    if (withPixels) {
        QByteArray raw(qsizetype(width) * height * 4, char(0x20));
        for (qsizetype i = 3; i < raw.size(); i += 4)
            raw[i] = char(0xff);
        strip = qCompress(raw, 1).mid(4); // a zlib stream, as TIFF's Deflate wants
    } else {
        strip = qCompress(QByteArray(16, 0)).mid(4); // never decoded: the page is refused first
    }
    QByteArray out("II*\0\0\0\0\0", 8);
    auto u16 = [&](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
    const quint32 stripAt = quint32(out.size());
    out += strip;
    const quint32 bitsAt = quint32(out.size());
    for (int i = 0; i < 4; ++i)
        u16(8);
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 4);
    const struct { quint16 tag, type; quint32 value; } entries[] = {
        {256, 4, quint32(width)}, {257, 4, quint32(height)}, {258, 3, bitsAt}, {259, 3, 8}, {262, 3, 2},
        {273, 4, stripAt}, {277, 3, 4}, {278, 4, quint32(height)}, {279, 4, quint32(strip.size())},
        {284, 3, 1}, {338, 3, 2}};
    for (int page = 0; page < pages; ++page) {
        u16(quint16(std::size(entries)));
        for (const auto& e : entries) {
            u16(e.tag);
            u16(e.type);
            u32(e.tag == 258 ? 4 : 1);
            if (e.type == 3 && e.tag != 258) {
                u16(quint16(e.value));
                u16(0);
            } else {
                u32(e.value);
            }
        }
        u32(page + 1 < pages ? quint32(out.size() + 4) : 0);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() ? path : QString();
}

// A one-page PDF of width x height points, its left half black, with a line of text at its top
// whose letters are a tenth of the page high.
QString writePdf(const QString& path, double width, double height)
{
    const QByteArray w = QByteArray::number(width, 'f', 0), h = QByteArray::number(height, 'f', 0);
    const QByteArray content = "0 0 0 rg 0 0 " + QByteArray::number(width / 2, 'f', 0) + " " + h + " re f BT /F1 " +
                               QByteArray::number(height / 10, 'f', 0) + " Tf 0 " +
                               QByteArray::number(height * 0.9, 'f', 0) + " Td (Ferrow) Tj ET";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
            "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray out = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << int(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = int(out.size());
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() ? path : QString();
}

// This process's resident memory in bytes (now, or its peak), from /proc/self/status.
qint64 residentBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts the peak over from what is resident now; false where the kernel does not allow it.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

TEST(DocumentViewer, KeepsEveryFileAndZoomWithinItsMemoryBudget)
{
    QTemporaryDir dir;
    const struct {
        const char* file;
        std::function<QString(const QString&)> make;
        int pages;
        QString sentence; // shown at first, at the viewer's width; empty: the page shows
    } cases[] = {
        {"16 TIFF pages of 5700x5700 sharing one strip", [](const QString& p) { return writeTiff(p, 5700, 5700, 16, true); },
         16, {}},
        {"a 4000x4000 TIFF scan", [](const QString& p) { return writeTiff(p, 4000, 4000, 1, true); }, 1, {}},
        {"a 9000x9000 TIFF, too large to decode", [](const QString& p) { return writeTiff(p, 9000, 9000, 1, false); }, 1,
         QStringLiteral("This file is too large to preview.")},
        {"a PDF page of 612x1,000,000 pt", [](const QString& p) { return writePdf(p, 612, 1e6); }, 1, {}},
        {"a PDF page of 14,400x14,400 pt", [](const QString& p) { return writePdf(p, 14400, 14400); }, 1, {}},
        {"a PDF page of 612x14,000,000 pt", [](const QString& p) { return writePdf(p, 612, 14e6); }, 1,
         QStringLiteral("This page is too large to show at this zoom.")},
    };
    ferrow::DocumentViewer viewer;
    viewer.resize(800, 600);
    viewer.show();
    // Some of the page in view is dark, as every page made here is at its top left.
    auto showsPage = [&viewer] {
        settle(viewer);
        const QImage shot = viewer.grab().toImage();
        return qGray(shot.pixel(40, 40)) < 64;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const bool pdf = QString::fromLatin1(c.file).contains("PDF");
        const QString path = c.make(dir.filePath(pdf ? "file.pdf" : "file.tif"));
        ASSERT_FALSE(path.isEmpty());
        const bool peakFromHere = resetPeak();
        const qint64 baseline = residentBytes("VmRSS:");
        qint64 mostHeld = 0;
        auto step = [&] {
            viewer.grab();
            settle(viewer);
            mostHeld = std::max(mostHeld, viewer.heldBytes());
        };
        ASSERT_TRUE(pdf ? viewer.showPdf(path) : viewer.showImage(path));
        ASSERT_EQ(viewer.pageCount(), c.pages);
        settle(viewer);
        EXPECT_EQ(viewer.message(), c.sentence);
        EXPECT_EQ(showsPage(), c.sentence.isEmpty());
        step();
        for (int i = 0; i < 20; ++i) {
            viewer.zoomIn();
            step();
        }
        if (c.sentence.isEmpty()) {
            EXPECT_TRUE(showsPage()) << "zoomed in as far as it goes";
            EXPECT_EQ(viewer.message(), QString());
        }
        for (int i = 0; i < 20; ++i) {
            viewer.zoomOut();
            step();
        }
        viewer.setZoom(0);
        if (c.pages > 1) {
            viewer.nextPage();
            step();
            viewer.setPage(c.pages - 1);
            step();
            EXPECT_TRUE(showsPage()) << "the last page";
        }
        // Printed page by page, each decoded or rendered only while it prints, no larger than
        // the budget allows.
        const QString out = dir.filePath("printed.pdf");
        ferrow::setPrinters(std::make_unique<PdfPrinter>(out));
        viewer.print();
        ferrow::setPrinters(nullptr);
        std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(out);
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->numPages(), c.pages);
        EXPECT_LE(mostHeld, ferrow::DocumentViewer::kMemoryBudget);
        if (peakFromHere) {
            // What the libraries hold besides the viewer's own images (fonts, the decoder's
            // buffers) is allowed a little.
            const qint64 grown = residentBytes("VmHWM:") - baseline;
            EXPECT_LE(grown, ferrow::DocumentViewer::kMemoryBudget + (qint64(64) << 20))
                << "grew by " << grown / (1 << 20) << " MB";
        }
        viewer.clear();
    }
}

} // namespace

