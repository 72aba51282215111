// Writing RTF. Every paragraph states its whole paragraph format after \pard and every run
// sits in a group of its own with its whole character format, so no reader depends on what
// an earlier run or paragraph left behind. The output is plain ASCII: the user's characters
// beyond it go out as \uN with a code page 1252 byte (or "?") for readers that predate
// Unicode, and the user's braces and backslashes are escaped.
#include "richtext/Rtf.h"

#include "richtext/RtfPrivate.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace ferrow::rtf {

namespace {

// Multiplies by kTwipsPerPixel and rounds to the nearest whole twip, so each length in the output
// is an integer.
int twips(double pixels) { return int(std::lround(pixels * kTwipsPerPixel)); }

// Appends text with every RTF special character escaped.
void appendEscaped(QString& out, const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '{': out += QLatin1String("\\{"); continue;
        case '}': out += QLatin1String("\\}"); continue;
        // These characters have RTF control symbols of their own; the space after a control word
        // only ends the word and is not printed.
        case '\t': out += QLatin1String("\\tab "); continue;
        case 0x2028: out += QLatin1String("\\line "); continue;
        case 0x00A0: out += QLatin1String("\\~"); continue;
        case 0x00AD: out += QLatin1String("\\-"); continue;
        case 0x2011: out += QLatin1String("\\_"); continue;
        default: break;
        }
        // Other control characters, DEL and the object replacement character are dropped; pictures
        // are written by write() from image fragments, never through this text path.
        if (u < 0x20 || u == 0x7F || u == 0xFFFC)
            continue;
        if (u < 0x80) {
            out += c;
            continue;
        }
        // \uN takes a signed 16-bit number; the fallback that follows counts as one character
        // (\uc1 in the header).
        out += QLatin1String("\\u") + QString::number(int(short(u)));
        const unsigned char fallback = detail::toCp1252(c);
        if (fallback)
            out += QStringLiteral("\\'%1").arg(uint(fallback), 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char('?');
    }
}

// The font and colour tables fill up while the body is built, because charWords registers each
// font and colour it meets, so write() can emit the header only after the body is complete.
class Writer {
public:
    explicit Writer(const QTextDocument* document) : doc_(document)
    {
        // The default family is always font 0, matching \deff0 in the header; a document whose
        // default font has no family gets Arial.
        defaultFamily_ = document->defaultFont().family();
        if (defaultFamily_.isEmpty())
            defaultFamily_ = QStringLiteral("Arial");
        const QFont f = document->defaultFont();
        // Point size fallback: pointSizeF if set, else the pixel size times 0.75, else 12; a 16 px
        // default font gives 12 pt.
        defaultPoints_ = f.pointSizeF() > 0 ? f.pointSizeF() : (f.pixelSize() > 0 ? f.pixelSize() * 0.75 : 12.0);
        fonts_ << defaultFamily_;
    }

    QString write();

private:
    int fontIndex(QString family);
    int colorIndex(const QColor& color);
    QString charWords(const QTextCharFormat& f);
    QString blockWords(const QTextBlockFormat& f) const;
    void writePicture(QString& out, const QTextImageFormat& f);

    const QTextDocument* doc_;
    QString defaultFamily_;
    double defaultPoints_ = 12;
    QStringList fonts_;
    QList<QColor> colors_;   // the colour table from index 1 (0 is "automatic")
};

// Returns the family's font table index, appending it on first use; matching is by exact string.
// Semicolons are removed because the table ends each name with ";", and an empty family maps to
// the default family at index 0.
int Writer::fontIndex(QString family)
{
    family.remove(QLatin1Char(';'));
    if (family.isEmpty())
        family = defaultFamily_;
    int i = fonts_.indexOf(family);
    if (i < 0) {
        fonts_ << family;
        i = int(fonts_.size()) - 1;
    }
    return i;
}

// Returns a 1-based colour table index and adds the colour on first use. Matching uses rgb(),
// which ignores alpha, so two colours that differ only in transparency share one entry. Example:
// red gives 1, blue gives 2, then red again gives 1.
int Writer::colorIndex(const QColor& color)
{
    const QColor rgb = color.toRgb();
    for (int i = 0; i < colors_.size(); ++i)
        if (colors_[i].rgb() == rgb.rgb())
            return i + 1;
    colors_ << rgb;
    return int(colors_.size());
}

