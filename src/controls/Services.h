#pragma once
// Seams for the services the program takes from its surroundings: file dialogs, printers,
// the shell's "open", the clock. Tests install their own implementations.
#include <QDateTime>
#include <QPageLayout>
#include <QStringList>
#include <memory>

class QWidget;
class QPrinter;

namespace ferrow {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An empty result means the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& dir = QString());
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& dir = QString());
};

// What a print dialog offers for the pages about to be printed.
struct PrintOffer {
    int pageCount = 0;        // the pages there are, for the dialog's range (0: not known)
    // The pages are laid out on this paper and print on no other: the dialog shows its size
    // and orientation and offers no other.
    bool paperFixed = false;
    QPageLayout paper;
};

// A complete print job: a PDF file of the pages, and how the printer is to print them.
struct PrintRequest {
    QString printer;          // the print system's name of the printer
    QString file;             // a finished PDF file, every page of it to be printed
    QString title;            // the job's name in the print queue
    QPageLayout page;         // the paper the pages were laid out on
    int copies = 1;
    bool collate = true;
    int duplex = 0;           // QPrinter::DuplexMode
    // The print dialog's further job options for the print system, as name, value, name, ...
    QStringList options;
    // Where a printer that writes a PDF file (rather than a printer of the print system) puts it.
    QString outputFile;
};

// What became of a job handed to the print system.
struct PrintOutcome {
    bool printed = false;
    // Why not, as words that complete "... was not printed because ...": "the printer Office
    // is not accepting jobs".
    QString reason;
};

// The name the print system knows a paper by ("Letter", "A4"; a paper of its own size by the
// size).
QByteArray mediaName(const QPageSize& size);
// The options a job is handed to the print system with, as name and value.
QList<QPair<QByteArray, QByteArray>> printSystemOptions(const PrintRequest& job);

class Printers {
public:
    virtual ~Printers() = default;
    virtual QStringList printerNames();
    virtual QString defaultPrinterName();
    // Configures printer for the named device (empty: the default printer). Returns false
    // when no such printer exists.
    virtual bool selectPrinter(QPrinter& printer, const QString& name);
    // Shows the print dialog; false when cancelled.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent, const PrintOffer& offer = {});
    // The page setup dialog for a document laid out on layout, starting from it, on the default
    // printer's papers; false when cancelled.
    virtual bool setupPage(QPageLayout& layout, QWidget* parent);
    // Hands a complete job to the print system (or writes it to the file a PDF printer names)
    // and says what the print system answered. The file is the caller's; it is not removed.
    virtual PrintOutcome submit(const PrintRequest& job);
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a file with the program registered for its type; false on failure.
    virtual bool openFile(const QString& path);
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }
    // Milliseconds on a steady clock, for measuring pauses.
    virtual qint64 monotonicMs() const;
};

FileDialogs& fileDialogs();
Printers& printers();
Shell& shell();
Clock& clock();

// Install replacements (tests). Passing nullptr restores the real service.
void setFileDialogs(std::unique_ptr<FileDialogs> s);
void setPrinters(std::unique_ptr<Printers> s);
void setShell(std::unique_ptr<Shell> s);
void setClock(std::unique_ptr<Clock> s);

// Shows the hourglass while alive; restored on every exit path.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace ferrow
