#pragma once
// How the calendar's month draws a day cell: the day's number and one line per item, as many
// whole lines as the cell has room for, and "+N more" in the last of them when items are left
// out (the day's list below the month shows them all). Only the lines shown are laid out and
// drawn: a busy month holds hundreds of items a day that no cell shows.
#include <QStringList>
#include <QStyledItemDelegate>

namespace calendar {

// The lines a cell whose text is `text` (lines separated by "\n", the day's number first)
// shows when `room` lines fit.
QStringList shownLines(const QString& text, int room);

class DayCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace calendar
