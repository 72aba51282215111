// The report procedures. Each runs one query, hands the rows to its layout, fills the layout's
// text objects and either previews the report in the one Viewer or prints one copy on the
// default printer without a dialog. A run either produces the whole report or, when its query
// or layout fails, tells the user what failed and leaves the preview as it was.
#include "reports/modReports.h"

#include "core/UnsavedChanges.h"
#include "core/modMain.h"
#include "data/ContractReports.h"
#include "data/Reports.h"
#include "db/ConfigFile.h"
#include "db/TextRows.h"
#include "db/Values.h"
#include "controls/Format.h"
#include "controls/MessageBox.h"
#include "controls/PrintJob.h"
#include "controls/ProgressDialog.h"
#include "controls/Services.h"
#include "db/Progress.h"
#include "reports/Layouts.h"
#include "reports/Viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QSqlQuery>
#include <QSqlRecord>

using ferrow::report::Document;
using ferrow::report::Format;
using ferrow::report::ReportData;
using ferrow::report::ReportError;

namespace reports {

QString formatValue(const QVariant& v, Format format)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (format) {
    case Format::Text:
        return db::toText(v);
    case Format::Date:
    case Format::DateTime: {
        QString shown = db::formatDbDate(v);
        // The date alone: what comes before the time of day.
        if (format == Format::Date)
            shown.truncate(shown.indexOf(QLatin1Char(' ')) < 0 ? shown.size() : shown.indexOf(QLatin1Char(' ')));
        // A value that is no date (a caption a caller's query made) prints as it is.
        return shown.isEmpty() ? db::toText(v) : shown;
    }
    case Format::Money:
        return ferrow::formatNumber(QString::number(db::toDouble(v), 'f', 6), "$#,##0.00;($#,##0.00)");
    case Format::Number:
        return ferrow::formatNumber(QString::number(db::toDouble(v), 'f', 6), "#,##0.00;-#,##0.00");
    case Format::Integer:
        return ferrow::formatNumber(QString::number(db::toDouble(v), 'f', 6), "#,##0;-#,##0");
    case Format::YesNo:
        return db::toBit(v) ? QStringLiteral("Yes") : QStringLiteral("No");
    case Format::Phone: {
        const QString text = db::toText(v);
        const bool tenDigits =
            text.size() == 10 && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        return tenDigits ? ferrow::formatNumber(text, "(###) ###-####") : text;
    }
    }
    return db::toText(v);
}

} // namespace reports

namespace modReports {

namespace {

// The company block and the printed line, as every layout but the invoice takes them.
QList<QPair<QString, QString>> companyTexts()
{
    return {{"CompanyNameText", modMain::CompanyName},
            {"CompanyAddressText", modMain::CompanyAddress1},
            {"CompanyCityText", CompanyCityLine()},
            {"PrintedByText", PrintedByLine()}};
}

struct Run {
    QString layout;
    QString what; // "the vehicles report", for what the user is told
    db::Sql query;
    QList<QPair<QString, QString>> texts;
    QSet<QString> suppressed;
    bool preview = true;
    // Called with the open query before its rows are read (the billing report's field file).
    std::function<void(const QSqlQuery&)> opened;
};

QString sentenceStart(const QString& what)
{
    return what.left(1).toUpper() + what.mid(1);
}

void tell(const QString& text, const QString& title)
{
    ferrow::msgBox(text, ferrow::vbOKOnly, title, ferrow::vbExclamation);
}

} // namespace

void printReport(const Document& report, const QPrinter& target, const QString& what)
{
    ferrow::PrintOutcome outcome;
    try {
        // The job's file goes with it, before anything is said: a full disk has its room back.
        ferrow::PrintJob job(target, report.pageCount());
        ferrow::WaitCursor wait;
        ferrow::ProgressDialog progress(QStringLiteral("Printing %1...").arg(what),
                                        ferrow::pagesToPrint(target, report.pageCount()).size());
        outcome = job.submit(job.isReady() && report.print(job.pages(), progress.callback()));
    } catch (const ferrow::report::Cancelled&) {
        // The pages painted so far never left the program.
        core::showStatus(QStringLiteral("Printing %1 was cancelled. Nothing was printed.").arg(what));
        return;
    }
    if (!outcome.printed) {
        // A line left from an earlier print must not say "sent" beside this message.
        core::showStatus(QString());
        tell(ferrow::notPrintedBecause(what, outcome), "Report Not Printed");
        return;
    }
    core::showStatus(ferrow::sentTo(what, ferrow::destination(target)));
}

namespace {

void print(const Document& report, const QString& what)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!ferrow::printers().selectPrinter(printer, QString())) {
        core::showStatus(QString());
        tell(ferrow::noDefaultPrinter(what), "Report Not Printed");
        return;
    }
    printer.setCopyCount(1);
    printReport(report, printer, what);
}

