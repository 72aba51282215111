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

    // Chooses the first entry showing that "Last, First"; empty text changes nothing.
    void SetEmployee(const QString& employeeDisplayName) override;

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
