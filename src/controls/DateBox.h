#pragma once
// The date and time boxes every window uses.
//
// Keys work as in the date boxes of other desktop programs: Tab and Shift+Tab leave the box at
// once for the next or previous control (Qt's own box spends them on moving between its parts,
// so a date took three Tabs, and an empty one kept the focus for good); inside the box, Left and
// Right, the separator and a part typed full move between the parts (month, day, year; hour,
// minute, AM/PM), and Up and Down change the part.
//
// The date box can also hold "no date". A column such as a birth date may be unknown; showing
// it as today and saving it back would invent a date, so the box keeps the empty state until
// the user picks or types a date, and Delete empties it again.
//
// Typing works from the first click: a click selects the part of the date under it (month,
// day or year), so the digits typed replace it, and "/" moves on to the next part, also
// after a part that filled itself ("3" can only be March) has already moved on.
#include <QDate>
#include <QDateEdit>
#include <QTimeEdit>

class QCalendarWidget;

namespace ferrow {

// The keys a date box and a time box share (Edit is QDateEdit or QTimeEdit).
template <class Edit> class PartsBox : public Edit {
public:
    explicit PartsBox(QWidget* parent = nullptr) : Edit(parent) {}

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    // Selects the part at index (clamped to the parts there are), so typing replaces it.
    void selectPart(int index);
    // Forgets that a digit filled its part and moved on (a separator then moves on again).
    void forgetMove() { movedOn_ = false; }

private:
    // A typed separator: one of the characters between the parts of the display format.
    bool isSeparator(const QString& text) const;
    // The last digit typed filled its part and moved on to the next one.
    bool movedOn_ = false;
};

extern template class PartsBox<QDateEdit>;
extern template class PartsBox<QTimeEdit>;

class DateBox : public PartsBox<QDateEdit> {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    bool isNull() const;
    void setNull();
    // An invalid date empties the box.
    void setDateOrNull(const QDate& d);
    // The date shown, or an invalid date when the box is empty.
    QDate dateOrNull() const;
    // A box that must always hold a date (the termination date, written whenever
    // "Terminated" is ticked) cannot be emptied; it starts on today.
    void setNullable(bool nullable);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void stepBy(int steps) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void leaveNull();
    // The drop-down calendar is made when it is first opened: a form with many date boxes
    // would otherwise build a calendar for each as it opens.
    void watchCalendar();
    bool nullable_ = true;
    QCalendarWidget* calendar_ = nullptr;   // once watched
};

// A time of day in hours and minutes, with the keys of the date box.
class TimeBox : public PartsBox<QTimeEdit> {
    Q_OBJECT
public:
    explicit TimeBox(QWidget* parent = nullptr) : PartsBox<QTimeEdit>(parent) {}
};

} // namespace ferrow
