#include "controls/DateBox.h"

#include "controls/Services.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace ferrow {

namespace {
// The lowest date the box allows stands for "no date" and is shown as blank.
const QDate kNullDate(1752, 9, 14);
} // namespace

// --- the keys of both boxes ------------------------------------------------------------------

template <class Edit> bool PartsBox<Edit>::event(QEvent* e)
{
    // Caught before QWidget::event hands Tab to focusNextPrevChild, which Qt's box turns into
    // a move to its next part (and, while the box is empty, into nothing at all).
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool forward = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(forward);
            return true;
        }
    }
    return Edit::event(e);
}

template <class Edit> void PartsBox<Edit>::selectPart(int index)
{
    movedOn_ = false;
    this->setCurrentSectionIndex(std::clamp(index, 0, this->sectionCount() - 1));
    this->setSelectedSection(this->currentSection());
}

template <class Edit> bool PartsBox<Edit>::isSeparator(const QString& text) const
{
    return text.size() == 1 && !text.at(0).isLetterOrNumber() && !text.at(0).isSpace() &&
           this->displayFormat().contains(text.at(0));
}

template <class Edit> void PartsBox<Edit>::focusInEvent(QFocusEvent* e)
{
    Edit::focusInEvent(e);
    // Come back to by Shift+Tab, Qt's box selects its last part; the first, as after Tab, lets
    // a whole date typed next land as typed.
    if (e->reason() == Qt::BacktabFocusReason)
        selectPart(0);
    // A "/" typed after coming back moves on as usual.
    movedOn_ = false;
}

template <class Edit> void PartsBox<Edit>::keyPressEvent(QKeyEvent* e)
{
    const bool arrow = e->key() == Qt::Key_Left || e->key() == Qt::Key_Right;
    if (arrow && !(e->modifiers() & ~Qt::KeypadModifier)) {
        // Left and Right step between the parts; Qt's box would move the cursor by a character.
        selectPart(this->currentSectionIndex() + (e->key() == Qt::Key_Right ? 1 : -1));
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
    const int part = this->currentSectionIndex();
    Edit::keyPressEvent(e);
    movedOn_ = digit && this->currentSectionIndex() != part;
}

template class PartsBox<QDateEdit>;
template class PartsBox<QTimeEdit>;

// --- the date box ----------------------------------------------------------------------------

DateBox::DateBox(QWidget* parent) : PartsBox<QDateEdit>(parent)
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
    selectPart(0);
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

void DateBox::keyPressEvent(QKeyEvent* e)
{
    watchCalendar();
    if (e->key() == Qt::Key_Delete && nullable_) {
        forgetMove();
        setNull();
        e->accept();
        return;
    }
    if (isNull()) {
        const QString text = e->text();
        // Typing into an empty box starts from today rather than from the hidden lowest date.
        if (!text.isEmpty() && text.at(0).isDigit()) {
            leaveNull();
        } else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
            e->accept();   // no parts to move between
            return;
        }
    }
    PartsBox<QDateEdit>::keyPressEvent(e);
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
        forgetMove();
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
