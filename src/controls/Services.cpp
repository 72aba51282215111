#include "controls/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

namespace ferrow {

QString FileDialogs::openFileName(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& dir)
{
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString FileDialogs::saveFileName(QWidget* parent, const QString& title, const QString& filter,
                                  const QString& dir)
{
    return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

QStringList Printers::printerNames() { return QPrinterInfo::availablePrinterNames(); }

QString Printers::defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool Printers::selectPrinter(QPrinter& printer, const QString& name)
{
    const QString wanted = name.isEmpty() ? defaultPrinterName() : name;
    if (wanted.isEmpty())
        return false;
    printer.setPrinterName(wanted);
    return printer.isValid();
}

bool Printers::choosePrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool Shell::openFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

qint64 Clock::monotonicMs() const
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

namespace {
template <class T> std::unique_ptr<T>& slot()
{
    static std::unique_ptr<T> s = std::make_unique<T>();
    return s;
}
template <class T> void install(std::unique_ptr<T> s)
{
    slot<T>() = s ? std::move(s) : std::make_unique<T>();
}
} // namespace

FileDialogs& fileDialogs() { return *slot<FileDialogs>(); }
Printers& printers() { return *slot<Printers>(); }
Shell& shell() { return *slot<Shell>(); }
Clock& clock() { return *slot<Clock>(); }

void setFileDialogs(std::unique_ptr<FileDialogs> s) { install(std::move(s)); }
void setPrinters(std::unique_ptr<Printers> s) { install(std::move(s)); }
void setShell(std::unique_ptr<Shell> s) { install(std::move(s)); }
void setClock(std::unique_ptr<Clock> s) { install(std::move(s)); }

WaitCursor::WaitCursor()
{
    if (qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (qApp)
        QApplication::restoreOverrideCursor();
}

} // namespace ferrow
