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

// Which of the pages in its range a print dialog chose: all, or those of odd or even number
// (page 3 is odd whatever the range starts with).
enum class PageSet { All, Odd, Even };
void setPageSet(QPrinter& printer, PageSet set);
PageSet pageSet(const QPrinter& printer);

// A printer that keeps the print dialog's page set itself. Qt keeps it among the print
// system's job options, which its PDF printer drops: the printer of a computer where the print
// system is not running, and the one a print run paints its pages on. Print with this one
// wherever a print dialog chooses the pages.
class Printer : public QPrinter {
public:
    Printer() : QPrinter(QPrinter::HighResolution) {}
    PageSet pageSet = PageSet::All;
};

class PrintJob {
public:
    // For the printer target was set up for, by the print dialog or by name: its paper,
    // resolution, document name, pages (range, page set) and order carry over to pages().
    // pageCount is how many pages there are (0: not known), for the job to know when the
    // pages chosen leave none.
    explicit PrintJob(const QPrinter& target, int pageCount = 0);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Where the pages are painted (a PDF printer); pagesToPrint tells which.
    QPrinter& pages() { return pages_; }
    // False when there is nothing to paint: no file could be made for the pages (a full or
    // missing folder), or none of the pages is among those chosen.
    bool isReady() const { return ready_; }
    // Hands the pages on to the printer target was set up for when they were painted (the
    // painter ended) and are all in the file; otherwise says what kept them back (the disk
    // that holds the file is full, ...).
    PrintOutcome submit(bool painted);

private:
    PrintOutcome notWritten() const;

    const QPrinter& target_;
    QTemporaryFile spool_;
    Printer pages_;
    bool ready_ = false;
    bool nothingChosen_ = false;
    int createError_ = 0;
};

// The sentence that tells the user what was not printed and why: "The report was not printed
// because the printer Office is not accepting jobs."
QString notPrintedBecause(const QString& what, const PrintOutcome& outcome);
// The sentence for the status line after a job was handed on to where (destination()): "The
// report was sent to the printer Office."
QString sentTo(const QString& what, const QString& where);

// "the printer Office is no longer set up on this computer"
QString noLongerSetUp(const QString& printer);
// "No printer is set up on this computer, so the report was not printed."
QString noPrinter(const QString& what);
// Why what could not go to the default printer: no printer is set up, or none is chosen as the
// default (saying how to choose one), or the one chosen is no longer there.
QString noDefaultPrinter(const QString& what);

// Where a job for printer goes, for the user: "the printer Office", or "the file /x/y.pdf".
QString destination(const QPrinter& printer);

// The pages (0-based, in printing order) of count pages that printer is to print: those of
// the print dialog's page ranges (all without one), then of its page set, last first when the
// dialog said so.
QList<int> pagesToPrint(const QPrinter& printer, int count);

// Removes the page files a copy of the program left behind when it ended without cleaning up
// (killed, crashed): those in the folder print runs use that no running copy holds.
void removeLeftSpools();

} // namespace ferrow
