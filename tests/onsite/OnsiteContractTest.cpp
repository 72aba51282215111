// The onsite report editor: a new report from the user's template, saving to the database
// and to a file, printing on a chosen printer, and the announcement of a save.
#include "onsite/OnsiteFixture.h"
#include "app/Register.h"
#include "support/CpuTime.h"
#include "support/Changes.h"

#include "richtext/RichTextEditor.h"
#include "richtext/Rtf.h"
#include "reports/frmOnsiteContract.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <poppler-qt6.h>

using namespace onsite_tests;
using testing_support::click;
using testing_support::child;
using testing_support::pick;
using testing_support::type;

namespace {

// Every placeholder, the date one in bold.
const char* const kTemplate =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Date: {\\b [CURRENT_DATE]}\\par "
    "[COMP_CONTACT_INFO]\\par Vehicles:\\par [VEHICLE_ISSUES]\\par Drivers:\\par [DRIVER_ISSUES]\\par "
    "Accidents: [ACCIDENT_ISSUES]\\par Inspections: [ROADSIDE_INSPECTION_ISSUES]\\par "
    "Tests:\\par [DRUG_AND_ALCOHOL_ISSUES]\\par Documents: [REGISTRATION_DOCUMENT_ISSUES]\\par End\\par}";

std::string str(const QString& s) { return s.toStdString(); }

class OnsiteContractTest : public OnsiteTest {
protected:
    frmOnsiteContract* open()
    {
        auto* editor = forms::load<frmOnsiteContract>();
        testing_support::settle();
        return editor;
    }
    ferrow::RichTextEditor* document(frmOnsiteContract* f) { return child<ferrow::RichTextEditor>(f, "rtbLease"); }
    void issue(qint64 contract, const QString& category, const QString& status, const QDate& date, const QString& item,
               const QString& description)
    {
        d().exec("INSERT INTO Issues (ContractID, Category, Status, IssueDate, ItemDesc, Description, Priority) "
                 "VALUES (?, ?, ?, ?, ?, ?, 'High')",
                 {contract, category, status, date, item, description});
    }
    int reportRows() { return d().scalar("SELECT COUNT(*) FROM OnsiteContract").toInt(); }
};

TEST_F(OnsiteContractTest, ANewReportFillsTheTemplatesPlaceholdersAsText)
{
    addTemplate(5, kTemplate);
    issue(7, "Vehicle", "Open", QDate(2024, 1, 9), "B-3", "Tag expired");
    issue(7, "Vehicle", "Closed", QDate(2024, 1, 8), "B-3", "Old, closed");
    issue(7, "Driver", "Open", QDate(2024, 4, 1), "Jo Smith", "Card {\\b x} \\par }{");
    issue(7, "Drug & Alcohol Test", "Open", QDate(2024, 6, 7), "Jo Smith", "Random test");
    issue(7, "Safety Score", "Open", QDate(2024, 6, 7), "Score", "Not listed");
    issue(8, "Accident", "Open", QDate(2024, 6, 7), "Other", "Other contract");

    // As the workspace opens it: by class name, through its interface.
    app::registerForms();
    QWidget* window = nullptr;
    auto* editor = core::open<core::OnsiteReportEditor>(&window);
    ASSERT_NE(editor, nullptr);
    editor->SetContractID(7);
    editor->CreateNewLease();
    auto* f = forms::find<frmOnsiteContract>();
    ASSERT_EQ(f, window);

    const QString expected = "Date: 7/4/2024\n"
                             "Safe Fleet LLC\n12 Main St\nDayton, OH 45402\n\n"
                             "Vehicles:\n* 1/9/2024 - (B-3) Tag expired\n\n"
                             "Drivers:\n* 4/1/2024 - (Jo Smith) Card {\\b x} \\par }{\n\n"
                             "Accidents: \nInspections: \n"
                             "Tests:\n* 6/7/2024 - (Jo Smith) Random test\n\n"
                             "Documents: \nEnd";
    ferrow::RichTextEditor* rtb = document(f);
    EXPECT_EQ(str(rtb->text()), str(expected));
    // The replacement takes the format of the placeholder it replaces.
    QTextCursor date = rtb->textArea()->document()->find("7/4/2024");
    EXPECT_EQ(date.charFormat().fontWeight(), QFont::Bold);
    // What is stored reads back as the same text: the issue's braces stayed text.
    QTextDocument stored;
    ferrow::rtf::read(rtb->textRTF(), &stored);
    EXPECT_EQ(str(stored.toPlainText()), str(expected));
    // Nothing is written until "Save to DB".
    EXPECT_EQ(child<QLineEdit>(f, "txtID")->text(), "");
    EXPECT_EQ(reportRows(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(OnsiteContractTest, WithoutATemplateOfTheirOwnTheUserGetsAnEmptyReport)
{
    addTemplate(1, "{\\rtf1 User one's template}");
    frmOnsiteContract* f = open();
    f->SetContractID(7);
    f->CreateNewLease();
    EXPECT_EQ(document(f)->text(), "");
    EXPECT_TRUE(messages.empty());
    // An empty report is refused until text is typed.
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "You must enter some text before saving.");
    EXPECT_EQ(messages.last().title, "Required Fields");
    EXPECT_EQ(messages.last().icon, ferrow::vbNoIcon);
    EXPECT_EQ(reportRows(), 0);
}

TEST_F(OnsiteContractTest, SaveToDbAddsOneRowThenUpdatesIt)
{
    frmOnsiteContract* f = open();
    f->SetContractID(7);
    type(f, "txtDocument", "Visited the yard.");
    child<QDateEdit>(f, "dtDate")->setDate(QDate(2024, 7, 1));
    type(f, "txtNotes", "July visit");
    click(f, "btnSave");
    EXPECT_TRUE(messages.empty()) << str(messages.texts().join("|"));
    const QString id = child<QLineEdit>(f, "txtID")->text();
    ASSERT_FALSE(id.isEmpty());
    // The save answers: the labels show what was stored, the status line what was saved.
    EXPECT_EQ(child<QLabel>(f, "lblEntered")->text(), "jdoe - 7/4/2024 9:30:00 AM");
    EXPECT_EQ(child<QLabel>(f, "lblEdited")->text(), "jdoe - 7/4/2024 9:30:00 AM");
    EXPECT_EQ(core::lastStatus(), "Onsite report " + id + " saved.");
    type(f, "txtNotes", "July visit, second save");
    click(f, "btnSave");
    EXPECT_EQ(child<QLineEdit>(f, "txtID")->text(), id);
    ASSERT_EQ(reportRows(), 1);

    QSqlQuery q = d().query("SELECT ContractID, ReportDate, Notes, ReportData, EnteredBy FROM OnsiteContract");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 7);
    EXPECT_EQ(q.value(2).toString(), "July visit, second save");
    EXPECT_EQ(q.value(4).toString(), "jdoe");
    QTextDocument stored;
    ferrow::rtf::read(q.value(3).toString(), &stored);
    EXPECT_EQ(str(stored.toPlainText()), "Visited the yard.");

    // Loaded again, the report shows as stored, with who entered and edited it.
    f->close();
    flushDeletes();
    frmOnsiteContract* again = open();
    again->LoadRecord(id.toLongLong());
    EXPECT_EQ(document(again)->text(), "Visited the yard.");
    EXPECT_EQ(child<QDateEdit>(again, "dtDate")->date(), QDate(2024, 7, 1));
    EXPECT_EQ(child<QLabel>(again, "lblEntered")->text(), "jdoe - 7/4/2024 9:30:00 AM");
    EXPECT_EQ(child<QLineEdit>(again, "txtContractID")->text(), "7");
}

// A report of about 180 pages as the editor writes it: headings, paragraphs with a few words
// set apart, and tabbed lines.
QString largeRealReport()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    const QString sentence = "The driver files were reviewed with the safety manager and found in order. ";
    for (int section = 1; section <= 700; ++section) {
        if (section > 1)
            c.insertBlock();
        c.insertText(QStringLiteral("Unit %1").arg(section), bold);
        for (int paragraph = 0; paragraph < 2; ++paragraph) {
            c.insertBlock();
            c.insertText(sentence.repeated(2), plain);
            c.insertText("Annual inspection due", italic);
            c.insertText(". " + sentence.repeated(2), plain);
        }
        c.insertBlock();
        c.insertText(QStringLiteral("VIN\t1FUJA6CK%1\tPlate\tOH-%1\tStatus\tActive").arg(section), plain);
    }
    return ferrow::rtf::write(&doc);
}

// A stored report too large for Qt to lay out (8 MB of empty paragraphs kept the window busy for
// minutes) is refused at once and never saved over: the window holds a new report of the same
// contract instead. A large real report still opens.
TEST_F(OnsiteContractTest, AReportTooLargeToShowIsRefusedAtOnceAndALargeRealOneOpens)
{
    const QString insert = "INSERT INTO OnsiteContract (ContractID, ReportDate, ReportData, Notes, EnteredBy) "
                           "VALUES (?, ?, ?, ?, ?) RETURNING ID";
    const QString hostile = "{\\rtf1 " + QString("\\par").repeated(2000000) + "}";
    const qint64 tooLarge = d().insert(insert, {7, QDate(2024, 6, 1), hostile, "damaged", "kim"});
    const QString large = largeRealReport();
    const qint64 real = d().insert(insert, {7, QDate(2024, 6, 2), large, "long visit", "kim"});

    frmOnsiteContract* f = open();
    testing_support::CpuTime cpu;
    f->LoadRecord(tooLarge);
    testing_support::settle();
    EXPECT_LT(cpu.elapsedMs(), 5000) << "refused without being laid out";
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "This document is too large to be shown: it holds more than 20,000 paragraphs. It "
                                    "may be damaged. It was not opened, and nothing was changed.");
    EXPECT_EQ(messages.last().title, "Document Too Large");
    EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
    EXPECT_EQ(document(f)->text(), "");
    EXPECT_EQ(child<QLineEdit>(f, "txtID")->text(), "");
    EXPECT_EQ(child<QLineEdit>(f, "txtContractID")->text(), "7");
    EXPECT_EQ(child<QPlainTextEdit>(f, "txtNotes")->toPlainText(), "");
    // What is written now is a new report; the stored one stays as it was.
    type(f, "txtDocument", "Visited again");
    click(f, "btnSave");
    EXPECT_EQ(reportRows(), 3);
    EXPECT_TRUE(d().scalar("SELECT ReportData FROM OnsiteContract WHERE ID = ?", {tooLarge}).toString() == hostile);