// The rows of a report's query as the report keeps them, read without a QVariant per value
// from the driver: a report of tens of thousands of rows reads about as fast as the database
// gives them. Text as text, a number the database holds as a floating-point number as that.
ReportData readRows(const db::Sql& sql, const QList<ferrow::report::Field>& fields, const db::Progress& progress)
{
    db::TextRows source(db::current(), sql);
    QStringList names;
    for (int c = 0; c < source.columnCount(); ++c)
        names << QString::fromUtf8(source.columnName(c));
    const QVector<int> columns = ReportData::columnsOf(names, fields);
    ReportData data;
    data.fields = fields;
    // A value the row before holds in the same column is shared with it, not kept again: long
    // reports repeat cities, states, dates and names row after row.
    QVector<QByteArray> before(columns.size());
    while (source.next()) {
        QVector<QVariant> row(columns.size());
        const QVector<QVariant>* last = data.rows.isEmpty() ? nullptr : &data.rows.last();
        for (int i = 0; i < columns.size(); ++i) {
            const db::TextRows::Value v = source.value(columns[i]);
            if (v.isNumber) {
                row[i] = v.number;
            } else if (!v.isNull()) {
                if (last && (*last)[i].typeId() == QMetaType::QString && before[i] == v.utf8) {
                    row[i] = (*last)[i];
                } else {
                    row[i] = QString::fromUtf8(v.utf8);
                    before[i] = v.utf8.toByteArray();
                }
            }
        }
        data.rows.append(std::move(row));
        if ((data.rows.size() & 1023) == 0)
            db::step(progress, data.rows.size(), 0);
    }
    return data;
}

void run(const Run& r)
{
    std::shared_ptr<Document> report;
    QString failure;
    bool cancelled = false;
    {
        ferrow::WaitCursor wait;
        // A long report shows how far it has come and can be stopped; the preview then stays as
        // it was.
        ferrow::ProgressDialog progress(QStringLiteral("Making %1...").arg(r.what));
        try {
            const ferrow::report::Layout& layout = reports::layout(r.layout);
            ReportData rows;
            if (r.opened) {
                QSqlQuery query = db::current().query(r.query);
                r.opened(query);
                rows = ReportData::bind(query, layout.fields);
            } else {
                rows = readRows(r.query, layout.fields, progress.callback());
            } // the query is closed here: the report keeps its own rows
            QMap<QString, QString> texts;
            for (const auto& t : r.texts)
                texts.insert(t.first, t.second);
            report = Document::build(layout, std::move(rows), texts, r.suppressed, reports::formatValue,
                                     progress.callback());
        } catch (const db::Cancelled&) {
            cancelled = true;
        } catch (const ferrow::report::Cancelled&) {
            cancelled = true;
        } catch (const db::DbError& e) {
            qWarning("Report %s failed: %s", qPrintable(r.layout), qPrintable(e.message()));
            failure = QStringLiteral("%1 could not be made because the database did not answer its query. Try "
                                     "again; if it keeps failing, tell your administrator.")
                          .arg(sentenceStart(r.what));
        } catch (const ReportError& e) {
            failure = QStringLiteral("%1 could not be made. %2").arg(sentenceStart(r.what), e.message());
        }
    }
    if (cancelled) {
        core::showStatus(QStringLiteral("%1 was cancelled.").arg(sentenceStart(r.what)));
        return;
    }
    if (!report) {
        tell(failure, "Report Not Made");
        return;
    }
    if (r.preview)
        Viewer::showReport(std::move(report));
    else
        print(*report, r.what);
}

// A contract report: the contract's records of one kind under the company block.
void contractReport(const QString& layout, const QString& what, db::Sql (*query)(qint64, const db::Dialect&),
                    qint64 contractID, bool preview)
{
    Run r;
    r.layout = layout;
    r.what = what;
    r.query = query(contractID, db::current().dialect());
    r.texts = companyTexts();
    r.preview = preview;
    run(r);
}

// The field-definition file of the billing report's columns, in "ttx" beside the program, or,
// where its user may not write (an installed program), in ~/.cache/ferrow/ttx. A folder or
// file that cannot be written changes nothing else.
void writeBillingFieldFile(const QSqlQuery& query)
{
    const QString programFolder =
        modMain::ExecutableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : modMain::ExecutableFolder;
    const QString folder = db::writableFolder(programFolder, db::UserFolder::Cache) + "/ttx";
    if (!QDir().mkpath(folder))
        return;
    QFile file(folder + "/BillingReport.ttx");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    const QStringList lines = data::reports::fieldDefinitions(query.record(), "tmpBillingReport");
    file.write((lines.join('\n') + '\n').toUtf8());
}

} // namespace

QString CompanyCityLine()
{
    return modMain::CompanyCity + ", " + modMain::CompanyState + "  " + modMain::CompanyZip;
}

QString PrintedByLine()
{
    return modMain::UserName + " - " + db::formatDateTime(ferrow::clock().now());
}

void PrintInvoiceReport(qint64 invoiceID, bool preview)
{
    Run r;
    r.layout = "crptInvoiceReport";
    r.what = "the invoice";
    r.query = data::reports::invoiceReport(invoiceID);
    r.texts = {{"CompanyAddressText", modMain::CompanyAddress1},
               {"CompanyCityText", CompanyCityLine()},
               {"CompanyPhoneText", "Phone: " + modMain::CompanyPhone},
               {"CompanyFaxText", "Fax: " + modMain::CompanyFax},
               {"CompanyEmailText", modMain::CompanyEmail},
               {"CompanyWebsiteText", modMain::CompanyWebsite}};
    r.preview = preview;
    run(r);
}

