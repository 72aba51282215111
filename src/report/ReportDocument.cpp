// Lays a report out into pages once, as lists of drawing operations in 1/1200 inch, so that
// showing, printing and saving a page only replays them. Every text is measured once while
// laying out; painting never measures or wraps again.
#include "report/Report.h"

#include "controls/PrintJob.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace ferrow::report {

// --- cell makers ---------------------------------------------------------------------------

Part part(const QString& field, const QString& prefix, Format format)
{
    // A field part: textObject stays false and occurrence stays 0, so resolve binds it to the
    // first declared field of this name.
    Part p;
    p.name = field;
    p.prefix = prefix;
    p.format = format;
    return p;
}

Part secondPart(const QString& field, const QString& prefix, Format format)
{
    Part p = part(field, prefix, format);
    // Occurrence 1 makes resolve look up the second declared field of this name.
    p.occurrence = 1;
    return p;
}

Part literal(const QString& text, const QString& prefix)
{
    // The name stays empty, so resolve gives this part index -1 and cellText prints its literal
    // text.
    Part p;
    p.prefix = prefix;
    p.literal = text;
    return p;
}

Cell value(const QString& field, Format format)
{
    Cell c;
    c.parts = {part(field, QString(), format)};
    // The cell's format is set as well as the part's: the part's format prints the value, wraps()
    // reads the part's format, and an aggregate prints in the cell's format.
    c.format = format;
    return c;
}

Cell joined(const QList<Part>& parts)
{
    Cell c;
    // The cell's format stays Text; each part prints in its own format, and a cell of several
    // parts always wraps.
    c.parts = parts;
    return c;
}

Cell textObject(const QString& name)
{
    Cell c;
    Part p;
    p.name = name;
    // The name is a key into the document's texts map, not a field; resolve gives this part index
    // -1.
    p.textObject = true;
    c.parts = {p};
    return c;
}

Cell fixed(const QString& text)
{
    Cell c;
    // With no parts, cellText returns this label as the cell's text, and no caption is drawn
    // before it.
    c.label = text;
    return c;
}

Cell gap(double share)
{
    Cell c;
    // No label and no parts: the cell prints nothing and only takes its share of the line's width.
    c.width = share;
    return c;
}

namespace {

constexpr double kDpi = 1200;
constexpr double pt(double points)
{
    // Converts points to layout units: pt(72) is 1200 (one inch), pt(3) is 50, pt(40) is about
    // 666.7.
    return points * kDpi / 72.0;
}

// The paper: US Letter, with its margins.
constexpr double kPaperShort = 8.5 * kDpi;
// The paper in layout units is 10200 by 13200; build swaps width and height for a landscape
// layout.
constexpr double kPaperLong = 11 * kDpi;
constexpr double kMarginSide = pt(40);
constexpr double kMarginTop = pt(36);
constexpr double kMarginBottom = pt(32);
// The inset on each side of a cell's share of the line: a cell's text has its width less twice
// this.
constexpr double kCellPad = pt(3);

// Colours.
constexpr QRgb kInk = 0xff1c2430;
constexpr QRgb kMuted = 0xff5f6b7a;
constexpr QRgb kAccent = 0xff1f4e79;
constexpr QRgb kBannerFill = 0xffe6edf5;
constexpr QRgb kZebra = 0xfff3f5f8;
constexpr QRgb kRule = 0xffc9d1db;

// Indexes the fonts array; the order must match the styles table in makeFonts, and fCount is its
// size.
enum FontId : quint8 { fBody, fBold, fMuted, fLabel, fHeading, fBanner, fStrong, fTitle, fFooter, fItalic, fCount };

// Characters measured from a table of advances: the Latin-1 and Latin Extended blocks, without
// the control characters and the soft hyphen.
constexpr char16_t kTableChars = 0x0250;
// True for characters that have a slot in the advance table. Any other character makes width() and
// quickWrap() fall back on Qt's own measuring.
bool plainChar(char16_t c) { return c >= 0x20 && c < kTableChars && !(c >= 0x7F && c <= 0x9F) && c != 0xAD; }

struct FontInfo {
    QFont font;
    // QFontMetricsF has no default constructor, so it starts on a default font and makeFonts
    // replaces it.
    QFontMetricsF metrics{QFont()};
    QRgb color = kInk;
    double ascent = 0;
    double lineHeight = 0;
    // The advance of each plain character, measured when first met (negative: not yet). The
    // text is never shaped, so a line's width is the sum of its characters' advances, exactly
    // what the metrics give for the whole line, without laying the line out.
    mutable std::vector<double> advances = std::vector<double>(kTableChars, -1);

