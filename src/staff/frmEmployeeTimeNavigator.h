#pragma once
// The time navigator: the employees' time entries and client contacts of a date range in one
// list, narrowed by employee, time type and contract, with the totals of hours and travel.
// Whose time is listed is decided once, when it opens: a user without "Employee Time Manager"
// only ever sees his own. Time entries and client contacts saved or deleted anywhere are
// listed again at once (core/Changes.h).
#include "data/TimeNavigator.h"
#include "db/Database.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ferrow {
class FlexGrid;
}

class frmEmployeeTimeNavigator : public QWidget {
    Q_OBJECT
public:
    explicit frmEmployeeTimeNavigator(QWidget* parent = nullptr);

    void RefreshGrid();

    // What "Print" hands to the report: the query of the last fill with that fill's range and
    // filter texts, so the paper shows what the list showed.
    struct Printout {
        db::Sql query;
        QString startDate, endDate, employee, timeType, contract;
    };
    const Printout& lastFill() const { return lastFill_; }

    // Opens at its design size: wide enough for the filters, tall enough for a day's list.
    QSize sizeHint() const override;

private slots:
    void btnRefresh_Click();
    void bntClear_Click();
    void btnPrint_Click();
    void btnExit_Click();
    void vsfgTime_DblClick();

private:
    void buildUi();
    void Form_Load();
    void SetupTimeGrid();
    void FillTimeGrid();
    void FormatTimeGrid();
    void chooseUser();

    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QComboBox* cmbEmployee = nullptr;   // items carry the employee ID (cmbEmployeeID)
    QComboBox* cmbType = nullptr;       // items carry the time type ID (cmbTypeID)
    QComboBox* cmbContract = nullptr;   // items carry the contract ID (cmbContractID)
    ferrow::FlexGrid* vsfgTime = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* lblHours = nullptr;
    QLabel* lblTravel = nullptr;
    QLabel* lblTotal = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* bntClear = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnExit = nullptr;

    bool manager_ = false;   // "Employee Time Manager", asked when the window opened
    int userEntry_ = -1;     // the logged-in user's entry in the employee list
    Printout lastFill_;
    // The list the grid shows; a grid row's sourceRow() is its row here.
    std::shared_ptr<const data::TimeGrid> shown_;
};
