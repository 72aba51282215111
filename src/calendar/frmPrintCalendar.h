#pragma once
// The calendar's print dialog: a date range, previewed as the calendar report of the logged-in
// user's items. The navigator that opens it waits (disabled) until it is gone.
#include "db/Database.h"

#include <QDate>
#include <QWidget>

class QDateEdit;
class QPushButton;

class frmPrintCalendar : public QWidget {
    Q_OBJECT
public:
    explicit frmPrintCalendar(QWidget* parent = nullptr);

    // Puts the range into the pickers and gives "Print" the focus.
    void SetDate(const QDate& start, const QDate& end);
    // What "Print" hands to the calendar report: the items of the chosen range, and the
    // title "start - end".
    db::Sql reportQuery() const;
    QString reportTitle() const;

private slots:
    void btnPrint_Click();
    void btnCancel_Click();

private:
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnCancel = nullptr;
};