    // Fills the table slot on first use. Callers pass only characters that plainChar accepts, so c
    // is always an index below kTableChars.
    double advance(char16_t c) const
    {
        double& a = advances[c];
        if (a < 0)
            a = metrics.horizontalAdvance(QChar(c));
        return a;
    }
    double width(QStringView text) const
    {
        double w = 0;
        for (const QChar c : text) {
            if (!plainChar(c.unicode()))
                return metrics.horizontalAdvance(text.toString());
            w += advance(c.unicode());
        }
        return w;
    }
};

const QString kFamily = QStringLiteral("DejaVu Sans");

std::array<FontInfo, fCount> makeFonts()
{
    struct Style {
        double points;
        bool bold;
        bool italic;
        QRgb color;
    };
    const Style styles[fCount] = {
        {8.5, false, false, kInk},   // body
        {8.5, true, false, kInk},    // bold
        {8.5, false, false, kMuted}, // muted
        {6.5, false, false, kMuted}, // label
        {7, true, false, kAccent},   // heading
        {9, true, false, kAccent},   // banner
        {11, true, false, kInk},     // strong
        {16, true, false, kAccent},  // title
        {7, false, false, kMuted},   // footer
        {8.5, false, true, kMuted},  // italic
    };
    std::array<FontInfo, fCount> fonts;
    for (int i = 0; i < fCount; ++i) {
        QFont f(kFamily);
        // Pixel size in layout units, since pages are painted at 1200 units per inch: 8.5 points
        // gives 8.5 * 1200 / 72 = 141.67, rounded to 142.
        f.setPixelSize(int(std::lround(pt(styles[i].points))));
        f.setBold(styles[i].bold);
        f.setItalic(styles[i].italic);
        f.setHintingPreference(QFont::PreferNoHinting);
        // No shaping: no ligatures in the PDF's text (so it reads and copies as typed), and
        // laying out tens of thousands of lines stays fast.
        f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
        const QFontMetricsF fm(f);
        fonts[i].font = f;
        fonts[i].metrics = fm;
        fonts[i].color = styles[i].color;
        fonts[i].ascent = fm.ascent();
        // Lines are set 12 percent further apart than the font's own height.
        fonts[i].lineHeight = fm.height() * 1.12;
    }
    return fonts;
}

// One drawing operation: a line of text at its baseline, or a filled rectangle (rules too).
struct Op {
    enum Type : quint8 { Text, Fill };
    Type type = Text;
    quint8 font = fBody;
    QRgb color = kInk;
    // For Text, x and y are the start of the baseline and w the measured width (layPageHeader uses
    // it to find where the company block ends); for Fill they give the rectangle. y counts from
    // the slice's top until the slice is placed on a page.
    double x = 0, y = 0, w = 0, h = 0;
    QString text;
};

// A strip of a block that is never split across pages.
struct Slice {
    // The vertical room the slice takes on the page, padding included.
    double height = 0;
    QVector<Op> ops;
};

// paginate treats blocks by kind: a Heading is remembered to repeat on later pages, a Detail keeps
// it remembered, any other kind forgets it, and page headings wait until after a Header.
enum class BlockKind { Header, GroupHeader, Heading, Detail, GroupFooter, Footer, Note };

struct Block {
    BlockKind kind = BlockKind::Detail;
    QVector<Slice> slices;
    // The block must land on the same page as the start of the block after it (a group band,
    // column headings).
    bool keepWithNext = false;
    double height() const
    {
        double h = 0;
        for (const Slice& s : slices)
            h += s.height;
        return h;
    }
};

// What a laid-out report keeps of its operations: each once, packed, its text in the report's
// one pool of text. A report of thousands of pages holds hundreds of thousands of them.
struct PackedOp {
    Op::Type type = Op::Text;
    quint8 font = fBody;
    QRgb color = kInk;
    // Floats halve the storage of positions; layout units up to 13200 stay exact well below a
    // unit.
    float x = 0, y = 0, w = 0, h = 0;
    quint32 text = 0, length = 0;   // in the pool
};

// A slice as kept: its operations ops[begin, end), at y from the slice's top.
struct PackedSlice {
    float height = 0;
    quint32 begin = 0, end = 0;
};

// A block as kept: its slices slices[begin, end).
struct PackedBlock {
    BlockKind kind = BlockKind::Detail;
    bool keepWithNext = false;
    float height = 0;
    quint32 begin = 0, end = 0;
};

// A slice on a page: its top on the paper.
struct Placed {
    // An index into Impl::slices; y is where the slice's top lands on the paper.
    quint32 slice = 0;
    float y = 0;
};

// A page: the slices placed on it, placed[begin, end) (its footer is drawn when it is shown).
struct Page {
    // The first slice placed on every page is the page header.
    quint32 begin = 0, end = 0;
};

// A cell with its field names resolved to column indexes.
struct RCell {
    const Cell* cell = nullptr;
    // The parts and when vectors run parallel to Cell::parts, one entry per part.
    QVector<int> parts; // field index per part (-1 for a text object or a fixed text)
    QVector<int> when;  // the flag field of each part (-1: always)
    // The field index of the cell's whereField, or -1 when the cell has none.
    int whereIndex = -1;
};
using RLine = QVector<RCell>;
struct RBand {
    const Band* band = nullptr;
    QVector<RLine> lines;
    bool suppressed = false;
    // False when the band was never resolved, has no lines, or its section name was suppressed.
    bool printable() const { return band && !band->isEmpty() && !suppressed; }
};

// The rows a cell's aggregate runs over.
struct Scope {
    // A half-open range of rows, [begin, end).
    int begin = 0;
    int end = 0;
};

} // namespace

struct Document::Impl {
    // The document keeps its own layout: RCell and RBand hold pointers into it, so it must outlive
    // them and must not be reassigned after resolve.
    Layout layout;
    ReportData data;
    QMap<QString, QString> texts;
    ValueFormatter format;
    std::array<FontInfo, fCount> fonts;
    QVector<Page> pages;

    double paperW = kPaperShort;
    double paperH = kPaperLong;

    RBand company, subtitle, reportHeader, detail, headings, reportFooter;
    QVector<QVector<int>> groupKeys;
    QVector<RBand> groupHeaders, groupFooters;
    QVector<int> presentIdx;

    // Everything laid out, kept once: the operations, their text, the slices they make.
    QVector<PackedOp> ops;
    // The text of every operation, end to end; each PackedOp holds an offset and a length into it.
    QString pool;
    QVector<PackedSlice> slices;
    QVector<Placed> placed;

    // Blocks in report order after buildBlocks; paginate places them and then frees them.
    QVector<PackedBlock> blocks;   // until they are placed on pages
    // Counts Table blocks so that every second one is shaded; a group header and the column
    // headings reset it.
    int zebra = 0;

    PackedBlock pack(const Block& b)
    {
        // begin is taken before the slices are appended; end is filled in once they are.
        PackedBlock packed{b.kind, b.keepWithNext, float(b.height()), quint32(slices.size()), 0};
        for (const Slice& s : b.slices) {
            PackedSlice ps{float(s.height), quint32(ops.size()), 0};
            for (const Op& op : s.ops) {
                ops << PackedOp{op.type, op.font, op.color, float(op.x), float(op.y), float(op.w), float(op.h),
                                quint32(pool.size()), quint32(op.text.size())};
                // Every operation's text is appended in full, so equal texts are stored more than
                // once.
                pool += op.text;
            }
            ps.end = quint32(ops.size());
            slices << ps;
        }
        packed.end = quint32(slices.size());
        return packed;
    }

    // --- resolving -------------------------------------------------------------------------

