#pragma once
// One print run. Its pages are painted into a PDF file of the program's own, in the user's
// private runtime folder, and handed to the print system only once they are all there: a run
// stopped half-way hands nothing on, and what the print system answers is the run's outcome.
// (Qt's own CUPS printing hands on whatever was painted as soon as the painter ends, aborted
// or not, and takes no note of the answer.)
#include "controls/Services.h"

#include <QPrinter>
#include <QTemporaryFile>

namespace ferrow {

class PrintJob {
public:
    // For the printer target was set up for, by the print dialog or by name: its paper,
    // resolution, document name and page range carry over to the pages.
    explicit PrintJob(const QPrinter& target);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Where the pages are painted (a PDF printer).
    QPrinter& pages() { return pages_; }
    // False when no file could be made for the pages (a full or missing folder).
    bool isReady() const { return ready_; }
    // Hands the finished pages, the painter ended, to the printer target was set up for.
    PrintOutcome submit();

private:
    const QPrinter& target_;
    QTemporaryFile spool_;
    QPrinter pages_;
    bool ready_ = false;
};

// The sentence that tells the user what was not printed and why: "The report was not printed
// because the printer Office is not accepting jobs."
QString notPrintedBecause(const QString& what, const PrintOutcome& outcome);

// Where a job for printer goes, for the user: "the printer Office", or "the file /x/y.pdf".
QString destination(const QPrinter& printer);

// The pages (0-based, in printing order) of count pages that printer is to print: those of
// the print dialog's page ranges, or all of them; last first when the dialog said so.
QList<int> pagesToPrint(const QPrinter& printer, int count);

} // namespace ferrow
