#include "controls/DateBox.h"

#include "controls/Services.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <utility>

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
    lineEdit()->installEventFilter(this);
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
    if (calendar_ || !calendarPopup())
        return;
    calendar_ = calendarWidget();
    calendar_->installEventFilter(this);
}

void DateBox::mousePressEvent(QMouseEvent* e)
{
    watchCalendar();
    QDateEdit::mousePressEvent(e);
}

bool DateBox::isSeparator(const QString& text) const
{
    return text.size() == 1 && !text.at(0).isLetterOrNumber() && !text.at(0).isSpace() &&
           displayFormat().contains(text.at(0));
}

void DateBox::focusInEvent(QFocusEvent* e)
{
    // A "/" typed after coming back moves on as usual.
    movedOn_ = false;
    QDateEdit::focusInEvent(e);
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    watchCalendar();
    if (e->key() == Qt::Key_Delete && nullable_) {
        movedOn_ = false;
        setNull();
        e->accept();
        return;
    }
    const QString text = e->text();
    // "3/15": the "3" has already moved on to the day, so the "/" must not move on again.
    if (std::exchange(movedOn_, false) && isSeparator(text)) {
        e->accept();
        return;
    }
    const bool digit = !text.isEmpty() && text.at(0).isDigit();
    // Typing into an empty box starts from today rather than from the hidden lowest date.
    if (isNull() && digit)
        leaveNull();
    const int part = currentSectionIndex();
    QDateEdit::keyPressEvent(e);
    movedOn_ = digit && currentSectionIndex() != part;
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
    // A click into the text selects the part under it, so typing replaces that part at once
    // (a plain click would only place the cursor, and most digits would then be refused).
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease && !isNull() &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        movedOn_ = false;
        setSelectedSection(currentSection());
        return QDateEdit::eventFilter(watched, e);
    }
    // The drop-down calendar of an empty box opens on the current month.
    if (watched == calendar_ && e->type() == QEvent::Show && isNull()) {
        const QDate today = ferrow::clock().today();
        calendar_->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, e);
}

} // namespace ferrow
