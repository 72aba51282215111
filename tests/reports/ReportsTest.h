#pragma once
// The report tests: a small firm with one contract and its records, the company settings and
// a logged-in user at a fixed moment, a printer that prints to PDF, and the text of a report
// read back from its PDF.
#include "core/CoreFixture.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "db/Record.h"
#include "report/Report.h"
#include "controls/Services.h"
#include "reports/Viewer.h"
#include "reports/modReports.h"
#include "support/Messages.h"
#include "support/TestDb.h"

#include <QFile>
#include <QPrinter>
#include <functional>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace reports_test {

// The lines of text on the pages of a PDF: words on one baseline form a line, read left to
// right; a wide gap between two words (another column) shows as " | ". Each page begins with
// a line "=== page N".
QStringList pdfLines(const QString& path);
// The text of a report, through a PDF written from it.
QStringList reportLines(const ferrow::report::Document& report);
// Compares lines with the golden file tests/fixtures/reports/NAME.txt; with
// FERROW_UPDATE_GOLDEN set, writes the file instead.
void expectGolden(const QStringList& lines, const QString& name);

// The printers: one printer, "Office", the default. A job handed to it is recorded and its
// pages copied to a PDF file; it can refuse jobs. The print dialog answers as the test says.
class PdfPrinters : public ferrow::Printers {
public:
    explicit PdfPrinters(QString path) : path_(std::move(path)) {}
    QStringList printerNames() override { return available ? QStringList{"Office"} : QStringList{}; }
    QString defaultPrinterName() override { return available && hasDefault ? QStringLiteral("Office") : QString(); }
    bool selectPrinter(QPrinter& printer, const QString& name) override
    {
        ++selected;
        askedFor = name;
        if (!available || (name.isEmpty() && !hasDefault))
            return false;
        copies = printer.copyCount();
        return true;
    }
    bool choosePrinter(QPrinter& printer, QWidget*, const ferrow::PrintOffer& o) override
    {
        ++dialogs;
        offer = o;
        if (cancels || !selectPrinter(printer, hasDefault ? QString() : QStringLiteral("Office")))
            return false;
        if (choose)
            choose(printer);
        return true;
    }
    ferrow::PrintOutcome submit(const ferrow::PrintRequest& job) override
    {
        jobs << job;
        if (!refusal.isEmpty())
            return {false, refusal};
        QFile::remove(path_);
        QFile::copy(job.file, path_);
        return {true, {}};
    }
    int selected = 0;
    int dialogs = 0;
    int copies = 0;
    bool available = true;
    bool hasDefault = true; // false: printers are set up, but none is chosen as the default
    bool cancels = false;   // the user cancels the print dialog
    QString askedFor;
    ferrow::PrintOffer offer;
    std::function<void(QPrinter&)> choose; // what the user does in the print dialog
    QList<ferrow::PrintRequest> jobs;      // every job handed to the print system
    QString refusal;                       // set: the print system refuses jobs, saying so

private:
    QString path_;
};

// The disk that holds folder is full for this program until freeDisk(): writing a file there
// fails as on a full disk.
void fillDisk(const QString& folder);
void freeDisk();

// Drivers Driver000, Driver001, ... named Pat, for a report of many pages.
void addDrivers(db::Database& d, qint64 contract, int count);

struct Firm {
    qint64 contract = 0;
    qint64 emptyContract = 0;
    qint64 contact = 0;
    qint64 invoice = 0;
    qint64 employee = 0;
};

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Database& d() { return testDb.db(); }
    qint64 add(const QString& table, const db::Fields& fields) { return db::insertRecord(d(), table, fields); }
    // The small firm every report test reads.
    Firm seedFirm();
    // The report the Viewer shows (null when it is not open).
    const ferrow::report::Document* previewed() const;
    QString printedPdf() const { return dir.filePath("printed.pdf"); }

    testing_support::TestDb testDb;
    testing_support::MessageRecorder messages;
    core_tests::FakeClock* clock = nullptr;
    PdfPrinters* printer = nullptr;
    QTemporaryDir dir;
};

} // namespace reports_test