    RBand resolve(const Band& band, const QSet<QString>& suppressed)
    {
        RBand r;
        r.band = &band;
        // Only a band with a section name can be suppressed.
        r.suppressed = !band.name.isEmpty() && suppressed.contains(band.name);
        for (const Line& line : band.lines) {
            RLine rl;
            for (const Cell& c : line.cells) {
                RCell rc;
                rc.cell = &c;
                for (const Part& p : c.parts) {
                    // Text objects and literals get -1; any other name must be declared, or
                    // fieldIndex throws and build fails.
                    rc.parts << (p.textObject || p.name.isEmpty() ? -1 : fieldIndex(p.name, p.occurrence));
                    // A flag always binds to the first field of its name.
                    rc.when << (p.when.isEmpty() ? -1 : fieldIndex(p.when, 0));
                }
                if (!c.whereField.isEmpty())
                    rc.whereIndex = fieldIndex(c.whereField, 0);
                rl << rc;
            }
            r.lines << rl;
        }
        return r;
    }

    int fieldIndex(const QString& name, int occurrence) const
    {
        const int i = data.indexOf(name, occurrence);
        // A name that occurs fewer times than occurrence + 1 among the declared fields ends the
        // run with this error.
        if (i < 0)
            throw ReportError(QStringLiteral("The report layout %1 prints a field named %2 that its data lacks.")
                                  .arg(layout.name, name));
        return i;
    }

    // --- values ----------------------------------------------------------------------------

    const QVariant& at(int row, int field) const { return data.rows[row][field]; }

    static bool isSet(const QVariant& v)
    {
        // Null, empty, "0" and "false" in any case are unset: an integer 0 is unset, and a bool
        // true (which prints as "true") is set.
        if (v.isNull())
            return false;
        const QString s = v.toString();
        return !s.isEmpty() && s != QLatin1String("0") && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }

    bool rowCounts(const RCell& rc, int row) const
    {
        if (rc.whereIndex < 0)
            return true;
        // Compares the value's printed string with whereValue exactly, case included.
        return at(row, rc.whereIndex).toString() == rc.cell->whereValue;
    }

    bool detailPresent(int row) const
    {
        // Only null counts as absent: an empty string in a presence field still prints the detail.
        if (presentIdx.isEmpty())
            return true;
        for (int i : presentIdx)
            if (!at(row, i).isNull())
                return true;
        return false;
    }

    QString cellText(const RCell& rc, int row, Scope scope) const
    {
        const Cell& c = *rc.cell;
        // Counts rows in scope that print a detail and meet the where condition; Sum adds the
        // first part's field, read as a number (text that is not a number adds 0). Rows 2 to 4
        // with row 3 lacking a detail give n = 2.
        if (c.aggregate != Aggregate::None) {
            double total = 0;
            qint64 n = 0;
            for (int r = scope.begin; r < scope.end; ++r) {
                if (!detailPresent(r) || !rowCounts(rc, r))
                    continue;
                ++n;
                if (c.aggregate == Aggregate::Sum && !rc.parts.isEmpty() && rc.parts[0] >= 0)
                    total += at(r, rc.parts[0]).toDouble();
            }
            // A Count prints in the cell's format as well, so a Count cell wants Integer or
            // Number.
            return format(c.aggregate == Aggregate::Count ? QVariant(n) : QVariant(total), c.format);
        }
        // A plain cell with a where condition stays blank on rows that do not match; with no row
        // it is not checked.
        if (row >= 0 && !rowCounts(rc, row))
            return QString();
        if (c.parts.isEmpty())
            return c.label;
        QString out;
        for (int i = 0; i < c.parts.size(); ++i) {
            const Part& p = c.parts[i];
            // A flagged part drops out where there is no row or its flag is unset.
            if (rc.when[i] >= 0 && (row < 0 || !isSet(at(row, rc.when[i]))))
                continue;
            QString piece;
            if (p.textObject)
                piece = texts.value(p.name);
            else if (rc.parts[i] < 0)
                piece = p.literal;
            else if (row >= 0)
                piece = format(at(row, rc.parts[i]), p.format);
            // An empty piece is skipped along with its prefix: parts A, then B with prefix ", "
            // give "A, B", or "B" alone when A is empty.
            if (piece.isEmpty())
                continue;
            if (!out.isEmpty())
                out += p.prefix;
            out += piece;
        }
        return out;
    }

    // --- measuring -------------------------------------------------------------------------

    double advance(int font, const QString& text) const { return fonts[font].width(text); }

