#pragma once
// The employee time report dialog: a date range, one employee or all of them, and whether to
// show details; "Print" previews the report and leaves the dialog open.
#include "core/Interfaces.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

class frmEmployeeTimeReport : public QWidget, public core::EmployeeTimeReportDialog {
    Q_OBJECT
public:
    explicit frmEmployeeTimeReport(QWidget* parent = nullptr);

    // Chooses the employee of that ID (one who has left is added to the list); 0, or an ID
    // without a row, changes nothing.
    void SetEmployee(qint64 employeeID) override;

    // What "Print" asks the report for: employee ID 0 and the name "*** All Employees ***"
    // for everyone.
    struct ReportChoice {
        QDate startDate, endDate;
        qint64 employeeID = 0;
        QString employeeName;
        bool showDetails = false;
    };
    ReportChoice choice() const;

private slots:
    void btnPrint_Click();
    void btnExit_Click();

private:
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QComboBox* cmbEmployee = nullptr;   // items carry the employee ID, 0 for every employee
    QCheckBox* chkDetails = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnExit = nullptr;
};
