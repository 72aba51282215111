// The document viewer: PDF pages drawn to images, images shown, pages stepped, and printing.
#include "viewer/DocumentViewer.h"
#include "controls/Services.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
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

} // namespace