    // A paragraph broken into lines the way Qt's layout breaks it (where the line breaking rules
    // allow, or anywhere in a word longer than a line), the widths summed from the table of
    // advances instead of laying each line out. False for a paragraph of other characters or
    // one that begins with a blank.
    bool quickWrap(const QString& para, int font, double width, QStringList& out) const
    {
        const FontInfo& f = fonts[font];
        // A paragraph that begins with a blank goes to QTextLayout instead.
        if (para.startsWith(QLatin1Char(' ')))
            return false;
        for (const QChar c : para)
            if (!plainChar(c.unicode()))
                return false;
        // Qt compares widths in 1/64 of a unit; blanks at a line's end take no room.
        const double limit = std::round(width * 64) / 64;
        const qsizetype n = para.size();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, para);
        // The line so far is para[lineStart, lineEnd); lineEnd == lineStart means the line is
        // still empty.
        qsizetype lineStart = 0, lineEnd = 0;   // the line so far, without its trailing blanks
        double used = 0;                        // its width, trailing blanks included
        for (qsizetype from = 0; from < n;) {
            breaks.setPosition(int(from));
            // The max keeps from moving forward even when the finder reports no further boundary.
            const qsizetype to = std::max<qsizetype>(breaks.toNextBoundary(), from + 1);
            qsizetype end = to;   // the piece without the blanks after it
            // Blanks after a piece do not count toward its own width, so a word that ends exactly
            // at the limit still fits.
            while (end > from && para[end - 1] == QLatin1Char(' '))
                --end;
            double piece = 0;
            for (qsizetype i = from; i < end; ++i)
                piece += f.advance(para[i].unicode());
            // A piece that would overflow a line already holding text starts a new line; the text
            // emitted stops at lineEnd, before the trailing blanks.
            if (lineEnd > lineStart && used + piece > limit) {
                out << para.mid(lineStart, lineEnd - lineStart);
                lineStart = lineEnd = from;
                used = 0;
            }
            // A piece wider than an empty line is cut by characters.
            if (lineEnd == lineStart && piece > limit) {
                // Longer than a line: as many of its characters as fit (one at least), the rest
                // on the next line.
                double w = f.advance(para[from].unicode());
                qsizetype cut = from + 1;
                while (cut < end && w + f.advance(para[cut].unicode()) <= limit)
                    w += f.advance(para[cut++].unicode());
                // Only a single character wider than the whole limit reaches end; it then takes a
                // line of its own through the normal path.
                if (cut < end) {
                    out << para.mid(lineStart, cut - lineStart);
                    lineStart = lineEnd = cut;
                    used = 0;
                    // The rest of the word is examined again from the cut, as a fresh piece on an
                    // empty line.
                    from = cut;
                    continue;
                }
            }
            used += piece;
            // Trailing blanks add to used, so the next piece on this line is measured after them.
            for (qsizetype i = end; i < to; ++i)
                used += f.advance(u' ');
            lineEnd = end;
            from = to;
        }
        // Flushes the last line. A paragraph that gives no text at all still yields one empty
        // line, so its place is kept.
        if (lineEnd > lineStart || out.isEmpty())
            out << para.mid(lineStart, lineEnd - lineStart);
        return true;
    }

    // Breaks text into printed lines: tabs and carriage returns are normalised, the text is split
    // at newlines, and each paragraph either fits, goes through quickWrap, or is broken by
    // QTextLayout.
    QStringList wrap(const QString& text, int font, double width) const
    {
        QStringList out;
        QString normal = text;
        if (normal.contains(QLatin1Char('\r')) || normal.contains(QLatin1Char('\t'))) {
            normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            normal.replace(QLatin1Char('\t'), QLatin1Char(' '));
        }
        const QStringList paragraphs = normal.split(QLatin1Char('\n'));
        for (const QString& para : paragraphs) {
            // An empty paragraph fits, so blank lines between paragraphs print as empty lines.
            if (advance(font, para) <= width) {
                out << para;
                continue;
            }
            if (quickWrap(para, font, width, out))
                continue;
            QTextLayout tl(para, fonts[font].font);
            QTextOption option;
            // Breaking anywhere within a word that is too long matches quickWrap's cutting by
            // characters.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            tl.setTextOption(option);
            tl.beginLayout();
            for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
                l.setLineWidth(width);
                // Blanks at the break are trimmed from each line's text.
                out << para.mid(l.textStart(), l.textLength()).trimmed();
            }
            tl.endLayout();
        }
        // Trailing blank lines are dropped, keeping at least one line.
        while (out.size() > 1 && out.last().trimmed().isEmpty())
            out.removeLast();
        return out;
    }

    QString oneLine(QString text, int font, double width) const
    {
        // Line breaks and tabs become single blanks ("\r\n" gives one blank), since this text
        // prints on one line.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\t'))) {
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        }
        if (advance(font, text) <= width)
            return text;
        // Too wide: cut at the right with an ellipsis, by Qt's metrics.
        return fonts[font].metrics.elidedText(text, Qt::ElideRight, width);
    }

    // Text continues on further lines; a date or an amount alone is never broken.
    static bool wraps(const Cell& c)
    {
        // A cell that is not to wrap, or an aggregate, prints on one line.
        if (!c.wrap || c.aggregate != Aggregate::None)
            return false;
        // A single field part in a format other than Text (a date, an amount) stays on one line;
        // text objects and cells of several parts wrap.
        return !(c.parts.size() == 1 && !c.parts[0].textObject && c.parts[0].format != Format::Text);
    }

    static int fontOf(Style s, BandStyle band)
    {
        switch (s) {
        case Style::Body:
            // Body text in a Totals band prints bold.
            return band == BandStyle::Totals ? fBold : fBody;
        case Style::Bold:
            return fBold;
        case Style::Muted:
            return fMuted;
        case Style::Label:
            return fLabel;
        case Style::Heading:
            return fHeading;
        case Style::Banner:
            return fBanner;
        case Style::Strong:
            return fStrong;
        }
        return fBody;
    }

    // --- bands -----------------------------------------------------------------------------

    // Lays one line of a band out across [x0, x0 + width) as slices of one text line each.
    void layLine(const RLine& line, BandStyle style, int row, Scope scope, double x0, double width, QVector<Slice>& out,
                 bool headingsOnly = false) const
    {
        // Each cell takes width * its share / the sum of shares: a width of 9000 with shares 2, 1
        // and 1 gives 4500, 2250 and 2250.
        double shares = 0;
        for (const RCell& rc : line)
            shares += rc.cell->width;
        // A line whose shares sum to zero or less lays out nothing.
        if (shares <= 0)
            return;

        struct Laid {
            int font;
            QStringList lines;
            double x, w;
            Qt::Alignment align;
            QString caption;
            double captionW = 0;
        };
        QVector<Laid> laid;
        bool anyText = false;
        int rows = 1;
        double lineHeight = 0;
        double ascent = 0;
        double x = x0;
        for (const RCell& rc : line) {
            const Cell& c = *rc.cell;
            const double cw = width * c.width / shares;
            Laid l{fontOf(c.style, style), {}, x + kCellPad, cw - 2 * kCellPad, c.align, {}, 0};
            x += cw;
            QString text;
            if (headingsOnly) {
                text = c.label;
                l.font = fHeading;
            } else {
                text = cellText(rc, row, scope);
                // A caption goes with its value: an empty value leaves the place blank.
                if (style != BandStyle::Table && !c.label.isEmpty() && !c.parts.isEmpty() && !text.isEmpty()) {
                    l.caption = c.label;
                    // The caption's width includes a 4 point gap before the value.
                    l.captionW = advance(fLabel, l.caption) + pt(4);
                }
            }
            // The value has at least 6 points, however wide the caption.
            const double room = std::max(l.w - l.captionW, pt(6));
            anyText = anyText || !text.isEmpty();
            if (!text.isEmpty())
                l.lines =
                    headingsOnly || wraps(c) ? wrap(text, l.font, room) : QStringList{oneLine(text, l.font, room)};
            // Every cell's lines share one slice per text row, and each row uses the tallest
            // font's line height and ascent, so mixed fonts share one baseline.
            rows = std::max(rows, int(l.lines.size()));
            lineHeight = std::max(lineHeight, fonts[l.font].lineHeight);
            ascent = std::max(ascent, fonts[l.font].ascent);
            laid << l;
        }
        // A line with nothing to print takes no room (a record without notes).
        if (!anyText)
            return;

        // Banner bands get more padding; padding goes above the first text row and below the last
        // only.
        const double padTop = style == BandStyle::Banner ? pt(3) : pt(1.5);
        const double padBottom = padTop;
        for (int r = 0; r < rows; ++r) {
            Slice s;
            const double top = r == 0 ? padTop : 0;
            // One row is lineHeight + 2 * pad high; with three rows the first and last carry one
            // pad each and the middle carries none.
            s.height = lineHeight + top + (r == rows - 1 ? padBottom : 0);
            const double baseline = top + ascent;
            for (const Laid& l : laid) {
                QString text = r < l.lines.size() ? l.lines[r] : QString();
                const bool captionHere = r == 0 && !l.caption.isEmpty();
                if (text.isEmpty() && !captionHere)
                    continue;
                const double tw = text.isEmpty() ? 0 : advance(l.font, text);
                // Alignment places caption and value together as one run of text.
                const double total = (captionHere ? l.captionW : 0) + tw;
                double tx = l.x;
                if (l.align & Qt::AlignRight)
                    tx = l.x + l.w - total;
                else if (l.align & Qt::AlignHCenter)
                    tx = l.x + (l.w - total) / 2;
                // Later rows of a captioned cell are indented by the caption's width.
                if (r > 0 && !l.caption.isEmpty())
                    tx += l.captionW; // continuation lines stay under the value
                if (captionHere) {
                    Op cap{Op::Text, fLabel, fonts[fLabel].color, tx, baseline, 0, 0, l.caption};
                    s.ops << cap;
                    tx += l.captionW;
                }
                if (!text.isEmpty())
                    s.ops << Op{Op::Text, quint8(l.font), fonts[l.font].color, tx, baseline, tw, 0, text};
            }
            out << s;
        }
    }

    static void fill(Slice& s, double x, double y, double w, double h, QRgb color, bool behind = true)
    {
        Op op{Op::Fill, fBody, color, x, y, w, h, {}};
        if (behind)
            s.ops.prepend(op);
        else
            s.ops << op;
    }

    // One printing of a band: its lines, with the band style's decoration.
    Block layBand(const RBand& band, BlockKind kind, int row, Scope scope, bool headingsOnly = false)
    {
        Block b;
        b.kind = kind;
        const double x0 = kMarginSide;
        const double width = paperW - 2 * kMarginSide;
        // Headings lay out as Plain, so they get no Table shading; their own rule is added below.
        const BandStyle style = headingsOnly ? BandStyle::Plain : band.band->style;
        // Banner and Totals bands open with a spacer slice; first marks where the printed lines
        // begin, so decorations skip the spacer.
        if (style == BandStyle::Banner) {
            Slice space;
            space.height = pt(5);
            b.slices << space;
        }
        if (style == BandStyle::Totals) {
            Slice space;
            space.height = pt(3);
            b.slices << space;
        }
        const int first = b.slices.size();
        for (const RLine& line : band.lines) {
            if (headingsOnly) {
                bool any = false;
                for (const RCell& rc : line)
                    any = any || !rc.cell->label.isEmpty();
                if (!any)
                    continue;
            }
            layLine(line, style, row, scope, x0, width, b.slices, headingsOnly);
        }
        // A band whose lines all came out empty is returned with its spacer alone (if any) and no
        // decoration.
        if (b.slices.size() == first)
            return b;

        switch (style) {
        case BandStyle::Table:
            // Shading alternates by Table block: the second, fourth, and so on after a reset are
            // shaded.
            if (zebra++ % 2 == 1)
                for (int i = first; i < b.slices.size(); ++i)
                    fill(b.slices[i], x0, 0, width, b.slices[i].height, kZebra);
            break;
        case BandStyle::Banner:
            for (int i = first; i < b.slices.size(); ++i) {
                fill(b.slices[i], x0, 0, width, b.slices[i].height, kBannerFill);
                // A narrow accent bar at the band's left edge, drawn over the fill.
                fill(b.slices[i], x0, 0, pt(2.5), b.slices[i].height, kAccent, false);
            }
            break;
        case BandStyle::Card: {
            Slice& last = b.slices.last();
            // A Card record ends with a thin rule along the bottom of its last line, then 3 points
            // of space.
            fill(last, x0, last.height - pt(0.5), width, pt(0.5), kRule, false);
            Slice space;
            space.height = pt(3);
            b.slices << space;
            break;
        }
        case BandStyle::Totals:
            // The Totals rule runs along the top of the first printed line, below the spacer.
            fill(b.slices[first], x0, 0, width, pt(0.75), kAccent, false);
            break;
        case BandStyle::Plain:
            break;
        }
        // Headings get a rule beneath them, stay with what follows, and reset shading so the first
        // row after them is unshaded.
        if (headingsOnly) {
            Slice& last = b.slices.last();
            fill(last, x0, last.height - pt(0.75), width, pt(0.75), kAccent, false);
            b.keepWithNext = true;
            zebra = 0;
        }
        return b;
    }

    // --- the sequence of blocks ----------------------------------------------------------

    bool keysNull(int level, int row) const
    {
        // A group whose keys are all null prints no header or footer; its rows are still laid out.
        for (int k : groupKeys[level])
            if (!at(row, k).isNull())
                return false;
        return true;
    }

    bool sameKeys(int level, int a, int b) const
    {
        // Text compares stored values; any other format compares printed text, so with Date two
        // times on the same day fall into one group.
        const Format f = layout.groups[level].keyFormat;
        for (int k : groupKeys[level]) {
            if (f == Format::Text ? at(a, k) != at(b, k) : format(at(a, k), f) != format(at(b, k), f))
                return false;
        }
        return true;
    }

    bool anyContent = false; // a detail or a group was printed

    // Told of every few hundred rows laid out (a step costs next to nothing between them).
    Progress progress;
    void rowLaidOut(int r)
    {
        // r & 255 is zero on rows 0, 256, 512 and so on; total is every row of the report.
        if (progress && (r & 255) == 0 && !progress(r, data.rows.size()))
            throw Cancelled();
    }

    // Lays out rows [begin, end) at group level: each run of consecutive rows with equal keys gets
    // a header, its inner levels or details, and a footer. Only adjacent rows merge, so rows must
    // arrive ordered by group keys.
    void emitRange(int level, int begin, int end)
    {
        if (level == groupKeys.size()) {
            for (int r = begin; r < end; ++r) {
                rowLaidOut(r);
                if (!detailPresent(r))
                    continue;
                anyContent = true;
                if (!detail.printable())
                    continue;
                // Headings are repeated after any block that is neither a detail nor a heading,
                // such as a group band; with headingsPerPage paginate places them instead.
                const bool afterOther = blocks.isEmpty() || (blocks.last().kind != BlockKind::Detail &&
                                                             blocks.last().kind != BlockKind::Heading);
                if (headings.printable() && afterOther && !layout.headingsPerPage)
                    blocks << pack(layBand(headings, BlockKind::Heading, r, {r, r + 1}, true));
                // A detail's aggregates run over its own row only.
                blocks << pack(layBand(detail, BlockKind::Detail, r, {r, r + 1}));
            }
            return;
        }
        int runStart = begin;
        while (runStart < end) {
            int runEnd = runStart + 1;
            while (runEnd < end && sameKeys(level, runStart, runEnd))
                ++runEnd;
            // Whether the run is shown depends on its first row's keys, which all its rows share.
            const bool shown = !keysNull(level, runStart);
            const Scope scope{runStart, runEnd};
            if (shown)
                anyContent = true;
            if (shown && groupHeaders[level].printable()) {
                Block header = layBand(groupHeaders[level], BlockKind::GroupHeader, runStart, scope);
                header.keepWithNext = true;
                blocks << pack(header);
                // Details under a new group start unshaded.
                zebra = 0;
            }
            emitRange(level + 1, runStart, runEnd);
            if (shown && groupFooters[level].printable())
                blocks << pack(layBand(groupFooters[level], BlockKind::GroupFooter, runEnd - 1, scope));
            runStart = runEnd;
        }
    }

    // Lays the report out as blocks in order: report header, groups and details, the empty note,
    // report footer. Page headings are laid out separately for paginate.
    void buildBlocks()
    {
        const int n = int(data.rows.size());
        if (layout.headingsPerPage && headings.printable()) {
            // Page headings are laid out once, from no row, so only their labels print.
            Block h = layBand(headings, BlockKind::Heading, -1, {}, true);
            h.keepWithNext = false;
            pageHeadings = pack(h);
        }
        // The report header reads the first row and aggregates over all rows; with no rows it is
        // left out.
        if (n > 0 && reportHeader.printable()) {
            Block header = layBand(reportHeader, BlockKind::Header, 0, {0, n});
            Slice space;
            space.height = pt(6);
            header.slices << space;
            blocks << pack(header);
        }
        emitRange(0, 0, n);
        // The note prints only when no detail printed and no group was shown.
        if (!anyContent && !layout.emptyText.isEmpty()) {
            Block b;
            b.kind = BlockKind::Note;
            Slice s;
            s.height = fonts[fItalic].lineHeight + pt(8);
            s.ops << Op{Op::Text, fItalic, fonts[fItalic].color, kMarginSide + kCellPad, pt(4) + fonts[fItalic].ascent,
                        0,        0,       layout.emptyText};
            b.slices << s;
            blocks << pack(b);
        }
        if (reportFooter.printable())
            blocks << pack(layBand(reportFooter, BlockKind::Footer, n > 0 ? n - 1 : -1, {0, n}));
    }

    // --- pages ------------------------------------------------------------------------------

    quint32 pageHeader = 0;       // the slice of the page header, placed at the top of every page
    // Stays empty (begin equal to end) when no page headings are laid out, so placing it then adds
    // nothing.
    PackedBlock pageHeadings;     // headings printed at the top of every page's body
    double headerHeight = 0;
    double footerHeight = 0;
    QString printedLine;          // the page footer's printed-by line (empty: none)

    // Lays the header out as two columns: the company block in the left 45 percent, and the
    // right-aligned title with the subtitle bands in the rest. The two are merged into one slice
    // with a rule beneath the taller column.
    void layPageHeader()
    {
        const double width = paperW - 2 * kMarginSide;
        const double leftW = width * 0.45;
        const double rightW = width - leftW;
        QVector<Slice> left, right;
        // With no rows, field parts in the header print empty and text objects still print.
        const int firstRow = data.rows.isEmpty() ? -1 : 0;
        for (const RLine& line : company.lines)
            layLine(line, company.band->style, firstRow, {}, kMarginSide, leftW, left);
        // The title takes the room the company block leaves, and a second line if it needs one.
        double companyRight = kMarginSide;
        for (const Slice& sl : left)
            for (const Op& op : sl.ops)
                companyRight = std::max(companyRight, op.x + op.w);
        // The title may reach left of its column, up to 18 points from the company block's widest
        // text; wrap uses whichever room is larger.
        const double titleRoom = kMarginSide + width - kCellPad - companyRight - pt(18);
        const FontInfo& tf = fonts[fTitle];
        for (const QString& line : wrap(layout.title, fTitle, std::max(titleRoom, rightW - kCellPad))) {
            Slice title;
            title.height = tf.lineHeight;
            const double tw = advance(fTitle, line);
            title.ops << Op{Op::Text, fTitle, tf.color, kMarginSide + width - kCellPad - tw, tf.ascent, tw, 0, line};
            right << title;
        }
        for (const RLine& line : subtitle.lines)
            layLine(line, subtitle.band->style, firstRow, {}, kMarginSide + leftW, rightW, right);

        // One slice of the whole header, each operation at its place on the paper.
        Slice header;
        // Positions are made absolute from the top margin, since the header slice is placed at y
        // 0.
        double yl = kMarginTop, yr = kMarginTop;
        for (const Slice& sl : left) {
            for (Op op : sl.ops) {
                op.y += yl;
                header.ops << op;
            }
            yl += sl.height;
        }
        for (const Slice& sl : right) {
            for (Op op : sl.ops) {
                op.y += yr;
                header.ops << op;
            }
            yr += sl.height;
        }
        const double ruleY = std::max(yl, yr) + pt(5);
        header.ops << Op{Op::Fill, fBody, kAccent, kMarginSide, ruleY, width, pt(1.5), {}};
        Block block;
        block.slices << header;
        // Only the slice index is kept; the block itself is not added to blocks.
        pageHeader = pack(block).begin;
        // The body starts 9 points below the rule; headerHeight is measured from the top margin.
        headerHeight = ruleY + pt(1.5) + pt(9) - kMarginTop;
        footerHeight = fonts[fFooter].lineHeight + pt(8);
        if (!layout.printedByObject.isEmpty())
            printedLine = QStringLiteral("Printed by %1").arg(texts.value(layout.printedByObject));
    }

    double bodyTop() const { return kMarginTop + headerHeight; }
    double bodyBottom() const { return paperH - kMarginBottom - footerHeight; }

    // Places blocks slice by slice on pages, starting a page when a block (with whatever must stay
    // with it) or a single slice would pass the body's bottom. Each page starts with the header
    // slice, and the column headings are repeated where they apply.
    void paginate()
    {
        layPageHeader();
        const double top = bodyTop();
        const double bottom = bodyBottom();
        double y = top;
        const PackedBlock* heading = nullptr; // the column headings to repeat on a new page
        auto place = [&](quint32 slice) {
            // Extends the current page's range to include this slice.
            placed << Placed{slice, float(y)};
            pages.last().end = quint32(placed.size());
            y += slices[slice].height;
        };
        auto newPage = [&] {
            pages.append(Page{quint32(placed.size()), quint32(placed.size())});
            y = 0;
            // The header slice goes at y 0 because its operations already hold paper positions.
            place(pageHeader);
            y = top;
        };
        auto placeBlock = [&](const PackedBlock& b) {
            for (quint32 s = b.begin; s < b.end; ++s)
                place(s);
        };
        auto placeHeading = [&] {
            if (heading)
                placeBlock(*heading);
        };
        newPage();
        // Page headings go under the report header on the first page, on top of the others.
        bool pageHeadingsDue = true;
        for (int i = 0; i < blocks.size(); ++i) {
            const PackedBlock& b = blocks[i];
            if (b.kind == BlockKind::Heading)
                heading = &b;
            else if (b.kind != BlockKind::Detail)
                heading = nullptr;
            // A group band and column headings stay with the first line that follows them.
            double needed = b.height;
            for (int k = i; blocks[k].keepWithNext && k + 1 < blocks.size(); ++k) {
                const PackedBlock& next = blocks[k + 1];
                if (next.keepWithNext)
                    needed += next.height;
                else if (next.begin < next.end)
                    needed += slices[next.begin].height;
            }
            // y > top keeps a block taller than the body from opening page after page: on a fresh
            // page it starts regardless.
            if (y > top && y + needed > bottom) {
                newPage();
                pageHeadingsDue = true;
                // Details that continue onto a new page get their column headings again.
                if (b.kind == BlockKind::Detail)
                    placeHeading();
            }
            if (pageHeadingsDue && b.kind != BlockKind::Header) {
                placeBlock(pageHeadings);
                pageHeadingsDue = false;
            }
            for (quint32 s = b.begin; s < b.end; ++s) {
                // A block still too tall breaks between its slices; a slice is never split.
                if (y > top && y + slices[s].height > bottom) {
                    newPage();
                    placeBlock(pageHeadings);
                    if (b.kind == BlockKind::Detail)
                        placeHeading();
                }
                place(s);
            }
        }
        // The blocks are no longer needed once placed; the other arrays are trimmed to their final
        // size.
        blocks.clear();
        blocks.squeeze();
        ops.squeeze();
        pool.squeeze();
        slices.squeeze();
        placed.squeeze();
    }

    // The page footer: a rule, the printed-by line and "Page N of M", drawn when the page is.
    void paintFooter(QPainter& painter, int page) const
    {
        const double width = paperW - 2 * kMarginSide;
        const FontInfo& ff = fonts[fFooter];
        // The footer is measured up from the bottom margin, matching bodyBottom.
        const double ruleY = paperH - kMarginBottom - footerHeight + pt(3);
        const double baseline = ruleY + pt(4) + ff.ascent;
        painter.fillRect(QRectF(kMarginSide, ruleY, width, pt(0.5)), QColor::fromRgba(kRule));
        painter.setFont(ff.font);
        painter.setPen(QColor::fromRgba(ff.color));
        if (!layout.printedByObject.isEmpty())
            painter.drawText(QPointF(kMarginSide, baseline), printedLine);
        // The page count is known only once pagination is done, so the numbers are drawn at paint
        // time.
        const QString number = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size());
        painter.drawText(QPointF(kMarginSide + width - advance(fFooter, number), baseline), number);
    }
};

