#pragma once
// Seams for the services the program takes from its surroundings: file dialogs, printers,
// the shell's "open", the clock. Tests install their own implementations.
#include <QDateTime>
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

class Printers {
public:
    virtual ~Printers() = default;
    virtual QStringList printerNames();
    virtual QString defaultPrinterName();
    // Configures printer for the named device (empty: the default printer). Returns false
    // when no such printer exists.
    virtual bool selectPrinter(QPrinter& printer, const QString& name);
    // Shows the print dialog; false when cancelled.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent);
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