    messages.clear();
    f->LoadRecord(real);
    testing_support::settle();
    EXPECT_TRUE(messages.empty()) << str(messages.texts().join("|"));
    EXPECT_EQ(child<QLineEdit>(f, "txtID")->text(), QString::number(real));
    QTextDocument expected;
    ferrow::rtf::read(large, &expected);
    EXPECT_EQ(document(f)->textArea()->document()->blockCount(), 2800);
    EXPECT_TRUE(document(f)->text() == expected.toPlainText());
}

TEST_F(OnsiteContractTest, AReportWithoutAContractIsNotSaved)
{
    frmOnsiteContract* f = open();
    f->LoadReport(999); // no such report: an empty one, with no contract
    type(f, "txtDocument", "Some text");
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "No Contract");
    EXPECT_EQ(reportRows(), 0);
}

TEST_F(OnsiteContractTest, SaveToFileWritesRtfThatReadsBackAndTouchesNoRow)
{
    frmOnsiteContract* f = open();
    f->SetContractID(7);
    type(f, "txtDocument", "Report {text} for the file");
    const QString path = folder.filePath("report.rtf");
    files->answer = path;
    click(f, "btnSaveToFile");
    EXPECT_EQ(files->asked, QStringList{"save Rich Text Format (*.rtf)"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    QTextDocument read;
    ferrow::rtf::read(rtf, &read);
    EXPECT_EQ(str(read.toPlainText()), "Report {text} for the file");
    EXPECT_EQ(reportRows(), 0);

    // A cancelled dialog writes nothing.
    QFile::remove(path);
    files->answer.clear();
    click(f, "btnSaveToFile");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(messages.empty());
}

// The program's own save dialog, not the scripted one: it must ask before replacing a file.
TEST_F(OnsiteContractTest, TheSaveDialogAsksBeforeReplacingAFile)
{
    ferrow::setFileDialogs(nullptr);
    frmOnsiteContract* f = open();
    bool seen = false, confirms = false;
    QString filter;
    int tries = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            confirms = dialog->acceptMode() == QFileDialog::AcceptSave &&
                       !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            filter = dialog->nameFilters().join("|");
            dialog->reject();
        } else if (++tries > 200 && QApplication::activeModalWidget()) {
            QApplication::activeModalWidget()->close();
        }
    });
    poll.start(10);
    click(f, "btnSaveToFile");
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(confirms);
    EXPECT_EQ(str(filter), "Rich Text Format (*.rtf)");
}

