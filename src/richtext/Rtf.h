#pragma once
// Rich text as word processors exchange it: reading RTF into a QTextDocument and writing a
// QTextDocument out as RTF. Reports and templates are stored in this form, and "Save to File"
// writes it, so what we write must open in other word processors with the same text and
// formatting.
//
// What is read: font and colour tables, bold, italic, underline, strike-through, sizes,
// colours, super/subscript, alignment, indents, space before and after, tab stops, line,
// paragraph and page breaks, \'hh bytes in the document's or the font's code page, \uN
// characters, the text of bullets, fields and simple tables (cells separated by tabs, a
// paragraph per row) and PNG or JPEG pictures. Everything else (style sheets, headers,
// footers, notes, drawing objects, other picture kinds) is skipped. Reading never takes more
// than a pass over the text: malformed or hostile input (unbalanced or deeply nested groups,
// huge numbers, truncated files) gives whatever text could be recovered, and a document too
// large for Qt to lay out in reasonable time is refused before it is built.
//
// What is written: plain 7-bit text ({\rtf1\ansi ...}), every run in its own group with its
// whole character format, every paragraph with its whole paragraph format, characters beyond
// ASCII as \uN with a code page 1252 fallback, pictures as PNG or JPEG (\pngblip, \jpegblip).
// The user's text is always escaped, so braces and backslashes in it stay text.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace ferrow::rtf {

// RTF measures in twips (1/1440 inch); QTextDocument lays out in pixels of 1/96 inch.
constexpr double kTwipsPerPixel = 15.0;

// True when the text is an RTF document ("{\rtf" after optional blanks).
bool isRtf(const QByteArray& data);
bool isRtf(const QString& text);

// How much a document asks of Qt's layout. Qt lays a document out in time and memory that grow
// with its paragraphs and characters, and a paragraph in time that grows with the square of its
// length, its format changes and its tabs; pictures are held decoded.
struct Extent {
    qint64 paragraphs = 0;
    qint64 characters = 0;
    qint64 runs = 0;                  // stretches of text in one character format, pictures
    qint64 longestParagraph = 0;      // characters
    qint64 mostRunsInAParagraph = 0;
    qint64 tabs = 0;
    qint64 mostTabsInAParagraph = 0;
    qint64 picturePixels = 0;
};
// The extent of plain text as a document holds it: its lines are paragraphs.
Extent plainTextExtent(const QString& text);
// What makes a document of that extent too large to be shown, as a plain phrase ("more than
// 50,000 paragraphs"); empty when it can be shown. The bounds lie far above any real report and
// well below what keeps the window busy for seconds.
QString tooLargeToShow(const Extent& extent);

// Replaces the document's content with the RTF's. Text that is not RTF is taken as plain
// text. Bytes read from a file are taken as the RTF's own 8-bit characters. A document too
// large to be shown is not built: the document is left empty, false is returned and whyNot
// (when given) says why.
bool read(const QByteArray& rtf, QTextDocument* document, QString* whyNot = nullptr);
bool read(const QString& rtf, QTextDocument* document, QString* whyNot = nullptr);

// The document as RTF (7-bit ASCII only).
QString write(const QTextDocument* document);

// Adds a PNG or JPEG picture to the document's resources and returns the name an image format
// refers to it by; the encoded bytes are kept, so writing the document stores the picture as
// it came. Other picture kinds that Qt can read are kept as PNG. Empty when the data is no
// picture (or an unreasonably large one).
QString addImage(QTextDocument* document, const QByteArray& encoded);
// The encoded picture (PNG or JPEG) behind an image name; for pictures the document got some
// other way (pasted, loaded by URL) the picture encoded as PNG. Empty when there is none.
QByteArray imageData(const QTextDocument* document, const QString& name);

} // namespace ferrow::rtf
