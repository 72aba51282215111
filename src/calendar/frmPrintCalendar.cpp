/*
 * Builds the calendar's print dialog: two date pickers that both start on today, a Print button
 * and a Cancel button. A caller may preset the range with SetDate, which also moves the focus to
 * Print. Print turns the picked range into the logged-in user's item query and a title made of the
 * two formatted dates. It hands both to the calendar report and closes the window. Cancel only
 * closes.
 */
#include "calendar/frmPrintCalendar.h"

#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Calendar.h"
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

    QLabel* Label1 = ui::label("Label1", "Start Date:", this);
    QLabel* Label2 = ui::label("Label2", "End Date:", this);
    dtStart = ui::datePicker("dtStart", this);
    dtEnd = ui::datePicker("dtEnd", this);
    btnPrint = ui::button("btnPrint", "Print", this);
    btnCancel = ui::button("btnCancel", "Cancel", this);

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
    // Both pickers start on the same day, so a Print without any change covers only today, e.g.
    // today to today.
    dtStart->setDate(today);
    dtEnd->setDate(today);
}

void frmPrintCalendar::SetDate(const QDate& start, const QDate& end)
{
    dtStart->setDate(start);
    dtEnd->setDate(end);
    btnPrint->setFocus();
}

db::Sql frmPrintCalendar::reportQuery() const
{
    // The query is built in the current connection's SQL dialect for modMain::UserID, and reads
    // the pickers at the moment Print is pressed.
    return data::calendar::itemsQuery(db::current().dialect(), modMain::UserID, dtStart->date(), dtEnd->date());
}

QString frmPrintCalendar::reportTitle() const
{
    return db::formatDate(dtStart->date()) + " - " + db::formatDate(dtEnd->date());
}

void frmPrintCalendar::btnPrint_Click()
{
    // The report gets the query and title before close(), so closing cannot affect what was handed
    // over.
    modReports::PrintCalendarReport(reportQuery(), reportTitle());
    close();
}

void frmPrintCalendar::btnCancel_Click() { close(); }
