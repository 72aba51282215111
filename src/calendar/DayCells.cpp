#include "calendar/DayCells.h"

#include "grid/FlexGridText.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace calendar {

QStringList shownLines(const QString& text, int room)
{
    QStringList lines;
    if (room <= 0)
        return lines;
    qsizetype from = 0;
    while (lines.size() < room) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) {
            lines << text.mid(from);
            return lines;   // every line fits
        }
        lines << text.mid(from, end - from);
        from = end + 1;
    }
    // Items are left out: the day's number says how many, so every other line that fits
    // shows an item.
    const qsizetype hidden = QStringView(text).mid(from).count(QLatin1Char('\n')) + 1;
    lines.first() += QStringLiteral("  +%1 more").arg(hidden);
    return lines;
}

int linesThatFit(int cellHeight, const QFont& font)
{
    // One pixel of the cell is its grid line, one above and one below the text are margin.
    return std::max(0, cellHeight - 3) / std::max(1, QFontMetrics(font).lineSpacing());
}

void DayCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);   // within the grid lines
    // The model's own text: the style option's has its line breaks made into line separators.
    const QString text = index.data(Qt::DisplayRole).toString();

    // The background: a selection or the cell's colour (a busy day).
    opt.rect = cell;
    opt.text.clear();
    if ((opt.state & QStyle::State_Selected) || opt.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);

    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    QColor color = opt.palette.color(group, QPalette::Text);
    if (opt.state & QStyle::State_Selected)
        color = opt.palette.color(group, QPalette::HighlightedText);
    else if (const QVariant fore = index.data(Qt::ForegroundRole); fore.canConvert<QBrush>())
        color = fore.value<QBrush>().color();
    p->setPen(color);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    const QRect area = cell.adjusted(margin, 1, -margin, -1);
    const int lineHeight = std::max(1, QFontMetrics(opt.font).lineSpacing());
    const QStringList lines = shownLines(text, linesThatFit(option.rect.height(), opt.font));
    for (int i = 0; i < lines.size(); ++i)
        ferrow::gridtext::draw(p, opt.font, QRect(area.left(), area.top() + i * lineHeight, area.width(), lineHeight),
                               Qt::AlignLeft | Qt::AlignVCenter, lines[i]);

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = cell;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight
                                                                                                 : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, w);
    }
    // The cell's right and bottom pixel are its grid lines, which the grid rules.
}

} // namespace calendar
