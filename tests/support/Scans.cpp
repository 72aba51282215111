/*
 * Draws a synthetic scanned Letter page and writes it as a JPEG, a TIFF or a hand-built PDF.
 * scanPage makes the image; writeScan takes colour from the file kind, then encodes the image. For
 * the two PDF kinds, pdfOfImage wraps the encoded bits in a five-object PDF, which write saves. An
 * empty string marks any failure, from an image too large to allocate to a failed save.
 */
#include "support/Scans.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>

namespace testing_support {

QImage scanPage(int dpi, bool colour)
{
    // The page is 8.5 by 11 inches, so 300 dpi gives 2550 by 3300 pixels; a size that cannot be
    // allocated gives a null image, which is returned as it is.
    QImage page(dpi * 17 / 2, dpi * 11, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    if (page.isNull())
        return page;
    page.fill(Qt::white);
    QPainter painter(&page);
    // The block is 2 inches wide and 1 inch high.
    painter.fillRect(QRect(0, 0, dpi * 2, dpi), colour ? QColor(20, 20, 110) : QColor(Qt::black));
    QFont font(QStringLiteral("DejaVu Sans"));
    // The text is an eighth of an inch high, at least 4 pixels: 37 pixels at 300 dpi.
    font.setPixelSize(std::max(4, dpi / 8));
    painter.setFont(font);
    painter.setPen(colour ? QColor(40, 40, 40) : QColor(Qt::black));
    // A fixed seed gives the same words on every call and every run.
    QRandomGenerator words(7);
    // Lines are a fifth of an inch apart, from 1.5 inches down to half an inch above the bottom;
    // each line gets random lowercase words of 2 to 9 letters until it has at least 90 characters.
    for (int y = dpi * 3 / 2; y < page.height() - dpi / 2; y += dpi / 5) {
        QString line;
        while (line.size() < 90) {
            for (int i = int(words.bounded(2, 10)); i > 0; --i)
                line += QChar(u'a' + words.bounded(26));
            line += u' ';
        }
        painter.drawText(dpi / 2, y, line);
    }
    return page;
}

namespace {

// A one-page Letter PDF whose page is the image stream given, drawn over the whole page.
QByteArray pdfOfImage(const QByteArray& stream, const QByteArray& imageDict)
{
    // Scales the unit image to 612 by 792 points, Letter size in PDF units, and draws it over the
    // page.
    const QByteArray content = "612 0 0 792 0 0 cm /Scan Do";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /XObject << /Scan 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image " + imageDict + " /Length " + QByteArray::number(stream.size()) +
            " >>\nstream\n" + stream + "\nendstream"};
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Each object's byte offset is taken before the object is written, because the cross-reference
    // table must say where each one starts.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the free head of the table, so the count is one more than the number of objects;
    // each entry is a ten-digit offset, a five-digit generation and a type.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

QString writeScan(const QString& path, ScanFile kind, int dpi)
{
    const bool colour = kind == ScanFile::Jpeg || kind == ScanFile::ColourPdf;
    QImage page = scanPage(dpi, colour);
    if (page.isNull())
        return {};
    bool written = false;
    switch (kind) {
    case ScanFile::Jpeg:
        written = page.save(path, "JPEG", 80);
        break;
    case ScanFile::Tiff: {
        QImageWriter writer(path, "tiff");
        writer.setCompression(1); // LZW
        written = writer.write(page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
        break;
    }
    case ScanFile::Pdf: {
        // 1 bit a pixel, a set bit black as a scanner's pages have it (/Decode says so).
        const QImage mono = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        // The mono palette's order decides the meaning of a bit, so the colour at index 0 settles
        // whether /Decode must invert the bits.
        const bool zeroIsBlack = qGray(mono.color(0)) < 128;
        // Rows are packed to whole bytes, and any scan-line padding beyond that is dropped: a
        // 2550-pixel row takes (2550 + 7) / 8 = 319 bytes.
        const qsizetype stride = (mono.width() + 7) / 8;
        QByteArray bits;
        bits.reserve(stride * mono.height());
        for (int y = 0; y < mono.height(); ++y)
            bits.append(reinterpret_cast<const char*>(mono.constScanLine(y)), stride);
        const QByteArray decode = zeroIsBlack ? "" : " /Decode [1 0]";
        // qCompress puts a 4-byte length in front of a zlib stream; mid(4) drops it, leaving the
        // stream that FlateDecode reads.
        written = write(path, pdfOfImage(qCompress(bits, 6).mid(4),
                                          "/Width " + QByteArray::number(mono.width()) + " /Height " +
                                              QByteArray::number(mono.height()) +
                                              " /ColorSpace /DeviceGray /BitsPerComponent 1" + decode +
                                              " /Filter /FlateDecode"));
        break;
    }
    case ScanFile::ColourPdf: {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        // The colour PDF embeds the JPEG bytes unchanged, for DCTDecode to decode.
        written = buffer.open(QIODevice::WriteOnly) && page.save(&buffer, "JPEG", 80) &&
                  write(path, pdfOfImage(jpeg, "/Width " + QByteArray::number(page.width()) + " /Height " +
                                                   QByteArray::number(page.height()) +
                                                   " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"));
        break;
    }
    }
    // Any failed step, including a failed open or a short write, gives an empty string.
    return written ? path : QString();
}

} // namespace testing_support
