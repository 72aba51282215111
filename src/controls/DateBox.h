#pragma once
// A date picker that can also hold "no date". A column such as a birth date may be
// unknown; showing it as today and saving it back would invent a date, so the box keeps
// the empty state until the user picks or types a date, and Delete empties it again.
//
// Typing works from the first click: a click selects the part of the date under it (month,
// day or year), so the digits typed replace it, and "/" moves on to the next part, also
// after a part that filled itself ("3" can only be March) has already moved on.
#include <QDate>
#include <QDateEdit>

class QCalendarWidget;

namespace ferrow {

class DateBox : public QDateEdit {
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
    void focusInEvent(QFocusEvent* e) override;
    void stepBy(int steps) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void leaveNull();
    // A typed separator: one of the characters between the parts of the display format.
    bool isSeparator(const QString& text) const;
    // The drop-down calendar is made when it is first opened: a form with many date boxes
    // would otherwise build a calendar for each as it opens.
    void watchCalendar();
    bool nullable_ = true;
    QCalendarWidget* calendar_ = nullptr;   // once watched
    // The last digit typed filled its part and moved on to the next one.
    bool movedOn_ = false;
};

} // namespace ferrow
