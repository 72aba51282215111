#pragma once
// The calendar event editor: adds, changes and deletes free calendar entries. Each save and
// delete is announced through the change notifier, so an open calendar navigator draws its
// month again.
//
// The event is held as typed values: storedEvent() as read or last saved (the labels only show
// its ID and audit), shownEvent() as the pickers and the description hold it now.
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

    const data::CalendarEvent& storedEvent() const { return event_; }
    data::CalendarEvent shownEvent() const;

    // The end a start gets by default: 15 minutes later, on the next day past midnight.
    static QDateTime defaultEnd(const QDate& startDate, const QTime& startTime);

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void btnSave_Click();
    void btnNew_Click();
    void btnDelete_Click();
    void btnExit_Click();
    void dtStart_Change();
    void dtStartDate_Change();

private:
    data::CalendarEvent event_;   // the stored event shown (id 0 while it is a new one)
    bool placed_ = false;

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
