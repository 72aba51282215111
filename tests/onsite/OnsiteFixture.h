#pragma once
// A fresh database, a logged-in user with company settings, a fixed clock, scripted printers
// and file dialogs, recorded messages and a private spelling word list for the onsite report
// windows and their editor.
#include "core/Forms.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "controls/Services.h"
#include "spelling/SpellChecker.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"
#include "support/Clock.h"

#include <QCoreApplication>
#include <QPrinter>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace onsite_tests {

using testing_support::FixedClock;

// Two printers; printing on one writes a PDF named after it.
class FakePrinters : public ferrow::Printers {
public:
    explicit FakePrinters(QString folder) : folder_(std::move(folder)) {}
    QStringList printerNames() override { return names; }
    QString defaultPrinterName() override { return "Front Desk"; }
    bool selectPrinter(QPrinter& printer, const QString& name) override
    {
        used << name;
        if (!names.contains(name))
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf(name));
        return true;
    }
    bool setupPage(QPageLayout& layout, QWidget*) override
    {
        setupFrom = layout;
        if (!setup)
            return false;
        setup(layout);
        return true;
    }
    ferrow::PrintOutcome submit(const ferrow::PrintRequest& job) override
    {
        jobs << job;
        if (!refusal.isEmpty())
            return {false, refusal};
        return ferrow::Printers::submit(job);
    }
    QString pdf(const QString& name) const { return folder_ + "/" + name + ".pdf"; }

    QStringList names{"Office Laser", "Front Desk"};
    QStringList used;
    QPageLayout setupFrom;                        // the page the Setup dialog started from
    std::function<void(QPageLayout&)> setup;      // what the user chooses there (none: Cancel)
    QString refusal;                              // set: the print system refuses jobs, saying so
    QList<ferrow::PrintRequest> jobs;             // every job handed to the print system

private:
    QString folder_;
};

class FakeFileDialogs : public ferrow::FileDialogs {
public:
    QString openFileName(QWidget*, const QString&, const QString& filter, const QString&) override
    {
        asked << "open " + filter;
        return answer;
    }
    QString saveFileName(QWidget*, const QString&, const QString& filter, const QString&) override
    {
        asked << "save " + filter;
        return answer;
    }
    QString answer;
    QStringList asked;
};

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class OnsiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modMain::SetUser(5, "jdoe", "User");
        modMain::CompanyName = "Safe Fleet LLC";
        modMain::CompanyAddress1 = "12 Main St";
        modMain::CompanyCity = "Dayton";
        modMain::CompanyState = "OH";
        modMain::CompanyZip = "45402";
        ferrow::setClock(std::make_unique<FixedClock>(QDateTime(QDate(2024, 7, 4), QTime(9, 30))));
        auto p = std::make_unique<FakePrinters>(folder.path());
        printers = p.get();
        ferrow::setPrinters(std::move(p));
        auto f = std::make_unique<FakeFileDialogs>();
        files = f.get();
        ferrow::setFileDialogs(std::move(f));
        ferrow::SpellChecker::setCustomWordListPath(folder.filePath("custom-words.txt"));
        ferrow::SpellChecker::instance().reloadCustomWords();
    }
    void TearDown() override
    {
        {
            // A test may leave typing unsaved: the windows go without a question.
            const core::ChangesAnswered answered;
            forms::closeAll();
        }
        flushDeletes();
        ferrow::setClock(nullptr);
        ferrow::setPrinters(nullptr);
        ferrow::setFileDialogs(nullptr);
        modMain::SetUser(0, "", "");
        modMain::CompanyName = modMain::CompanyAddress1 = modMain::CompanyCity = modMain::CompanyState =
            modMain::CompanyZip = QString();
    }

    db::Database& d() { return testDb.db(); }

    void addTemplate(qint64 userID, const QString& rtf)
    {
        d().exec("INSERT INTO OnsiteContractTemplate (UserID, ReportData) VALUES (?, ?)", {userID, rtf});
    }

    testing_support::TestDb testDb;
    testing_support::MessageRecorder messages;
    QTemporaryDir folder;
    FakePrinters* printers = nullptr;
    FakeFileDialogs* files = nullptr;
};

} // namespace onsite_tests
