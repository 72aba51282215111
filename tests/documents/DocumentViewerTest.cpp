// The document viewer: PDF pages drawn to images, images shown, pages stepped, printing, and
// hostile or merely large files kept within the viewer's memory budget.
#include "viewer/DocumentViewer.h"
#include "controls/Services.h"

#include <QFile>
#include <QPixmap>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <poppler-qt6.h>

namespace {

const QString kFixtures = QStringLiteral(FERROW_FIXTURES "/documents");

bool dark(const QImage& image, double x, double y)
{
    return qGray(image.pixel(int(image.width() * x), int(image.height() * y))) < 64;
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

    // A picture whose header reads but whose pixels do not is not shown either.
    QTemporaryDir dir;
    QFile png(kFixtures + "/scan.png"), damaged(dir.filePath("damaged.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly) && damaged.open(QIODevice::WriteOnly));
    damaged.write(png.read(64));
    damaged.close();
    EXPECT_FALSE(viewer.showImage(damaged.fileName()));
    EXPECT_TRUE(viewer.isEmpty());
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
    viewer.print();
    EXPECT_FALSE(QFile::exists(out)) << "nothing shown, nothing printed";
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
            mostHeld = std::max(mostHeld, viewer.heldBytes());
        };
        ASSERT_TRUE(pdf ? viewer.showPdf(path) : viewer.showImage(path));
        ASSERT_EQ(viewer.pageCount(), c.pages);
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

