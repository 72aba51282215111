#pragma once
// Letter pages as an office scanner makes them, for the document viewer's tests and benchmark:
// a black block at the top left, then lines of small text down the page, at a resolution.
#include <QImage>
#include <QString>

namespace testing_support {

enum class ScanFile {
    Jpeg,        // the page in colour, as a JPEG
    Tiff,        // the page at 1 bit a pixel, as a TIFF
    Pdf,         // a Letter PDF page holding the page as one 1-bit image, as a scanner's PDF does
    ColourPdf,   // a Letter PDF page holding the page in colour, as one JPEG image
};

// The page, 8.5 x 11 inches at dpi dots an inch (greys only where colour is false).
QImage scanPage(int dpi, bool colour);
// Writes the page at dpi as that kind of file; the path, or empty when it could not be written.
QString writeScan(const QString& path, ScanFile kind, int dpi);

} // namespace testing_support
