/*
 * Gathers what reading and writing share: code page 1252 conversion, recognising RTF by its
 * opening, measuring plain text against the display bounds, turning an extent into a refusal
 * phrase, and keeping pictures. addImage puts a decoded picture into the document's resources and
 * also stores its encoded bytes in a hash held in a dynamic property of the document, under the
 * same name. imageData looks in that hash first and only re-encodes the resource as PNG when the
 * name is not there. Names are derived from a hash of the kept bytes, so adding the same picture
 * twice gives the same name and overwrites the same entries.
 */
#include "richtext/Rtf.h"

#include "richtext/RtfPrivate.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QVariantHash>

#include <algorithm>

namespace ferrow::rtf {

namespace detail {

namespace {
// 0x80-0x9F of code page 1252; 0 where the code page leaves the byte undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

// Bytes 0x80-0x9F are looked up in the table; a slot holding 0 falls back to the character of the
// same number, as every other byte does (Latin-1).
QChar fromCp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t c = kCp1252High[byte - 0x80];
        return c ? QChar(c) : QChar(byte);
    }
    return QChar(byte);
}

// The reverse of fromCp1252: ASCII and 0xA0-0xFF map to themselves, anything else needs a linear
// search of the 32 table slots, and a character found nowhere gives 0.
unsigned char toCp1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == u && u != 0)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

} // namespace detail

namespace {

// Works on both QByteArray and QString, since both index to something comparable with a char. Only
// spaces, tabs, CR and LF may come first, and the match is case-sensitive: "  {\rtf1" is RTF,
// "{\RTF1" is not.
template <class Text> bool startsAsRtf(const Text& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    static const char head[] = "{\\rtf";
    for (int k = 0; k < 5; ++k, ++i)
        if (i >= text.size() || text[i] != head[k])
            return false;
    return true;
}

// The original bytes of each picture, by resource name, kept on the document itself so that
// every copy of a document's pictures travels with it.
const char* const kImageBytesProperty = "ferrowRtfImageBytes";

// Pictures beyond this many pixels are refused: a few bytes of a hostile file must not make
// us allocate gigabytes.
constexpr qint64 kMaxImagePixels = 40LL * 1000 * 1000;

} // namespace

// A CR directly followed by LF counts as one line end, and the text's end closes a last paragraph,
// so an empty string is one empty paragraph. Example: "a\tb\r\nc" gives 2 paragraphs, 4
// characters, 2 runs, longest 3, 1 tab. A non-empty line counts as exactly one run.
Extent plainTextExtent(const QString& text)
{
    Extent e;
    qint64 length = 0, tabs = 0;
    auto endParagraph = [&] {
        ++e.paragraphs;
        if (length > 0)
            ++e.runs;
        e.longestParagraph = std::max(e.longestParagraph, length);
        e.tabs += tabs;
        e.mostTabsInAParagraph = std::max(e.mostTabsInAParagraph, tabs);
        e.mostRunsInAParagraph = std::max<qint64>(e.mostRunsInAParagraph, length > 0 ? 1 : 0);
        length = tabs = 0;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;
        if (u == '\r' || u == '\n' || u == 0x2029) {
            endParagraph();
            continue;
        }
        ++e.characters;
        ++length;
        if (u == '\t')
            ++tabs;
    }
    endParagraph();
    return e;
}

// The checks run in table order and the first bound exceeded names the refusal. Bounds are printed
// with US English digit grouping, so 20,001 paragraphs give "more than 20,000 paragraphs".
QString tooLargeToShow(const Extent& e)
{
    using namespace detail;
    const struct {
        qint64 value, bound;
        const char* phrase;
    } checks[] = {
        {e.paragraphs, kMaxParagraphs, "more than %1 paragraphs"},
        {e.characters, kMaxCharacters, "more than %1 characters"},
        {e.longestParagraph, kMaxParagraphLength, "a paragraph of more than %1 characters"},
        {e.runs, kMaxRuns, "more than %1 changes of format"},
        {e.mostRunsInAParagraph, kMaxParagraphRuns, "a paragraph with more than %1 changes of format"},
        {e.tabs, kMaxTabCharacters, "more than %1 tabs"},
        {e.mostTabsInAParagraph, kMaxParagraphTabs, "a paragraph with more than %1 tabs"},
        {e.picturePixels, kMaxDocumentPixels, "pictures of more than %1 pixels"},
    };
    // A value equal to its bound still passes; only a value above it refuses.
    for (const auto& c : checks)
        if (c.value > c.bound)
            return QString::fromLatin1(c.phrase).arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(c.bound));
    return {};
}

bool isRtf(const QByteArray& data) { return startsAsRtf(data); }
bool isRtf(const QString& text) { return startsAsRtf(text); }

// The format is read from the header before any decoding, so data Qt does not recognise is refused
// without further work.
QString addImage(QTextDocument* document, const QByteArray& encoded)
{
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return {};
    const QSize size = reader.size();
    // The header's size is checked before read(), so a small file claiming a huge picture is
    // refused before its pixels are allocated; the decoded image is checked again because some
    // headers give no size.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        return {};
    const QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > kMaxImagePixels)
        return {};

    // PNG and JPEG keep their encoded bytes unchanged; any other readable format is re-encoded as
    // PNG, so the kept bytes are always one of the two kinds the writer can store.
    QByteArray kept = encoded;
    QString suffix = QStringLiteral("png");
    if (format == "jpeg" || format == "jpg")
        suffix = QStringLiteral("jpg");
    else if (format != "png") {
        kept.clear();
        QBuffer out(&kept);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
    }
    // The name is the first 20 hex digits of the SHA-1 of the kept bytes plus the suffix, so
    // identical pictures share one resource.
    const QString name = QStringLiteral("rtfimage-%1.%2")
                             .arg(QString::fromLatin1(QCryptographicHash::hash(kept, QCryptographicHash::Sha1).toHex().left(20)),
                                  suffix);
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    // The property is fetched, extended and set back as a whole, because the property holds a copy
    // of the hash; a missing property gives an empty hash.
    QVariantHash bytes = document->property(kImageBytesProperty).toHash();
    bytes.insert(name, kept);
    document->setProperty(kImageBytesProperty, bytes);
    return name;
}

// Pictures added by addImage come back byte for byte; others are taken from the resource, which
// may hold a QImage, a QPixmap or encoded bytes, and are re-encoded as PNG.
QByteArray imageData(const QTextDocument* document, const QString& name)
{
    const QVariantHash bytes = document->property(kImageBytesProperty).toHash();
    const auto kept = bytes.constFind(name);
    if (kept != bytes.constEnd())
        return kept->toByteArray();

    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (resource.userType() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.userType() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else if (resource.userType() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    // No resource under the name, or one that does not decode, gives an empty result.
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

} // namespace ferrow::rtf
