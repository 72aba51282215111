// Reading and writing RTF: documents survive a write and a read with their text and formats,
// files a word processor wrote read with the text and formats it shows, and no input makes
// the reader crash or hang.
#include "richtext/Rtf.h"
#include "support/CpuTime.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

// Encodes a solid image of one colour in the named format, so tests get real picture bytes without
// fixture files; the bytes are whatever QImage::save writes into the buffer.
QByteArray encodedImage(const char* format, QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The family a run is shown in: its first named family, or the document's default family when it
// names none, so a run that names the default and one that inherits it describe alike.
QString family(const QTextDocument& doc, const QTextCharFormat& f)
{
    const QString named = f.fontFamilies().toStringList().value(0);
    return named.isEmpty() ? doc.defaultFont().family() : named;
}

// fontPointSize() is 0 when the format sets no size, and then the document's default size is the
// one shown.
double points(const QTextDocument& doc, const QTextCharFormat& f)
{
    return f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
}

// The formats a reader of the document sees, as text: one line per paragraph with its
// paragraph format, then each run of equally formatted text with its character format.
// Pictures show as their bytes' hash and shown size.
QString describe(const QTextDocument& doc)
{
    QString out;
    // Each paragraph becomes one line of the description, from the first block to the last.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Alignment is masked to its horizontal bits so vertical flags cannot make equal
        // paragraphs differ; page tells only whether a break is forced before the paragraph.
        out += QStringLiteral("<p align=%1 l=%2 r=%3 fi=%4 sb=%5 sa=%6 page=%7 tabs=")
                   .arg(int(bf.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(bf.leftMargin())
                   .arg(bf.rightMargin())
                   .arg(bf.textIndent())
                   .arg(bf.topMargin())
                   .arg(bf.bottomMargin())
                   .arg(bool(bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
        // Each tab stop is written as position:type, so a left tab at 96 adds "96:0,".
        for (const QTextOption::Tab& t : bf.tabPositions())
            out += QStringLiteral("%1:%2,").arg(t.position).arg(int(t.type));
        out += QLatin1Char('>');
        // A run's format key is printed only when it changes, so neighbouring fragments with equal
        // formats read as one run; the key starts empty in each paragraph, so every line shows its
        // first format.
        QString lastKey;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // A picture is one character carrying an image format; it is described by the first 8
            // hex digits of the MD5 of its stored bytes and the size it is shown at.
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                const QByteArray bytes = ferrow::rtf::imageData(&doc, img.name());
                const QSize natural = QImage::fromData(bytes).size();
                // A set width or height wins over the picture's own size: the PNG built at 30x20
                // and given 60x40 describes as 60x40, the JPEG given none as 16x16.
                out += QStringLiteral("[img %1 %2x%3]")
                           .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8)))
                           .arg(img.width() > 0 ? img.width() : natural.width())
                           .arg(img.height() > 0 ? img.height() : natural.height());
                // Clearing the key makes the text after a picture print its format again even when
                // unchanged.
                lastKey.clear();
                continue;
            }
            // Boldness counts from DemiBold up, and a colour with no brush shows as "-", so an
            // unset colour and a set one never describe alike.
            const QString key =
                QStringLiteral("{%1 %2%3%4%5%6 v%7 fg=%8 bg=%9}")
                    .arg(family(doc, f))
                    .arg(points(doc, f))
                    .arg(f.fontWeight() >= QFont::DemiBold ? " b" : "")
                    .arg(f.fontItalic() ? " i" : "")
                    .arg(f.fontUnderline() ? " u" : "")
                    .arg(f.fontStrikeOut() ? " s" : "")
                    .arg(int(f.verticalAlignment()))
                    .arg(f.foreground().style() == Qt::NoBrush ? QString("-") : f.foreground().color().name())
                    .arg(f.background().style() == Qt::NoBrush ? QString("-") : f.background().color().name());
            if (key != lastKey)
                out += key;
            lastKey = key;
            out += frag.text();
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// A fixture that cannot be opened fails the test, yet the caller goes on with the bytes readAll
// gives.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(FERROW_FIXTURES "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Compared as standard strings, which failures print readably.
std::string str(const QString& s) { return s.toStdString(); }

// The paragraphs' texts, one a line.
std::string blockTexts(const QTextDocument& doc)
{
    QStringList texts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        texts << b.text();
    return texts.join('\n').toStdString();
}

// Joined the same way as blockTexts, so an expected list of paragraphs compares with a document.
std::string lines(const QStringList& texts) { return texts.join('\n').toStdString(); }

// The character format of the first character of `text` in the document.
QTextCharFormat formatOf(QTextDocument& doc, const QString& text)
{
    // find selects the first match; a cursor one past its start reports the first matched
    // character's format, since QTextCursor::charFormat gives the format of the character before
    // the position.
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor c(&doc);
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// The paragraph format of the block holding the first match.
QTextBlockFormat blockOf(QTextDocument& doc, const QString& text)
{
    return doc.find(text).block().blockFormat();
}

// A named round-trip case: build fills an empty document through a cursor at its start.
struct RoundTrip {
    const char* name;
    std::function<void(QTextCursor&)> build;
};

TEST(Rtf, WrittenDocumentsReadBackWithTheirTextAndFormats)
{
    // One picture of each encoding, so both must survive a write and a read.
    const QByteArray png = encodedImage("PNG", Qt::blue, {30, 20});
    const QByteArray jpeg = encodedImage("JPEG", Qt::green, {16, 16});
    const RoundTrip cases[] = {
        {"plain", [](QTextCursor& c) { c.insertText("Hello world"); }},
        {"character formats",
         [](QTextCursor& c) {
             // f is reset between groups, so each run carries only its own setting, except "bold
             // italic", which adds italic to bold.
             QTextCharFormat f;
             c.insertText("plain ", f);
             f.setFontWeight(QFont::Bold);
             c.insertText("bold ", f);
             f.setFontItalic(true);
             c.insertText("bold italic ", f);
             f = QTextCharFormat();
             f.setFontUnderline(true);
             c.insertText("underlined ", f);
             f = QTextCharFormat();
             f.setFontStrikeOut(true);
             c.insertText("struck ", f);
             f = QTextCharFormat();
             f.setFontPointSize(18);
             f.setFontFamilies({"Courier New"});
             c.insertText("large courier ", f);
             f = QTextCharFormat();
             f.setForeground(QColor("#c00000"));
             f.setBackground(QColor("#ffff00"));
             c.insertText("red on yellow ", f);
             f = QTextCharFormat();
             f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
             c.insertText("up", f);
             // f holds nothing else, so "up" and "down" are neighbouring runs that differ only in
             // vertical alignment and must not merge.
             f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
             c.insertText("down", f);
         }},
        {"paragraph formats",
         [](QTextCursor& c) {
             // The first paragraph gets its format through setBlockFormat, the later ones through
             // insertBlock, so the writer sees formats set both ways.
             QTextBlockFormat b;
             b.setAlignment(Qt::AlignHCenter);
             c.setBlockFormat(b);
             c.insertText("centred");
             b.setAlignment(Qt::AlignRight);
             c.insertBlock(b);
             c.insertText("right");
             b = QTextBlockFormat();
             b.setAlignment(Qt::AlignJustify);
             b.setLeftMargin(48);
             b.setRightMargin(24);
             // A negative indent with a left margin is a hanging indent: the first line starts 24
             // left of the rest.
             b.setTextIndent(-24);
             b.setTopMargin(8);
             b.setBottomMargin(12);
             c.insertBlock(b);
             c.insertText("justified, hanging indent, space around");
             b = QTextBlockFormat();
             b.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(288, QTextOption::RightTab),
                                QTextOption::Tab(384, QTextOption::CenterTab)});
             b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
             c.insertBlock(b);
             c.insertText("a\tb\tc\td");
         }},
        {"text that looks like markup, and characters beyond ASCII",
         [](QTextCursor& c) {
             // Braces, backslashes and escape-like sequences as literal text: the writer has to
             // escape them or the reader would take them as groups and control words.
             c.insertText(QString::fromUtf8("{\\b not bold} \\par \\'41 \\u65? }{"));
             c.insertBlock();
             c.insertText(QString::fromUtf8("Café – “quoted” € Ωμέγα Привет 日本語 😀"));
             c.insertBlock();
             // A line separator, a no-break space and a tab inside one paragraph must come back as
             // those characters, not as a new paragraph or spaces.
             c.insertText(QString("line") + QChar::LineSeparator + "break" + QChar(0x00A0) + "nbsp\ttab");
         }},
        {"empty paragraphs", [](QTextCursor& c) {
             c.insertText("a");
             c.insertBlock();
             // The second paragraph stays empty, the third begins with a 24-point character format
             // before its text, and an empty paragraph ends the document.
             QTextCharFormat big;
             big.setFontPointSize(24);
             c.insertBlock(QTextBlockFormat(), big);
             c.insertText("b");
             c.insertBlock();
         }},
        {"pictures", [&](QTextCursor& c) {
             c.insertText("png ");
             QTextImageFormat img;
             img.setName(ferrow::rtf::addImage(c.document(), png));
             // Only the PNG gets a shown size, twice its own 30x20; the JPEG shows at its own
             // size.
             img.setWidth(60);
             img.setHeight(40);
             c.insertImage(img);
             c.insertText(" jpeg ");
             QTextImageFormat jpg;
             jpg.setName(ferrow::rtf::addImage(c.document(), jpeg));
             c.insertImage(jpg);
         }},
    };
    for (const RoundTrip& rt : cases) {
        SCOPED_TRACE(rt.name);
        QTextDocument original;
        // A fixed default lets describe resolve inherited families and sizes to known values.
        original.setDefaultFont(QFont("DejaVu Sans", 10));
        QTextCursor cursor(&original);
        rt.build(cursor);
        const QString rtf = ferrow::rtf::write(&original);
        for (QChar c : rtf)
            ASSERT_LT(c.unicode(), 0x80) << "RTF is written as 7-bit text";
        QTextDocument copy;
        copy.setDefaultFont(QFont("Liberation Serif", 15)); // what we wrote must not depend on it
        ferrow::rtf::read(rtf, &copy);
        // The copy names fonts and sizes that the original took from its default.
        copy.setDefaultFont(original.defaultFont());
        // Plain text is compared apart from formats, so a change in text alone is reported on its
        // own.
        EXPECT_EQ(str(copy.toPlainText()), str(original.toPlainText()));
        EXPECT_EQ(str(describe(copy)), str(describe(original))) << str(rtf);
    }
}

TEST(Rtf, ReadsWhatAWordProcessorWrote)
{
    QTextDocument doc;
    // The expected paragraphs are the text the word processor shows, including a line break inside
    // one paragraph and escaped braces and a backslash.
    ferrow::rtf::read(fixture("formatted.rtf"), &doc);
    EXPECT_EQ(blockTexts(doc),
              lines({"Plain bold italic underlined struck large red sans.", "Centered", "Right",
                           "Justified and indented paragraph that is long enough to wrap onto a second line "
                           "when it is laid out on the page.",
                           "A\tB\tC", QString("Line one") + QChar::LineSeparator + "line two",
                           QString::fromUtf8("Café – “quoted” € Ωμέγα Привет 日本語 {braces} \\backslash")}));
    // Words are looked up by their first occurrence, so "Plain" checks the opening run: normal
    // weight, 12 points, DejaVu Serif.
    EXPECT_EQ(formatOf(doc, "Plain").fontWeight(), QFont::Normal);
    EXPECT_EQ(formatOf(doc, "Plain").fontPointSize(), 12);
    EXPECT_EQ(str(formatOf(doc, "Plain").fontFamilies().toStringList().join('|')), "DejaVu Serif");
    EXPECT_EQ(formatOf(doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(doc, "italic").fontItalic());
    EXPECT_TRUE(formatOf(doc, "underlined").fontUnderline());
    EXPECT_TRUE(formatOf(doc, "struck").fontStrikeOut());
    EXPECT_EQ(formatOf(doc, "large").fontPointSize(), 18);
    EXPECT_EQ(formatOf(doc, "red").foreground().color(), QColor("#c9211e"));
    EXPECT_EQ(str(formatOf(doc, "sans").fontFamilies().toStringList().join('|')), "DejaVu Sans");
    EXPECT_EQ(blockOf(doc, "Centered").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockOf(doc, "Right").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QTextBlockFormat justified = blockOf(doc, "Justified");
    EXPECT_EQ(justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Lengths are pixels at 96 to the inch, so 0.25 in is the 24 of the right margin and indent.
    EXPECT_DOUBLE_EQ(justified.leftMargin(), 48);   // 0.5 in
    EXPECT_DOUBLE_EQ(justified.rightMargin(), 24);
    EXPECT_DOUBLE_EQ(justified.textIndent(), 24);
    // Exactly the two stops the file sets, in order, each with its kind.
    const QList<QTextOption::Tab> tabs = blockOf(doc, "A\tB").tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_DOUBLE_EQ(tabs[0].position, 96);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_DOUBLE_EQ(tabs[1].position, 288);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);

    QTextDocument lists;
    ferrow::rtf::read(fixture("listtable.rtf"), &lists);
    // A bulleted item reads as a space, a bullet, a tab and its text, and each table row as one
    // paragraph of its cells joined by tabs, an empty cell giving two tabs in a row.
    EXPECT_EQ(blockTexts(lists),
              lines({"Before the list", QString::fromUtf8(" •\tFirst item"), QString::fromUtf8(" •\tSecond item"),
                           "Unit\tType\tDue", "T-12\t\t3/1/2024", "After the table"}));
    EXPECT_DOUBLE_EQ(blockOf(lists, "First item").leftMargin(), 48);

    QTextDocument picture;
    ferrow::rtf::read(fixture("picture.rtf"), &picture);
    // A picture reads as a single object replacement character, U+FFFC.
    EXPECT_EQ(str(picture.toPlainText()), str(QString("Picture: ") + QChar(0xFFFC) + " end."));
    QTextCursor c(&picture);
    // "Picture: " is 9 characters, so the picture is at index 9 and a cursor at position 10
    // reports its format.
    c.setPosition(10);
    ASSERT_TRUE(c.charFormat().isImageFormat());
    const QTextImageFormat img = c.charFormat().toImageFormat();
    // At 96 to the inch, 0.8 in is 76.8 and 0.4 in is 38.4.
    EXPECT_NEAR(img.width(), 76.8, 0.01); // 0.8 in
    EXPECT_NEAR(img.height(), 38.4, 0.01);
    // The stored bytes decode to the picture's own 8x4 pixels, whatever size it is shown at.
    const QImage image = QImage::fromData(ferrow::rtf::imageData(&picture, img.name()));
    EXPECT_EQ(image.size(), QSize(8, 4));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

TEST(Rtf, TextThatIsNotRtfIsPlainText)
{
    QTextDocument doc;
    // Text that is not RTF reads as plain text: braces stay and the newline splits paragraphs.
    ferrow::rtf::read(QString("Dear {client}\nsecond line"), &doc);
    EXPECT_EQ(str(doc.toPlainText()), "Dear {client}\nsecond line");
    // Reading empty text into the same document leaves it empty, so a read replaces what was
    // there.
    ferrow::rtf::read(QString(), &doc);
    EXPECT_TRUE(doc.isEmpty());
}

TEST(Rtf, ReadsCharactersOfCodePagesAndUnicode)
{
    struct Case {
        const char* name;
        const char* rtf;
        const char* text;
    };
    const Case cases[] = {
        {"code page 1252 by default", "{\\rtf1\\ansi caf\\'e9 \\'80}", "café €"},
        {"the document's code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При"},
        {"a font's character set", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f0 a{\\f1 \\'e4\\'e0}}", "aда"},
        {"a double-byte code page", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}", "あい"},
        {"unicode with fallbacks skipped", "{\\rtf1 \\u1087\\'3f{\\uc2\\u1088??}x}", "прx"},
        {"a character beyond 16 bits", "{\\rtf1 \\u-10179?\\u-8704?}", "😀"},
        {"a bullet of a symbol font", "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\'b7}", "•"},
        {"8-bit characters of a file", "{\\rtf1\\ansi caf\xe9}", "café"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // Cases go in as bytes, so the raw 0xE9 of the last case reaches the reader undecoded and
        // must come out as é.
        ferrow::rtf::read(QByteArray(c.rtf), &doc);
        EXPECT_EQ(str(doc.toPlainText()), c.text);
    }
}

// Hostile or broken input, each with the text that must come out of it.
TEST(Rtf, MalformedInputGivesWhatTextItCan)
{
    struct Case {
        const char* name;
        QString rtf;
        QString text;
    };
    // 100,000 opening and closing braces, nesting far beyond any real document, closed in one case
    // and left open in another.
    const QString deepOpen(100000, '{'), deepClose(100000, '}');
    QString manyFonts = "{\\rtf1{\\fonttbl";
    QString fontRuns;
    // 5,000 font table entries, each used by its own one-character run, with \par after every
    // 1,000 runs, so the text comes out in lines of 1,000 x's.
    for (int i = 0; i < 5000; ++i) {
        manyFonts += QString("{\\f%1 Nofont%1;}").arg(i);
        fontRuns += QString("{\\f%1 x}").arg(i);
        if (i % 1000 == 999)
            fontRuns += "\\par ";
    }
    manyFonts += "}" + fontRuns + "}";
    const Case cases[] = {
        {"unclosed document", "{\\rtf1 abc{\\b def", "abcdef"},
        {"stray closing braces", "{\\rtf1 a}}}}b", "a"},
        {"deep nesting", "{\\rtf1 " + deepOpen + "deep" + deepClose + " after}", "deep after"},
        {"deep nesting never closed", "{\\rtf1 " + deepOpen + "x", "x"},
        {"huge numbers", "{\\rtf1\\fs99999999999999999999999 a\\li-99999999999999999 b\\u99999999999 c\\uc99999999 d}", "abd"},
        {"huge negative unicode", "{\\rtf1 \\u-99999999999?x}", "x"},
        {"binary longer than the file", "{\\rtf1 a\\bin99999999999 bcd}", "a"},
        {"truncated escape", "{\\rtf1 a\\'4", "a4"},
        {"truncated control word", "{\\rtf1 a\\", "a"},
        {"bad hex escape", "{\\rtf1 a\\'zzb}", "azzb"},
        {"unknown destination", "{\\rtf1 a{\\*\\mystery {nested} text}b}", "ab"},
        {"picture with garbage", "{\\rtf1 a{\\pict\\pngblip 89504e47zz0d0a}b}", "ab"},
        {"picture never closed", "{\\rtf1 a{\\pict\\pngblip 89504e47", "a"},
        {"font table without entries", "{\\rtf1{\\fonttbl;;;}\\f99 x}", "x"},
        {"colour index beyond the table", "{\\rtf1{\\colortbl;\\red1;}\\cf999\\highlight999 x}", "x"},
        {"tab stops beyond reason", "{\\rtf1" + QString("\\tx100").repeated(10000) + " x}", "x"},
        {"row and cell without a table", "{\\rtf1 \\cell\\row\\row a\\cell b}", "\n\na\tb"},
        {"thousands of fonts", manyFonts, (QString(1000, 'x') + "\n").repeated(4) + QString(1000, 'x')},
        {"characters Qt reserves", "{\\rtf1 a\\u65532?\\u8233?b\\u0?c}", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Timing starts before the document exists, so the bound covers both reading and layout.
        testing_support::CpuTime cpu;
        QTextDocument doc;
        ferrow::rtf::read(c.rtf, &doc);
        // Asking for the size makes Qt lay the document out, so input that reads fast but lays out
        // slowly still fails the time bound.
        doc.documentLayout()->documentSize(); // laid out as the editor would
        EXPECT_EQ(str(doc.toPlainText()), str(c.text));
        EXPECT_LT(cpu.elapsedMs(), 10000) << "read and laid out without a blow-up of work";
    }
}

// A PNG that claims a size and holds no pixels: what a hostile file needs to make a reader
// allocate the memory of the size it claims.
QByteArray pngHeader(quint32 width, quint32 height, char tag)
{
    // The CRC-32 a PNG chunk carries, computed bit by bit with the reflected polynomial, starting
    // from all ones and inverted at the end.
    auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char b : bytes) {
            crc ^= quint8(b);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Big-endian bytes, the order PNG uses for lengths, sizes and CRCs.
    auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    // Length of the data, type, data, then the CRC over type and data.
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
    };
    const QByteArray ihdr = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // Signature, header, a text chunk holding the tag, an empty data chunk and the end chunk; the
    // tag keeps pictures of equal size from having equal bytes.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("tEXt", QByteArray("n\0", 2) + tag) +
           chunk("IDAT", QByteArray()) + chunk("IEND", QByteArray());
}

// Qt lays out what a few megabytes of RTF describe in minutes and gigabytes: a document beyond
// a bound is refused within a moment and left unbuilt, with what makes it too large; one at
// the bound is read. Plain text is held to the same bounds.
TEST(Rtf, ADocumentTooLargeToLayOutIsRefusedQuickly)
{
    // Each paragraph is `each` followed by \par, and `last` comes just before the closing brace.
    auto rtf = [](int paragraphs, const QString& each, const QString& last = QString()) {
        return "{\\rtf1 " + (each + "\\par ").repeated(paragraphs) + last + "}";
    };
    // Two runs in different formats, so each repetition adds two changes of format.
    const QString twoRuns = "{\\b x}{\\i y}";
    QString pictures;
    // Tags a to f give six pictures, each claiming 6000x6000 = 36,000,000 pixels, 216,000,000 in
    // all, past the bound though no pixel is stored.
    for (char tag = 'a'; tag < 'g'; ++tag)
        pictures += "{\\pict\\pngblip " + QString::fromLatin1(pngHeader(6000, 6000, tag).toHex()) + "}";
    struct Case {
        const char* name;
        QString atBound;    // empty: none
        QString beyond;
        const char* why;
    };
    // Each bound is met exactly by atBound and passed by one in beyond: 100 paragraphs of 10,000
    // x's are 1,000,000 characters, and one more x is refused; 50 paragraphs of 1,000 twoRuns make
    // 100,000 changes, and one more bold run is refused.
    const Case cases[] = {
        {"paragraphs", rtf(20000, ""), rtf(20001, ""), "more than 20,000 paragraphs"},
        {"lines of plain text", QString("a\n").repeated(19999) + "a", QString("a\n").repeated(20000) + "a",
         "more than 20,000 paragraphs"},
        {"characters", rtf(100, QString(10000, 'x')), rtf(100, QString(10000, 'x'), "x"),
         "more than 1,000,000 characters"},
        {"a paragraph's characters", rtf(1, QString(10000, 'x')), rtf(1, QString(10001, 'x')),
         "a paragraph of more than 10,000 characters"},
        {"changes of format", rtf(50, twoRuns.repeated(1000)), rtf(50, twoRuns.repeated(1000), "{\\b x}"),
         "more than 100,000 changes of format"},
        {"a paragraph's changes of format", rtf(1, twoRuns.repeated(1000)), rtf(1, twoRuns.repeated(1000) + "{\\b x}"),
         "a paragraph with more than 2,000 changes of format"},
        {"tabs", rtf(250, QString("\\tab").repeated(200)), rtf(250, QString("\\tab").repeated(200), "\\tab"),
         "more than 50,000 tabs"},
        {"a paragraph's tabs", rtf(1, QString("\\tab").repeated(200)), rtf(1, QString("\\tab").repeated(201)),
         "a paragraph with more than 200 tabs"},
        {"pixels of pictures", QString(), "{\\rtf1 " + pictures + "}", "pictures of more than 200,000,000 pixels"},
        {"8 MB of empty paragraphs", QString(), rtf(2000000, ""), "more than 20,000 paragraphs"},
        {"8 MB of empty lines", QString(), QString(8000000, '\n'), "more than 20,000 paragraphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.atBound.isEmpty()) {
            QTextDocument doc;
            // why starts non-empty, so the check below shows that an accepted read clears it.
            QString why = "not cleared";
            EXPECT_TRUE(ferrow::rtf::read(c.atBound, &doc, &why));
            EXPECT_EQ(str(why), "");
            EXPECT_FALSE(doc.isEmpty());
        }
        QTextDocument doc;
        // The document holds text before the refused read, so the final check shows that text is
        // dropped too.
        ferrow::rtf::read(QString("{\\rtf1 earlier text}"), &doc);
        // Timing starts after the earlier read, so only the refused read counts against the bound.
        testing_support::CpuTime cpu;
        QString why;
        EXPECT_FALSE(ferrow::rtf::read(c.beyond, &doc, &why));
        EXPECT_LT(cpu.elapsedMs(), 5000) << "refused without being laid out";
        EXPECT_EQ(str(why), c.why);
        EXPECT_TRUE(doc.isEmpty()) << "nothing of the refused document, nor of the one before";
    }
}

// Mutations of real documents, the same ones on every machine however busy: the reader neither
// crashes nor hangs, and whatever it read survives our own write and read unchanged.
TEST(Rtf, FuzzedInputNeverBreaksTheReader)
{
    // Seeds are the three word-processor files and one document of our own written as RTF, with
    // bold text, markup-like characters, a euro sign and a picture.
    QList<QByteArray> seeds = {fixture("formatted.rtf"), fixture("listtable.rtf"), fixture("picture.rtf")};
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        c.insertText(QString::fromUtf8("Bold € {x} \\y"), f);
        QTextImageFormat img;
        img.setName(ferrow::rtf::addImage(&doc, encodedImage("PNG", Qt::red, {4, 4})));
        c.insertImage(img);
        seeds << ferrow::rtf::write(&doc).toLatin1();
    }
    // Every prefix of one file: truncation at each point.
    const QByteArray whole = seeds[0];
    // n runs from 0 to the full size, so the empty input and the whole file are read too.
    for (int n = 0; n <= whole.size(); ++n) {
        QTextDocument doc;
        ferrow::rtf::read(whole.left(n), &doc);
    }

    const char* const tokens[] = {"{",      "}",         "\\",      "\\'",   "\\'f",   "\\u",      "\\u-",
                                  "\\uc",   "\\bin",     "\\bin5 ", "\\*",   "\\pict", "\\pngblip", "\\fonttbl",
                                  "\\colortbl", "\\par", "\\cell", "\\row",  "\\tx",   "\\fs",     "\\f",
                                  "99999999999999999999", "-", " ", ";", "\\fcharset128 ", "\\ansicpg932",
                                  "\\'82\\'a0", "\r\n", "\\line", "\\page", "\\plain", "\\pard", "\\v"};
    // Broken pictures make the image readers complain on every run.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // A fixed seed: std::mt19937's sequence is fixed by the standard, so every machine runs the
    // same mutations.
    std::mt19937 random(20240612);
    // Returns 0 to n-1; max keeps the modulus at least 1, so an empty input picks 0 instead of
    // dividing by zero.
    auto pick = [&](int n) { return int(random() % unsigned(std::max(1, n))); };
    constexpr int kFuzzRuns = 20000;
    for (int run = 0; run < kFuzzRuns; ++run) {
        QByteArray input = seeds[pick(seeds.size())];
        const int edits = 1 + pick(8);
        for (int e = 0; e < edits; ++e) {
            // at runs from 0 to the size inclusive, so an insert can append and a truncation can
            // keep everything.
            const int at = pick(input.size() + 1);
            switch (pick(5)) {
            // at is clamped to the last byte because it may equal the size.
            case 0: if (!input.isEmpty()) input[std::min<int>(at, input.size() - 1)] = char(pick(256)); break;
            case 1: input.insert(at, tokens[pick(std::size(tokens))]); break;
            // Removes up to 63 bytes; a removal past the end stops at the end.
            case 2: input.remove(at, pick(64)); break;
            // Copies up to 255 bytes of the input into itself, repeating groups and control words.
            case 3: input.insert(at, input.mid(pick(input.size()), pick(256))); break;
            case 4: input.truncate(at); break;
            }
        }
        QTextDocument doc;
        ferrow::rtf::read(input, &doc);
        QTextDocument again;
        // Whatever was read must keep its plain text through our own write and read.
        ferrow::rtf::read(ferrow::rtf::write(&doc), &again);
        ASSERT_EQ(str(again.toPlainText()), str(doc.toPlainText())) << input.toStdString();
    }
    // Restores the message handler that was set before the loop silenced image reader warnings.
    qInstallMessageHandler(previous);
}

} // namespace
