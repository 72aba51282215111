#include "grid/FlexGridText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace ferrow::gridtext {

namespace {

// Characters drawn from the glyph table: the Latin-1 and Latin Extended blocks, with the
// control characters and the soft hyphen left to Qt's layout.
constexpr char16_t kTableSize = 0x0250;

bool plainChar(char16_t c)
{
    return c >= 0x20 && c < kTableSize && !(c >= 0x7F && c <= 0x9F) && c != 0xAD;
}

// The glyphs and advances of one font, filled as characters are first met.
class GlyphTable {
public:
    explicit GlyphTable(const QFont& font) : raw_(QRawFont::fromFont(font))
    {
        const QFontMetricsF fm(font);
        ascent_ = fm.ascent();
        height_ = fm.ascent() + fm.descent();
        ok_ = raw_.isValid();
        if (ok_) {
            const QChar ellipsis(0x2026);
            ok_ = glyphOf(ellipsis.unicode(), ellipsisGlyph_, ellipsisAdvance_);
        }
    }
    bool ok() const { return ok_; }

    // The glyph and the advance of a plain character; false when the font has no glyph for
    // it (Qt would take it from another font).
    bool glyph(char16_t c, quint32& glyph, qreal& advance)
    {
        Entry& e = entries_[c];
        if (e.state == Entry::Unknown)
            e.state = glyphOf(c, e.glyph, e.advance) ? Entry::Known : Entry::Missing;
        glyph = e.glyph;
        advance = e.advance;
        return e.state == Entry::Known;
    }
    quint32 ellipsisGlyph() const { return ellipsisGlyph_; }
    qreal ellipsisAdvance() const { return ellipsisAdvance_; }
    qreal ascent() const { return ascent_; }
    qreal height() const { return height_; }
    const QRawFont& raw() const { return raw_; }

private:
    struct Entry {
        enum State : quint8 { Unknown, Known, Missing } state = Unknown;
        quint32 glyph = 0;
        qreal advance = 0;
    };
    bool glyphOf(char16_t c, quint32& glyph, qreal& advance) const
    {
        const QChar ch(c);
        int n = 1;
        if (!raw_.glyphIndexesForChars(&ch, 1, &glyph, &n) || n != 1 || glyph == 0)
            return false;
        QPointF a;
        if (!raw_.advancesForGlyphIndexes(&glyph, &a, 1))
            return false;
        advance = a.x();
        return true;
    }

    QRawFont raw_;
    bool ok_ = false;
    qreal ascent_ = 0, height_ = 0;
    quint32 ellipsisGlyph_ = 0;
    qreal ellipsisAdvance_ = 0;
    std::array<Entry, kTableSize> entries_{};
};

GlyphTable* tableFor(const QFont& font)
{
    // A grid paints with one or two fonts: the last one is found without building its key.
    static QFont lastFont;
    static GlyphTable* lastTable = nullptr;
    if (lastTable && font == lastFont)
        return lastTable->ok() ? lastTable : nullptr;
    static QHash<QString, std::shared_ptr<GlyphTable>> tables;
    const QString key = font.key();
    auto it = tables.find(key);
    if (it == tables.end())
        it = tables.insert(key, std::make_shared<GlyphTable>(font));
    lastFont = font;
    lastTable = it.value().get();
    return lastTable->ok() ? lastTable : nullptr;
}

// The glyphs of plain text and their advances; false when it is not plain.
bool glyphsOf(GlyphTable& table, const QString& text, std::vector<quint32>& glyphs, std::vector<qreal>& advances)
{
    glyphs.resize(size_t(text.size()));
    advances.resize(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!plainChar(c) || !table.glyph(c, glyphs[size_t(i)], advances[size_t(i)]))
            return false;
    }
    return true;
}

} // namespace

int width(const QFont& font, const QString& text)
{
    if (GlyphTable* table = tableFor(font)) {
        qreal w = 0;
        quint32 glyph = 0;
        qreal advance = 0;
        bool plain = true;
        for (const QChar ch : text) {
            if (!plainChar(ch.unicode()) || !table->glyph(ch.unicode(), glyph, advance)) {
                plain = false;
                break;
            }
            w += advance;
        }
        if (plain)
            return qRound(w);
    }
    return QFontMetrics(font).horizontalAdvance(text);
}

void draw(QPainter* painter, const QFont& font, const QRect& rect, Qt::Alignment alignment, const QString& text)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    // Only what fits the cell is ever shown: a long note is cut to a length no cell is wide
    // enough to show (every glyph is at least a pixel wide) before anything is measured.
    const QString shown = text.size() > rect.width() + 1 ? text.left(rect.width() + 1) : text;
    GlyphTable* table = tableFor(font);
    thread_local std::vector<quint32> glyphs;
    thread_local std::vector<qreal> advances;
    if (!table || !glyphsOf(*table, shown, glyphs, advances)) {
        painter->save();
        painter->setFont(font);
        const QString elided = QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width());
        painter->drawText(rect, int(alignment) | Qt::TextSingleLine, elided);
        painter->restore();
        return;
    }
    qreal total = 0;
    for (const qreal a : advances)
        total += a;
    size_t count = glyphs.size();
    if (total > rect.width()) {
        // As much of the text as fits with "…" after it.
        const qreal room = rect.width() - table->ellipsisAdvance();
        total = 0;
        count = 0;
        while (count < advances.size() && total + advances[count] <= room)
            total += advances[count++];
        glyphs.resize(count);
        glyphs.push_back(table->ellipsisGlyph());
        advances.resize(count);
        advances.push_back(table->ellipsisAdvance());
        total += table->ellipsisAdvance();
        ++count;
    }
    thread_local std::vector<QPointF> positions;
    positions.resize(count);
    qreal x = 0;
    for (size_t i = 0; i < count; ++i) {
        positions[i] = QPointF(x, 0);
        x += advances[i];
    }
    QGlyphRun run;
    run.setRawFont(table->raw());
    // The run only points at the glyphs and positions while it is drawn: nothing is copied.
    run.setRawData(glyphs.data(), positions.data(), int(count));

    // Placed as Qt places a laid-out line: on whole pixels, its width rounded up.
    const int width = int(std::ceil(total));
    int left = rect.left();
    if (alignment & Qt::AlignRight)
        left = rect.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter)
        left = rect.left() + (rect.width() - width) / 2;
    qreal top = rect.top();
    if (alignment & Qt::AlignBottom)
        top = rect.bottom() + 1 - table->height();
    else if (alignment & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - table->height()) / 2;
    painter->drawGlyphRun(QPointF(left, std::round(top + table->ascent())), run);
}

} // namespace ferrow::gridtext
