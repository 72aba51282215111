#include "calendar/frmPrintCalendar.h"

#include "calendar/Controls.h"
#include "calendar/frmCalendarNavigator.h"
#include "core/Forms.h"
#include "db/Values.h"
#include "controls/Services.h"
#include "reports/modReports.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

frmPrintCalendar::frmPrintCalendar(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmPrintCalendar");
    setWindowTitle("Print Calendar");

    QLabel* Label1 = calendar::label(this, "Label1", "Start Date:");
    QLabel* Label2 = calendar::label(this, "Label2", "End Date:");
    dtStart = calendar::datePicker(this, "dtStart", "M/d/yyyy");
    dtEnd = calendar::datePicker(this, "dtEnd", "M/d/yyyy");
    btnPrint = calendar::button(this, "btnPrint", "Print");
    btnCancel = calendar::button(this, "btnCancel", "Cancel");

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(dtStart, 1, 0);
    grid->addWidget(dtEnd, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btnPrint, &QPushButton::clicked, this, &frmPrintCalendar::btnPrint_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmPrintCalendar::btnCancel_Click);
    forms::setDefaultButton(this, btnPrint);
    forms::setCancelButton(this, btnCancel);

    // Form_Load: each opening starts from today.
    const QDate today = ferrow::clock().today();
    dtStart->setDate(today);
    dtEnd->setDate(today);
}

void frmPrintCalendar::SetDate(const QDate& start, const QDate& end)
{
    dtStart->setDate(start);
    dtEnd->setDate(end);
    btnPrint->setFocus();
}

db::Sql frmPrintCalendar::reportQuery() const { return frmCalendarNavigator::GetSQL(dtStart->date(), dtEnd->date()); }

QString frmPrintCalendar::reportTitle() const
{
    return db::formatDate(dtStart->date()) + " - " + db::formatDate(dtEnd->date());
}

void frmPrintCalendar::btnPrint_Click()
{
    modReports::PrintCalendarReport(reportQuery(), reportTitle());
    close();
}

void frmPrintCalendar::btnCancel_Click() { close(); }

void frmPrintCalendar::closeEvent(QCloseEvent* e)
{
    if (auto* navigator = forms::find<frmCalendarNavigator>())
        navigator->setEnabled(true);
    QWidget::closeEvent(e);
}
