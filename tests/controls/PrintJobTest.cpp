// What a print run hands to the print system: the paper by a name the print system knows, the
// answer of a print system that is not running, and the page files of runs that died.
#include "controls/PrintJob.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

// The private runtime folder, where print runs put their pages, is a folder of the test's own.
class RuntimeFolder {
public:
    RuntimeFolder() : saved_(qgetenv("XDG_RUNTIME_DIR")) { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); }
    ~RuntimeFolder()
    {
        if (saved_.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved_);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir dir;

private:
    QByteArray saved_;
};

QByteArray media(const ferrow::PrintRequest& job)
{
    for (const auto& [name, value] : ferrow::printSystemOptions(job))
        if (name == "media")
            return value;
    return {};
}

} // namespace

// The page setup dialog may give Letter by another of Qt's names for it ("AnsiA"), which the
// print system does not know and passes over for the printer's own paper (A4, say): the job
// names the paper as the print system does, whatever Qt calls it.
TEST(PrintJob, ThePaperReachesThePrintSystemByANameItKnows)
{
    const struct {
        QPageSize size;
        QByteArray media;
    } cases[] = {
        {QPageSize(QPageSize::Letter), "Letter"},
        {QPageSize(QPageSize::AnsiA), "Letter"},
        {QPageSize(QPageSize::A4), "A4"},
        {QPageSize(QPageSize::Legal), "Legal"},
        {QPageSize(QSizeF(123, 234), QPageSize::Millimeter), "custom_123x234mm_123x234mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.key().toStdString());
        ferrow::PrintRequest job;
        job.page = QPageLayout(c.size, QPageLayout::Landscape, QMarginsF());
        EXPECT_EQ(media(job), c.media);
    }
}

// libcups answers a print system that is not running with an internal error, "No such file or
// directory", as it answers a printer deleted since it was chosen: the reason says which.
TEST(PrintJob, APrintSystemThatIsNotRunningIsToldSo)
{
    QTemporaryDir dir;
    const QByteArray socket = QFile::encodeName(dir.filePath("cups.sock"));
    cupsSetServer(socket.constData());
    QFile pages(dir.filePath("pages.pdf"));
    ASSERT_TRUE(pages.open(QIODevice::WriteOnly));
    pages.write("%PDF-1.4\n%%EOF\n");
    pages.close();
    ferrow::PrintRequest job;
    job.printer = "Office";
    job.file = pages.fileName();
    job.page = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const ferrow::PrintOutcome outcome = ferrow::Printers().submit(job);
    cupsSetServer(nullptr);
    EXPECT_FALSE(outcome.printed);
    EXPECT_EQ(outcome.reason, "the print system on this computer is not running");
}

// A copy of the program that was killed while it painted pages leaves them behind; the next
// copy to start removes them, but not the pages a running copy is painting.
TEST(PrintJob, PagesLeftByADeadRunGoAtTheNextStartAndLiveOnesStay)
{
    RuntimeFolder folder;
    QFile left(folder.dir.filePath("ferrow-print-aB3xYz.pdf"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("%PDF-1.4 pages of clients");
    left.close();
    QFile other(folder.dir.filePath("notes.pdf"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    QPrinter target(QPrinter::HighResolution);
    ferrow::PrintJob live(target);
    ASSERT_TRUE(live.isReady());
    const QString livePages = live.pages().outputFileName();
    EXPECT_TRUE(livePages.startsWith(folder.dir.path() + "/ferrow-print-")) << livePages.toStdString();

    ferrow::removeLeftSpools();
    EXPECT_FALSE(left.exists());
    EXPECT_TRUE(QFile::exists(livePages));
    EXPECT_TRUE(other.exists()) << "only the program's own page files";
}
