#include "controls/DateBox.h"

#include "controls/Services.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>

namespace ferrow {

namespace {
// The lowest date the box allows stands for "no date" and is shown as blank.
const QDate kNullDate(1752, 9, 14);
} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat("M/d/yyyy");
    setCalendarPopup(true);
    setMinimumDate(kNullDate);
    setSpecialValueText(" ");
    setToolTip(tr("Delete empties the date"));
    setNull();
}

bool DateBox::isNull() const { return date() == kNullDate; }

void DateBox::setNull() { setDate(kNullDate); }

void DateBox::setDateOrNull(const QDate& d)
{
    if (d.isValid() && d > kNullDate)
        setDate(d);
    else
        setNull();
}

QDate DateBox::dateOrNull() const { return isNull() ? QDate() : date(); }

void DateBox::setNullable(bool nullable)
{
    nullable_ = nullable;
    if (nullable) {
        setMinimumDate(kNullDate);
        setSpecialValueText(" ");
        setToolTip(tr("Delete empties the date"));
        return;
    }
    // The hidden lowest date must never be reached, or it would be saved as a real date.
    if (isNull())
        setDate(ferrow::clock().today());
    setSpecialValueText(QString());
    setMinimumDate(kNullDate.addDays(1));
    setToolTip(QString());
}

void DateBox::leaveNull()
{
    if (!isNull())
        return;
    setDate(ferrow::clock().today());
    setCurrentSectionIndex(0);
    setSelectedSection(currentSection());
}

void DateBox::watchCalendar()
{
    if (calendarWatched_ || !calendarPopup())
        return;
    calendarWatched_ = true;
    calendarWidget()->installEventFilter(this);
}

void DateBox::mousePressEvent(QMouseEvent* e)
{
    watchCalendar();
    QDateEdit::mousePressEvent(e);
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    watchCalendar();
    if (e->key() == Qt::Key_Delete && nullable_) {
        setNull();
        e->accept();
        return;
    }
    // Typing into an empty box starts from today rather than from the hidden lowest date.
    if (isNull() && !e->text().isEmpty() && e->text().at(0).isDigit())
        leaveNull();
    QDateEdit::keyPressEvent(e);
}

void DateBox::stepBy(int steps)
{
    if (isNull()) {
        leaveNull();
        return;
    }
    QDateEdit::stepBy(steps);
}

bool DateBox::eventFilter(QObject* watched, QEvent* e)
{
    // The drop-down calendar of an empty box opens on the current month.
    if (e->type() == QEvent::Show && isNull()) {
        const QDate today = ferrow::clock().today();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, e);
}

} // namespace ferrow