TEST_F(OnsiteContractTest, PrintsOnTheChosenPrinter)
{
    frmOnsiteContract* f = open();
    auto* list = child<QComboBox>(f, "cmbPrinter");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "Front Desk"); // the default printer
    f->SetContractID(7);
    type(f, "txtDocument", "Printed onsite report, recieved");
    pick(f, "cmbPrinter", "Office Laser");
    click(f, "btnPrint");
    EXPECT_EQ(printers->used, QStringList{"Office Laser"});
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(printers->pdf("Office Laser"));
    ASSERT_TRUE(pdf);
    ASSERT_GE(pdf->numPages(), 1);
    EXPECT_TRUE(pdf->page(0)->text(QRectF()).contains("Printed onsite report"));
    // The red marks of misspelt words stay on the screen.
    const QImage page = pdf->page(0)->renderToImage(200, 200);
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
    EXPECT_EQ(red, 0);
    EXPECT_TRUE(messages.empty());
    // Sent as a job of its own name, and said to be sent.
    ASSERT_EQ(printers->jobs.size(), 1);
    EXPECT_EQ(printers->jobs[0].title, "Onsite Contract Report");
    EXPECT_EQ(core::lastStatus(), "The onsite report was sent to the printer Office Laser.");

    // A printer removed since the window opened is named, and nothing is printed.
    printers->names.removeAll("Office Laser");
    printers->used.clear();
    click(f, "btnPrint");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "The onsite report was not printed because the printer Office Laser is no longer set up on this "
              "computer.");
    EXPECT_TRUE(printers->used.isEmpty());
    EXPECT_EQ(core::lastStatus(), QString()) << "no line left that says it was sent";
}

