#pragma once
// Cell text for the grid, measured and drawn without Qt's general text layout. A grid shows
// hundreds of short texts at a time; laying out each through the shaping engine (several
// times per cell: size, elision, drawing) costs far more than reading the rows. Plain text
// (Latin letters, digits, punctuation, one line) is drawn here from the font's own glyphs and
// advances, kept per font; any other text goes through Qt's layout as before.
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace ferrow::gridtext {

// The width of one line of text in font, in pixels.
int width(const QFont& font, const QString& text);

// Draws one line of text in rect with the alignment, cut with "…" on the right when it does
// not fit, in the painter's pen.
void draw(QPainter* painter, const QFont& font, const QRect& rect, Qt::Alignment alignment, const QString& text);

} // namespace ferrow::gridtext