void PrintBillingReport(const QDate& asOfDate, bool preview)
{
    Run r;
    r.layout = "crptBillingReport";
    r.what = "the billing report";
    r.query = data::reports::billingReport(modMain::UserID);
    r.texts = companyTexts();
    r.texts << qMakePair(QString("AsOfDateText"), db::formatDate(asOfDate));
    r.preview = preview;
    r.opened = writeBillingFieldFile;
    run(r);
}

void PrintEmployeeTimeReport(const QDate& startDate, const QDate& endDate, qint64 employeeID,
                             const QString& employeeName, bool showDetails, bool preview)
{
    Run r;
    r.layout = "crptEmployeeTimeReport";
    r.what = "the employee time report";
    r.query = data::reports::employeeTimeReport(startDate, endDate, employeeID, employeeName, db::current().dialect());
    r.texts = companyTexts();
    r.texts << qMakePair(QString("DateRangeText"), db::formatDate(startDate) + " - " + db::formatDate(endDate))
            << qMakePair(QString("EmployeeText"), employeeName);
    if (!showDetails)
        r.suppressed = {"Section3", "Section10"};
    r.preview = preview;
    run(r);
}

void PrintEmployeeTimeNavigatorReport(const db::Sql& query, const QString& startDate, const QString& endDate,
                                      const QString& employee, const QString& timeType, const QString& contract,
                                      bool preview)
{
    Run r;
    r.layout = "crptEmployeeTimeNavigatorReport";
    r.what = "the employee time list";
    r.query = query;
    r.texts = companyTexts();
    r.texts << qMakePair(QString("DateRangeText"), startDate + " - " + endDate)
            << qMakePair(QString("EmployeeText"), employee) << qMakePair(QString("TimeTypeText"), timeType)
            << qMakePair(QString("ContractText"), contract);
    r.preview = preview;
    run(r);
}

void PrintContactDetailReport(qint64 contactID, bool preview)
{
    Run r;
    r.layout = "crptContactDetailReport";
    r.what = "the client contact report";
    r.query = data::reports::contactDetailReport(contactID, db::current().dialect());
    r.texts = companyTexts();
    r.preview = preview;
    run(r);
}

void PrintCalendarReport(const db::Sql& query, const QString& title)
{
    Run r;
    r.layout = "crptCalendarReport";
    r.what = "the calendar report";
    r.query = query;
    r.texts = companyTexts();
    r.texts.insert(3, qMakePair(QString("TitleText"), title));
    r.preview = true;
    run(r);
}

void PrintContractDetailsReport(qint64, bool)
{
    // This report has no layout: the button shows the hourglass and produces nothing.
    ferrow::WaitCursor wait;
}

void PrintContractVehicleReport(qint64 contractID, bool preview)
{
    contractReport("crptContractVehicleReport", "the contract vehicles report", data::reports::contractVehicleReport,
                   contractID, preview);
}

void PrintContractDriverReport(qint64 contractID, bool preview)
{
    contractReport("crptContractDriverReport", "the contract drivers report", data::reports::contractDriverReport,
                   contractID, preview);
}

void PrintContractAccidentReport(qint64 contractID, bool preview)
{
    contractReport("crptContractAccidentReport", "the contract accidents report", data::reports::contractAccidentReport,
                   contractID, preview);
}

void PrintContractInspectionsReport(qint64 contractID, bool preview)
{
    contractReport("crptContractInspectionsReport", "the contract roadside inspections report",
                   data::reports::contractInspectionsReport, contractID, preview);
}

void PrintContractDrugTestsReport(qint64 contractID, bool preview)
{
    contractReport("crptContractDrugTestsReport", "the contract drug and alcohol tests report",
                   data::reports::contractDrugTestsReport, contractID, preview);
}

void PrintContractRegistrationDocsReport(qint64 contractID, bool preview)
{
    contractReport("crptContractRegistrationDocsReport", "the contract registration documents report",
                   data::reports::contractRegistrationDocsReport, contractID, preview);
}

void PrintContractSafetyScoresReport(qint64 contractID, bool preview)
{
    contractReport("crptContractSafetyScoresReport", "the contract safety scores report",
                   data::reports::contractSafetyScoresReport, contractID, preview);
}

void PrintContractContactsReport(qint64 contractID, bool preview)
{
    contractReport("crptContractContactsReport", "the contract client contacts report",
                   data::reports::contractContactsReport, contractID, preview);
}

void PrintContractNotesReport(qint64 contractID, bool preview)
{
    contractReport("crptContractNotesReport", "the contract notes report", data::reports::contractNotesReport,
                   contractID, preview);
}

void PrintContractIssuesReport(qint64 contractID, bool preview)
{
    contractReport("crptContractIssuesReport", "the contract issues report", data::reports::contractIssuesReport,
                   contractID, preview);
}

} // namespace modReports