// --- Document --------------------------------------------------------------------------------

QStringList unknownFields(const Layout& layout)
{
    // Lists names a layout uses that its fields do not declare, without throwing. Names compare
    // without case; a part needs more declared fields of its name than its occurrence, so
    // secondPart with one declared field is listed.
    QStringList missing;
    QHash<QString, int> declared;
    for (const Field& f : layout.fields)
        declared[f.name.toLower()]++;
    auto check = [&](const Band& band) {
        for (const Line& line : band.lines)
            for (const Cell& c : line.cells) {
                for (const Part& p : c.parts) {
                    if (!p.textObject && !p.name.isEmpty() && declared.value(p.name.toLower()) <= p.occurrence)
                        missing << p.name;
                    if (!p.when.isEmpty() && !declared.contains(p.when.toLower()))
                        missing << p.when;
                }
                if (!c.whereField.isEmpty() && !declared.contains(c.whereField.toLower()))
                    missing << c.whereField;
            }
    };
    check(layout.company);
    check(layout.subtitle);
    check(layout.reportHeader);
    for (const Group& g : layout.groups) {
        for (const QString& k : g.keys)
            if (!declared.contains(k.toLower()))
                missing << k;
        check(g.header);
        check(g.footer);
    }
    check(layout.detail);
    check(layout.reportFooter);
    for (const QString& k : layout.detailPresent)
        if (!declared.contains(k.toLower()))
            missing << k;
    missing.removeDuplicates();
    return missing;
}