// Setup starts from the report's page, Letter portrait; the paper and orientation chosen there
// are the printed page's, and the print system is told the paper by a name it knows (the
// dialog gives Letter back as Qt's "AnsiA", which a queue would pass over for its own paper).
// A printer that refuses the job is named, and no page is written.
TEST_F(OnsiteContractTest, PrintsOnThePageOfSetupAndTellsARefusal)
{
    frmOnsiteContract* f = open();
    f->SetContractID(7);
    type(f, "txtDocument", "Printed onsite report");
    printers->setup = [](QPageLayout& page) {
        page.setPageSize(QPageSize(QPageSize::AnsiA));
        page.setOrientation(QPageLayout::Landscape);
    };
    click(f, "btnPageSetup");
    EXPECT_EQ(printers->setupFrom.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(printers->setupFrom.orientation(), QPageLayout::Portrait);
    click(f, "btnPrint");
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(printers->pdf("Front Desk"));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->page(0)->pageSizeF(), QSizeF(792, 612));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(printers->jobs.size(), 1);
    const auto options = ferrow::printSystemOptions(printers->jobs[0]);
    EXPECT_TRUE(options.contains(qMakePair(QByteArray("media"), QByteArray("Letter"))));

    QFile::remove(printers->pdf("Front Desk"));
    printers->refusal = "the printer Front Desk is not accepting jobs";
    click(f, "btnPrint");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              "The onsite report was not printed because the printer Front Desk is not accepting jobs.");
    EXPECT_FALSE(QFile::exists(printers->pdf("Front Desk")));
    EXPECT_EQ(core::lastStatus(), QString());
}

TEST_F(OnsiteContractTest, ASaveIsAnnouncedForItsContractAndClosingHandsNothingBack)
{
    using C = testing_support::ChangeRecorder;
    C heard([this] { return reportRows(); });
    frmOnsiteContract* f = open();
    f->SetContractID(7);
    type(f, "txtDocument", "Visited the yard.");
    click(f, "btnSave");
    const qint64 id = f->storedReport().id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(heard.changes, QList<C::Change>({C::saved(data::RecordKind::OnsiteReport, 7, {id})}));
    EXPECT_EQ(heard.changes.first().probe, 1);
    // What the hidden ID boxes say is only shown.
    child<QLineEdit>(f, "txtContractID")->setText("8");
    type(f, "txtNotes", "again");
    click(f, "btnSave");
    EXPECT_EQ(d().scalar("SELECT ContractID FROM OnsiteContract").toLongLong(), 7);
    EXPECT_EQ(heard.changes.size(), 2);
    click(f, "btnExit");
    flushDeletes();
    EXPECT_EQ(heard.changes.size(), 2);
}

} // namespace
