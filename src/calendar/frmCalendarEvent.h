#pragma once
// The calendar event editor: adds, changes and deletes free calendar entries. Closing it while
// the calendar navigator is open draws the navigator's month again.
#include "core/Interfaces.h"
#include "data/CalendarEvents.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class frmCalendarEvent : public QWidget, public core::CalendarEventEditor {
    Q_OBJECT
public:
    explicit frmCalendarEvent(QWidget* parent = nullptr);

    // Shows the stored event; 0 does nothing, an ID without a row clears the editor.
    void LoadEvent(qint64 id) override;
    void ClearForm();

    // The end a start gets by default: 15 minutes later, on the next day past midnight.
    static QDateTime defaultEnd(const QDate& startDate, const QTime& startTime);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private slots:
    void btnSave_Click();
    void btnNew_Click();
    void btnDelete_Click();
    void btnExit_Click();
    void dtStart_Change();
    void dtStartDate_Change();

private:
    void Form_Unload();

    data::CalendarEvent event_;   // the stored event shown (id 0 while it is a new one)
    bool placed_ = false;
    bool unloaded_ = false;

    QLabel* lblID = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QTimeEdit* dtStart = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QTimeEdit* dtEnd = nullptr;
    QPlainTextEdit* txtDesc = nullptr;
    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnExit = nullptr;
};