Document::Document(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::build(const Layout& layout, ReportData data, const QMap<QString, QString>& texts,
                                          const QSet<QString>& suppressed, const ValueFormatter& format,
                                          const Progress& progress)
{
    auto impl = std::make_unique<Impl>();
    Impl& m = *impl;
    m.progress = progress;
    m.layout = layout;
    // The rows are moved in, so the caller's ReportData is consumed.
    m.data = std::move(data);
    m.texts = texts;
    m.format = format;
    m.fonts = makeFonts();
    if (layout.orientation == Orientation::Landscape)
        std::swap(m.paperW, m.paperH);

    // Resolved against the copy the document keeps, so the cells' pointers stay valid.
    const Layout& l = m.layout;
    m.company = m.resolve(l.company, suppressed);
    m.subtitle = m.resolve(l.subtitle, suppressed);
    m.reportHeader = m.resolve(l.reportHeader, suppressed);
    m.detail = m.resolve(l.detail, suppressed);
    // The headings are the detail band itself, laid out with labels only; they are off when the
    // detail is suppressed, is not a Table, or their own section name is suppressed.
    m.headings = m.resolve(l.detail, suppressed);
    m.headings.suppressed = m.detail.suppressed || l.detail.style != BandStyle::Table ||
                            (!l.detailHeadings.name.isEmpty() && suppressed.contains(l.detailHeadings.name));
    m.reportFooter = m.resolve(l.reportFooter, suppressed);
    for (const Group& g : l.groups) {
        QVector<int> keys;
        for (const QString& k : g.keys)
            keys << m.fieldIndex(k, 0);
        m.groupKeys << keys;
        m.groupHeaders << m.resolve(g.header, suppressed);
        m.groupFooters << m.resolve(g.footer, suppressed);
    }
    for (const QString& k : l.detailPresent)
        m.presentIdx << m.fieldIndex(k, 0);

    // buildBlocks must come first: paginate places its blocks and its page headings.
    m.buildBlocks();
    m.paginate();
    return std::unique_ptr<Document>(new Document(std::move(impl)));
}

const QString& Document::layoutName() const
{
    return d->layout.name;
}
const ReportData& Document::data() const
{
    return d->data;
}
int Document::pageCount() const
{
    return int(d->pages.size());
}
bool Document::landscape() const
{
    return d->layout.orientation == Orientation::Landscape;
}

QSizeF Document::paperSize() const
{
    // Converts layout units to points: 10200 * 72 / 1200 = 612.
    return QSizeF(d->paperW * 72 / kDpi, d->paperH * 72 / kDpi);
}

void Document::paintPage(QPainter& painter, int page) const
{
    // A page outside the document draws nothing, not even a footer.
    if (page < 0 || page >= d->pages.size())
        return;
    int font = -1;
    QRgb pen = 0;
    const Page& p = d->pages[page];
    for (quint32 i = p.begin; i < p.end; ++i) {
        const Placed& at = d->placed[i];
        const PackedSlice& slice = d->slices[at.slice];
        for (quint32 o = slice.begin; o < slice.end; ++o) {
            const PackedOp& op = d->ops[o];
            if (op.type == Op::Fill) {
                painter.fillRect(QRectF(op.x, op.y + at.y, op.w, op.h), QColor::fromRgba(op.color));
                continue;
            }
            if (op.font != font) {
                font = op.font;
                painter.setFont(d->fonts[font].font);
            }
            // The pen is also set when the painter has none, so the first text on a painter that
            // starts without a pen is not left unset by a matching colour.
            if (op.color != pen || painter.pen().style() == Qt::NoPen) {
                pen = op.color;
                painter.setPen(QColor::fromRgba(pen));
            }
            painter.drawText(QPointF(op.x, op.y + at.y),
                             QString::fromRawData(d->pool.constData() + op.text, qsizetype(op.length)));
        }
    }
    // The footer is painted last, over the page's slices.
    d->paintFooter(painter, page);
}

bool Document::render(QPagedPaintDevice& device, double dotsPerInch, const Progress& progress) const
{
    // Page numbers 0 to pageCount() - 1, in order.
    QList<int> all(pageCount());
    std::iota(all.begin(), all.end(), 0);
    return renderPages(device, dotsPerInch, all, progress);
}

bool Document::renderPages(QPagedPaintDevice& device, double dotsPerInch, const QList<int>& pages,
                           const Progress& progress) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Scales layout units to device dots: at 600 dots per inch, one layout unit is half a dot.
    const double scale = dotsPerInch / kDpi;
    for (int n = 0; n < pages.size(); ++n) {
        // Checked before each page, the first included, with the pages painted so far.
        if (progress && !progress(n, pages.size())) {
            // What was painted so far stays with the device; the caller discards it.
            painter.end();
            throw Cancelled();
        }
        // The device starts with one page; each later page asks for another.
        if (n > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        // Saving and restoring keeps each page's scale from multiplying onto the next.
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, pages[n]);
        painter.restore();
    }
    return painter.end();
}