// Returns the run's complete character words with no trailing delimiter; callers add the space or
// the next word. It also fills fonts_ and colors_ as a side effect.
QString Writer::charWords(const QTextCharFormat& f)
{
    QString w;
    // Qt keeps an older single family beside the list; a pasted run may carry either.
    QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = f.stringProperty(QTextFormat::FontFamily);
    w += QStringLiteral("\\f%1").arg(fontIndex(family));
    double points = f.fontPointSize();
    if (points <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (points <= 0)
        points = defaultPoints_;
    // \fs counts half points, so 10.5 pt gives 21; the clamp keeps the value between 1 and 1638
    // points.
    w += QStringLiteral("\\fs%1").arg(std::clamp(int(std::lround(points * 2)), 2, 3276));
    // Weights from DemiBold upward come out as plain bold; lighter weights are not marked.
    if (f.fontWeight() >= QFont::DemiBold)
        w += QLatin1String("\\b");
    if (f.fontItalic())
        w += QLatin1String("\\i");
    if (f.fontUnderline() || f.underlineStyle() != QTextCharFormat::NoUnderline)
        w += QLatin1String("\\ul");
    if (f.fontStrikeOut())
        w += QLatin1String("\\strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        w += QLatin1String("\\super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        w += QLatin1String("\\sub");
    // Colours are written only when a brush is set; otherwise the reader's default text colour and
    // no highlight apply.
    if (f.foreground().style() != Qt::NoBrush)
        w += QStringLiteral("\\cf%1").arg(colorIndex(f.foreground().color()));
    if (f.background().style() != Qt::NoBrush)
        w += QStringLiteral("\\chcbpat%1").arg(colorIndex(f.background().color()));
    return w;
}

QString Writer::blockWords(const QTextBlockFormat& f) const
{
    QString w = QStringLiteral("\\pard");
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        w += QLatin1String("\\pagebb");
    // Centre is tested before justify and right; Leading, Left and no alignment all fall through
    // to \ql. AlignTrailing maps to right whatever the text direction.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        w += QLatin1String("\\qc");
    else if (a & Qt::AlignJustify)
        w += QLatin1String("\\qj");
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        w += QLatin1String("\\qr");
    else
        w += QLatin1String("\\ql");
    // Example: leftMargin 10 px with indent 2 and an indentWidth of 40 px gives 90 px, which is
    // converted to twips for \li.
    const double left = f.leftMargin() + f.indent() * doc_->indentWidth();
    w += QStringLiteral("\\li%1\\ri%2\\fi%3").arg(twips(left)).arg(twips(f.rightMargin())).arg(twips(f.textIndent()));
    // Zero spacing is left out because \pard already resets space before and after to zero.
    if (f.topMargin() > 0)
        w += QStringLiteral("\\sb%1").arg(twips(f.topMargin()));
    if (f.bottomMargin() > 0)
        w += QStringLiteral("\\sa%1").arg(twips(f.bottomMargin()));
    // Each tab's type word must come before its \tx; left tabs have no type word.
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            w += QLatin1String("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            w += QLatin1String("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            w += QLatin1String("\\tqdec");
        w += QStringLiteral("\\tx%1").arg(twips(tab.position));
    }
    return w;
}

// Embeds the image as hex. It writes nothing, so the picture is lost, when imageData returns no
// bytes or the reader cannot tell the image's size.
void Writer::writePicture(QString& out, const QTextImageFormat& f)
{
    const QByteArray bytes = imageData(doc_, f.name());
    if (bytes.isEmpty())
        return;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray kind = reader.format().toLower();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return;
    // Missing display dimensions come from the pixel aspect ratio: a 200x100 image with width 50
    // gets height 25, and with neither set the pixel size is used.
    double width = f.width() > 0 ? f.width() : 0;
    double height = f.height() > 0 ? f.height() : 0;
    if (width <= 0 && height <= 0) {
        width = size.width();
        height = size.height();
    } else if (width <= 0) {
        width = height * size.width() / size.height();
    } else if (height <= 0) {
        height = width * size.height() / size.width();
    }
    // \picw and \pich give the stored pixel size, and \picwgoal and \pichgoal give the display
    // size in twips.
    out += QStringLiteral("{\\pict%1\\picw%2\\pich%3\\picwgoal%4\\pichgoal%5\n")
               .arg(kind == "png" ? QLatin1String("\\pngblip") : QLatin1String("\\jpegblip"))
               .arg(size.width())
               .arg(size.height())
               .arg(twips(width))
               .arg(twips(height));
    const QByteArray hex = bytes.toHex();
    // Hex is split into lines of 128 characters (64 bytes); readers ignore the newlines inside
    // picture data.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out += QString::fromLatin1(hex.mid(i, 128));
        out += QLatin1Char('\n');
    }
    out += QLatin1Char('}');
}

QString Writer::write()
{
    QString body;
    for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
        body += blockWords(block.blockFormat());
        // The list marker is written as its own group in the block's character format, ahead of
        // the text. A list whose itemText is empty gets a bullet (U+2022), and the tab after it
        // separates the marker from the text.
        if (QTextList* list = block.textList()) {
            QString marker = list->itemText(block);
            if (marker.isEmpty())
                marker = QString(QChar(0x2022));
            body += QLatin1Char('{') + charWords(block.charFormat()) + QLatin1Char(' ');
            appendEscaped(body, marker + QLatin1Char('\t'));
            body += QLatin1Char('}');
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                // An image fragment can hold several adjacent identical images, so one picture is
                // written for each 0xFFFC in its text.
                for (QChar c : fragment.text())
                    if (c.unicode() == 0xFFFC)
                        writePicture(body, image);
                continue;
            }
            body += QLatin1Char('{') + charWords(format) + QLatin1Char(' ');
            appendEscaped(body, fragment.text());
            body += QLatin1Char('}');
        }
        // The paragraph mark carries the block's own character format: an empty line keeps
        // its height.
        body += QLatin1String("{\\plain") + charWords(block.charFormat()) + QLatin1String("\\par}\n");
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deftab%1\n")
                      .arg(twips(doc_->defaultTextOption().tabStopDistance()));
    out += QLatin1String("{\\fonttbl");
    // Fonts are written in index order, so each \fN in the body names the entry fontIndex
    // returned.
    for (int i = 0; i < fonts_.size(); ++i) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 ").arg(i);
        appendEscaped(out, fonts_[i]);
        out += QLatin1String(";}");
    }
    // The lone ";" is colour 0, the automatic entry, so colors_[0] becomes \cf1 as colorIndex
    // promised.
    out += QLatin1String("}\n{\\colortbl;");
    for (const QColor& c : colors_)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QLatin1String("}\n");
    out += body;
    out += QLatin1String("}\n");
    return out;
}

} // namespace

// Each call uses a fresh Writer, so the font and colour tables never carry over between documents.
QString write(const QTextDocument* document) { return Writer(document).write(); }

} // namespace ferrow::rtf
