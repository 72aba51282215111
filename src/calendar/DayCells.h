#pragma once
// How the calendar's month draws a day cell: the day's number and one line per item, as many
// whole lines as the cell has room for, and "+N more" beside the day's number when items are
// left out (the day's list below the month shows them all). Only the lines shown are laid out and
// drawn: a busy month holds hundreds of items a day that no cell shows.
#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>

namespace calendar {

// The lines a cell whose text is `text` (lines separated by "\n", the day's number first)
// shows when `room` lines fit.
QStringList shownLines(const QString& text, int room);
// How many whole lines of `font` a day cell `cellHeight` pixels high (its grid line included)
// has room for.
int linesThatFit(int cellHeight, const QFont& font);

class DayCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace calendar