namespace {
QPageLayout paperLayout(bool landscape)
{
    // US Letter with no margins: the report draws its own margins.
    return QPageLayout(QPageSize(QPageSize::Letter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}
} // namespace

bool Document::print(QPrinter& printer, const Progress& progress) const
{
    // Full page puts the painter's origin at the paper's corner, where the layout measures from.
    printer.setFullPage(true);
    printer.setPageLayout(paperLayout(landscape()));
    printer.setDocName(d->layout.title);
    try {
        // The pages come from pagesToPrint for this printer and the document's page count, painted
        // at the printer's resolution.
        return renderPages(printer, printer.resolution(), ferrow::pagesToPrint(printer, pageCount()), progress);
    } catch (const Cancelled&) {
        // A printer that writes a file keeps no part of the report.
        if (!printer.outputFileName().isEmpty())
            QFile::remove(printer.outputFileName());
        // Rethrown so the caller knows the run was stopped.
        throw;
    }
}

bool Document::savePdf(const QString& path, const Progress& progress) const
{
    // Written beside the file and put in its place when complete: a failure or Cancel leaves
    // no part of a report under the name, and a file there before stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        // At 1200 dots per inch one device unit is one layout unit, so render scales by 1.
        writer.setResolution(int(kDpi));
        writer.setPageLayout(paperLayout(landscape()));
        writer.setCreator(QStringLiteral("Ferrow"));
        writer.setTitle(d->layout.title);
        if (!render(writer, kDpi, progress))
            return false;
    }
    // False when the finished file could not be put in place.
    return file.commit();
}

} // namespace ferrow::report
