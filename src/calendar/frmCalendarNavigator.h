#pragma once
// The calendar navigator: one month as a grid of day cells listing what falls on each day,
// the items of a chosen day in a details list from which the record or its contract opens,
// printing a range, and the user's saved choice of contracts and kinds of item. When records
// it shows (events, contacts, drivers, issues, registration documents, vehicles) are saved or
// deleted anywhere, it draws its month again, keeping the chosen day (core/Changes.h); so it
// does whenever the calendar event editor closes, saved or not, with the events as they now
// are (another user's among them).
#include "data/RecordKind.h"
#include "data/Calendar.h"
#include "grid/GridRows.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace ferrow {
class FlexGrid;
}

class frmPrintCalendar;

class frmCalendarNavigator : public QWidget {
    Q_OBJECT
public:
    // The tabs of SSTab1.
    enum Tab { TabCalendar, TabFilters };
    // The columns of the details list.
    enum ItemColumn { ColCustomer, ColContract, ColItemID, ColType, ColDescription, ItemColumnCount };

    explicit frmCalendarNavigator(QWidget* parent = nullptr);

    // The calendar's items of a range for the logged-in user.
    static db::Sql GetSQL(const QDate& start, const QDate& end);
    // The line a day cell shows for an item.
    static QString itemLine(const data::calendar::Item& item);

    // A date in the shown month (today when the window opens; moved by whole months).
    QDate GetTheDate() const { return CalendarDate; }
    // Rebuilds the month that holds date (CalendarDate stays) and fills its items; no day is
    // selected afterwards.
    void LoadCalendar(const QDate& date);
    void LoadFilterLists();

    // True when the month's days fit in week rows 1 to 5.
    bool fiveWeekMonth() const { return FiveWeekMonth; }
    // The day a month-grid cell stands for (row 1..6, column 0..6); invalid outside the month.
    QDate cellDate(int row, int col) const;
    // The selected day; invalid when none.
    QDate selectedDate() const { return selected_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void btnBack_Click();
    void btnForward_Click();
    void vsfgCalendar_RowColChange();
    void btnOpenContract_Click();
    void btnOpenItem_Click();
    void btnPrintMonth_Click();
    void btnExit_Click();
    void SSTab1_Click();
    void btnSAContracts_Click();
    void btnSNContracts_Click();
    void btnSAItems_Click();
    void btnSNItems_Click();
    void btnSAEmployees_Click();
    void btnSNEmployees_Click();
    void btnSaveFilter_Click();

private:
    void SizeCalendarCells();
    void FillCalendarItems();
    void lblSelectedDate_Change();
    void setSelectedDate(const QDate& date);
    // The item of the selected row of the details list; null when no data row is selected.
    const data::calendar::Item* selectedItem() const;
    // Records of a kind were saved or deleted (the change notifier).
    void recordsChanged(data::RecordKind kind);
    // The month shown drawn again from the database, on the day that was chosen.
    void redraw();

    QDate CalendarDate;
    bool FiveWeekMonth = true;
    QDate first_;                      // day 1 of the shown month
    std::array<QDate, 42> days_{};     // the day of each week-row cell, row by row
    QDate selected_;
    // The items the details list shows, one row each.
    ferrow::GridRows<data::calendar::Item> dayItems_;
    QPointer<frmPrintCalendar> printDialog_;   // the print dialog the navigator waits for
    bool placed_ = false;

    QTabWidget* SSTab1 = nullptr;
    QFrame* frmTitle = nullptr;
    QPushButton* btnBack = nullptr;
    QLabel* lblMonth = nullptr;
    QPushButton* btnForward = nullptr;
    ferrow::FlexGrid* vsfgCalendar = nullptr;
    QGroupBox* frameDetails = nullptr;
    QLabel* lblSelectedDate = nullptr;
    ferrow::FlexGrid* vsfgItems = nullptr;
    QPushButton* btnOpenContract = nullptr;
    QPushButton* btnOpenItem = nullptr;
    QPushButton* btnPrintMonth = nullptr;
    QPushButton* btnExit = nullptr;
    QListWidget* lstContract = nullptr;
    QListWidget* lstItem = nullptr;
    QListWidget* lstEmployee = nullptr;
    QPushButton* btnSaveFilter = nullptr;
};
