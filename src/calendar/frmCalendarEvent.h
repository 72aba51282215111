#pragma once
// The calendar event editor: adds, changes and deletes free calendar entries. An open calendar
// navigator draws its month again on each save and delete (the data layer announces them) and
// whenever the editor closes, saved or not.
//
// The event is held as typed values: storedEvent() as read or last saved (the labels only show
// its ID and audit), shownEvent() as the pickers and the description hold it now.
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "data/CalendarEvents.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class frmCalendarEvent : public QWidget, public core::CalendarEventEditor, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmCalendarEvent(QWidget* parent = nullptr);

    // Shows the stored event; 0 does nothing, an ID without a row clears the editor. Unsaved
    // changes of the event shown are asked about first; Cancel keeps it.
    void LoadEvent(qint64 id) override;
    void ClearForm();

    const data::CalendarEvent& storedEvent() const { return event_; }
    data::CalendarEvent shownEvent() const;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }

    // Where the end goes when the start moves from `from` to `to`: the event keeps its length,
    // across days too. An end that is not after the start (a new event starts and ends at the
    // same moment) becomes the default, 15 minutes after the start.
    static QDateTime followingEnd(const QDateTime& from, const QDateTime& to, const QDateTime& end);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnSave_Click();
    void btnNew_Click();
    void btnDelete_Click();
    void btnExit_Click();
    void dtStart_Change();
    void dtStartDate_Change();

private:
    bool save();
    // The start moved: the end follows it.
    void startMoved();
    void markUnchanged();
    void showAudit();

    data::CalendarEvent event_;   // the stored event shown (id 0 while it is a new one)
    data::CalendarEvent unchanged_;
    QDateTime start_;             // the start as the pickers showed it before their last change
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
