/*
 * Offers the employee time report's choices and prints from them. The constructor lays out the
 * controls and loads them: every employee first, then the active ones, today to today. SetEmployee
 * lets other code preselect an employee, even one who has left. choice() reads the controls into a
 * ReportChoice, which Print hands to modReports.
 */
#include "staff/frmEmployeeTimeReport.h"

#include "core/FormHelpers.h"
#include "data/EmployeeTime.h"
#include "controls/Services.h"
#include "reports/modReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The first list item, carrying ID 0; choice() also uses this text as the name whenever the ID is
// 0.
const QString kAllEmployees = QStringLiteral("*** All Employees ***");
}

frmEmployeeTimeReport::frmEmployeeTimeReport(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmEmployeeTimeReport");
    setWindowTitle("Employee Time Report");
    dtStart = ui::datePicker("dtStart");
    dtEnd = ui::datePicker("dtEnd");
    cmbEmployee = ui::dropDown("cmbEmployee");
    chkDetails = ui::checkBox("chkDetails", "Show Details");
    btnPrint = ui::button("btnPrint", "Print");
    btnExit = ui::button("btnExit", "Exit");

    auto* range = new QHBoxLayout;
    range->addWidget(dtStart);
    range->addWidget(new QLabel("to"));
    range->addWidget(dtEnd);
    range->addStretch(1);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel("Date Range:"), 0, 0);
    g->addLayout(range, 0, 1);
    ui::addRow(g, 1, 0, "Employee:", cmbEmployee);
    g->addWidget(chkDetails, 2, 1);
    g->setColumnStretch(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(g);
    outer->addStretch(1);
    outer->addLayout(ui::buttonRow({btnPrint, btnExit}));
    ui::tabOrder({dtStart, dtEnd, cmbEmployee, chkDetails, btnPrint, btnExit});
    connect(btnPrint, &QPushButton::clicked, this, &frmEmployeeTimeReport::btnPrint_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmEmployeeTimeReport::btnExit_Click);
    // Sizes are given in twips and converted to pixels.
    resize(ui::twips(5600), ui::twips(2600));

    // Load: every employee first, then the active ones; today to today; no details.
    cmbEmployee->addItem(kAllEmployees, qint64(0));
    for (const data::EmployeeChoice& c : data::activeEmployeeChoices())
        cmbEmployee->addItem(c.name, c.id);
    // Opens on the every-employee item.
    cmbEmployee->setCurrentIndex(0);
    const QDate today = ferrow::clock().today();
    dtStart->setDate(today);
    dtEnd->setDate(today);
}

void frmEmployeeTimeReport::SetEmployee(qint64 employeeID)
{
    // Zero and negative IDs leave the current choice alone.
    if (employeeID <= 0)
        return;
    // Looks up the ID stored with each item; -1 when no item carries it.
    int i = cmbEmployee->findData(employeeID);
    if (i < 0) {
        // The employee editor also shows employees who have left; the report is theirs too.
        const std::optional<data::EmployeeChoice> who = data::employeeChoice(employeeID);
        if (!who)
            return;
        // The added employee goes at the end, so a second call with the same ID finds him and adds
        // no duplicate.
        cmbEmployee->addItem(who->name, who->id);
        i = cmbEmployee->count() - 1;
    }
    cmbEmployee->setCurrentIndex(i);
}

frmEmployeeTimeReport::ReportChoice frmEmployeeTimeReport::choice() const
{
    ReportChoice c;
    c.startDate = dtStart->date();
    c.endDate = dtEnd->date();
    // With no current item, the empty data reads as 0, the same as every employee.
    c.employeeID = cmbEmployee->currentData().toLongLong();
    c.employeeName = c.employeeID > 0 ? cmbEmployee->currentText() : kAllEmployees;
    c.showDetails = chkDetails->isChecked();
    return c;
}

void frmEmployeeTimeReport::btnPrint_Click()
{
    const ReportChoice c = choice();
    // Passes the chosen range, employee and details flag to the report.
    modReports::PrintEmployeeTimeReport(c.startDate, c.endDate, c.employeeID, c.employeeName, c.showDetails, true);
}

void frmEmployeeTimeReport::btnExit_Click() { close(); }
