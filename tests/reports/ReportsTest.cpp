/*
 * Shared helpers and the fixture for the report tests. SetUp installs a fake clock, PDF printers
 * and fixed company details; TearDown closes the forms and removes these again. reportLines saves
 * a report to a temporary PDF, and pdfLines reads its words back as text lines: words are grouped
 * into rows by height on the page and ordered left to right, and wide gaps are marked with " | ".
 * expectGolden compares those lines with a reference text file, or rewrites that file when
 * FERROW_UPDATE_GOLDEN is set. seedFirm fills the database with a small firm whose records the
 * reports print.
 */
#include "reports/ReportsTest.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <poppler-qt6.h>

#include <algorithm>

namespace reports_test {

// Each page yields a "=== page N" line followed by one line per row of text, from top to bottom.
QStringList pdfLines(const QString& path)
{
    QStringList out;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    // When the PDF cannot be read, the failure is recorded and an empty list is returned, so a
    // golden comparison then reports its first line as missing.
    if (!doc) {
        ADD_FAILURE() << "cannot read the PDF " << path.toStdString();
        return out;
    }
    for (int p = 0; p < doc->numPages(); ++p) {
        out << QStringLiteral("=== page %1").arg(p + 1);
        std::unique_ptr<Poppler::Page> page = doc->page(p);
        struct Word {
            double x, right, mid, height;
            QString text;
        };
        QList<Word> words;
        for (const auto& box : page->textList()) {
            const QRectF r = box->boundingBox();
            // mid is a point 30% of the box height above its bottom, near the baseline. Words of
            // different font sizes on one line therefore get close mids. For example, a box with
            // bottom 100 and height 10 gives a mid of 97.
            words << Word{r.left(), r.right(), r.bottom() - r.height() * 0.3, r.height(), box->text()};
        }
        // Sorting by mid puts the words of one row next to each other, ready for grouping.
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.mid < b.mid; });
        QList<QList<Word>> lines;
        for (const Word& w : words) {
            // A word starts a new row when its mid is more than 2.5 from the first word of the
            // current row, not from the previous word, so a row cannot drift downward. Mids of 97,
            // 98.5 and 99.8 make two rows, because 99.8 is 2.8 from 97.
            if (lines.isEmpty() || std::abs(w.mid - lines.last().first().mid) > 2.5)
                lines.append(QList<Word>());
            lines.last() << w;
        }
        for (QList<Word>& line : lines) {
            // Within a row, words are put in reading order by their left edge.
            std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
            QString text = line.first().text;
            for (int i = 1; i < line.size(); ++i) {
                // Wider than two blanks of the larger font: another column.
                const double blank = std::max(line[i].height, line[i - 1].height) * 0.3;
                text += (line[i].x - line[i - 1].right > 2 * blank ? QStringLiteral(" | ") : QStringLiteral(" ")) +
                        line[i].text;
            }
            out << text;
        }
    }
    return out;
}

QStringList reportLines(const ferrow::report::Document& report)
{
    // The temporary directory and its PDF are removed when this function returns, so the file is
    // read inside the function, before that happens.
    QTemporaryDir tmp;
    const QString path = tmp.filePath("report.pdf");
    // A failed save is recorded, but reading still goes ahead. pdfLines then reports that the PDF
    // is unreadable and returns no lines.
    EXPECT_TRUE(report.savePdf(path));
    return pdfLines(path);
}

void expectGolden(const QStringList& lines, const QString& name)
{
    const QString path = QStringLiteral(FERROW_FIXTURES "/reports/%1.txt").arg(name);
    // When the variable is set, the reference file is overwritten with the rendered lines and
    // nothing is compared, so the test passes whatever was rendered.
    if (qEnvironmentVariableIsSet("FERROW_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
        // Each line is written with a trailing newline, including the last, matching the way the
        // file is read back below.
        f.write((lines.join('\n') + '\n').toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << "no golden file " << path.toStdString();
    QStringList expected = QString::fromUtf8(f.readAll()).split('\n');
    // Splitting on the final newline leaves an empty last piece. Dropping it makes a file written
    // above read back as exactly the lines that were written.
    if (!expected.isEmpty() && expected.last().isEmpty())
        expected.removeLast();
    // The loop runs to the longer of the two lists, and a side that has run out shows "<end>".
    // Only the first difference is reported, together with the whole rendered text.
    for (int i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("<end>");
        const QString got = i < lines.size() ? lines[i] : QStringLiteral("<end>");
        if (want != got) {
            ADD_FAILURE() << name.toStdString() << " line " << i + 1 << "\n  expected: " << want.toStdString()
                          << "\n  actual:   " << got.toStdString() << "\n(whole text:\n"
                          << lines.join('\n').toStdString() << ")";
            return;
        }
    }
}

void ReportsTest::SetUp()
{
    // Program state is reset before the fakes are installed, so nothing from an earlier test
    // carries over.
    core_tests::resetProgramState();
    // The unique_ptrs go to setClock and setPrinters, and the fixture keeps raw pointers for the
    // tests. These are usable only while installed, which TearDown ends by setting both to null.
    clock = new core_tests::FakeClock;
    ferrow::setClock(std::unique_ptr<ferrow::Clock>(clock));
    printer = new PdfPrinters(printedPdf());
    ferrow::setPrinters(std::unique_ptr<ferrow::Printers>(printer));
    // Fixed user and company details keep report headers the same from run to run, as the golden
    // text needs.
    modMain::SetUser(1, "tester", "Admin");
    modMain::CompanyName = "Harbor Safety Services";
    modMain::CompanyAddress1 = "12 Dock Street";
    modMain::CompanyCity = "Norfolk";
    modMain::CompanyState = "VA";
    modMain::CompanyZip = "23510";
    modMain::CompanyPhone = "(757) 555-0100";
    modMain::CompanyFax = "(757) 555-0101";
    modMain::CompanyEmail = "office@harborsafety.test";
    modMain::CompanyWebsite = "www.harborsafety.test";
    // ExecutableFolder points at the fixture's directory and is cleared in TearDown.
    modMain::ExecutableFolder = dir.path();
}

void ReportsTest::TearDown()
{
    // Forms are closed and their deferred deletes flushed before the printers and clock are
    // removed, so forms still closing do so with them in place.
    forms::closeAll();
    core_tests::flushDeletes();
    ferrow::setPrinters(nullptr);
    ferrow::setClock(nullptr);
    core_tests::resetProgramState();
    modMain::ExecutableFolder.clear();
}

// Last names are zero-padded to 3 digits, or 4 when count is over 1000, so that alphabetical order
// matches numeric order. A count of 5 gives Driver000 to Driver004, and 1500 gives Driver0000 to
// Driver1499.
void addDrivers(db::Database& d, qint64 contract, int count)
{
    QList<QVariantList> drivers;
    for (int i = 0; i < count; ++i)
        drivers << QVariantList{contract, QStringLiteral("Driver%1").arg(i, count > 1000 ? 4 : 3, 10, QChar('0')), "Pat"};
    d.execBatch("INSERT INTO Driver (ContractID, LastName, FirstName) VALUES (?, ?, ?)", drivers);
}

// Returns the report of the open Viewer, or null when no viewer is open.
const ferrow::report::Document* ReportsTest::previewed() const
{
    Viewer* v = forms::find<Viewer>();
    return v ? v->report() : nullptr;
}

// Builds one fully filled contract, plus a second contract that has nothing attached to it, and
// returns their IDs together with the employee, contact and invoice IDs.
Firm ReportsTest::seedFirm()
{
    Firm f;
    const qint64 customer = add("Customer", {{"Name", "Blue Ridge Freight"}, {"Website", "www.blueridgefreight.test"}});
    f.contract = add("ServiceContract", {{"CustomerID", customer},
                                         {"BillTo", "Blue Ridge Freight Accounts"},
                                         {"Address1", "400 Mill Road"},
                                         {"Address2", "Suite 2"},
                                         {"City", "Roanoke"},
                                         {"State", "VA"},
                                         {"Zip", "24011"},
                                         {"Phone1", "(540) 555-0142"},
                                         {"Phone2", ""},
                                         {"Fax", "(540) 555-0143"},
                                         {"Email", "fleet@blueridge.test"},
                                         {"PrimaryContact", "Dana Whitfield"},
                                         {"PrimaryContactPhone1", "(540) 555-0144"},
                                         {"PrimaryContactEmail", "dana@blueridge.test"}});
    // emptyContract gets no vehicles, drivers or contacts, which is the case the "vehicles-none"
    // report prints.
    const qint64 other = add("Customer", {{"Name", "Quiet Lane Movers"}});
    f.emptyContract = add("ServiceContract", {{"CustomerID", other}, {"City", "Salem"}, {"State", "VA"}});

    const qint64 tractor = add("VehicleType", {{"Name", "Tractor"}});
    const qint64 trailer = add("VehicleType", {{"Name", "Trailer"}});
    // Unit 9 is in service with every field filled. Unit 10 is out of service and has two-line
    // notes. T-7 is a trailer with only a few fields filled.
    add("Vehicle", {{"ContractID", f.contract},
                    {"Unit", "9"},
                    {"UnitYear", "2008"},
                    {"Make", "Freightliner"},
                    {"Model", "Cascadia"},
                    {"VIN", "1FUJGLDR58LZ12345"},
                    {"GVWR", 80000},
                    {"TypeID", tractor},
                    {"TagNumber", "VA-T9001"},
                    {"TagExpiration", QDate(2011, 3, 31)},
                    {"PAIDue", QDate(2011, 1, 15)},
                    {"TireSize", "295/75R22.5"},
                    {"Location", "Roanoke yard"},
                    {"NotInService", 0}});
    add("Vehicle", {{"ContractID", f.contract},
                    {"Unit", "10"},
                    {"UnitYear", "2012"},
                    {"Make", "Kenworth"},
                    {"Model", "T680"},
                    {"VIN", "1XKYD49X1CJ987654"},
                    {"GVWR", 80000},
                    {"TypeID", tractor},
                    {"TagNumber", "VA-T9010"},
                    {"TagExpiration", QDate(2011, 6, 30)},
                    {"PAIDue", QDate(2011, 2, 1)},
                    {"Location", "Shop"},
                    {"NotInService", 1},
                    {"NotInServiceDate", QDate(2010, 11, 15)},
                    {"Notes", "Cracked windshield; waiting on glass.\nBack in service once the inspection sticker is "
                              "renewed at the Salem shop."}});
    add("Vehicle", {{"ContractID", f.contract},
                    {"Unit", "T-7"},
                    {"UnitYear", "2005"},
                    {"Make", "Wabash"},
                    {"Model", "DuraPlate"},
                    {"VIN", "1JJV532D25L900777"},
                    {"TypeID", trailer},
                    {"TagNumber", "VA-TR077"},
                    {"NotInService", 1}});

    // Ann Lee is an active driver with full details. Robert Moss is terminated and suspended, with
    // a suffix and a passport.
    add("Driver", {{"ContractID", f.contract},
                   {"LastName", "Lee"},
                   {"FirstName", "Ann"},
                   {"MiddleName", "Marie"},
                   {"Address1", "18 Elm Court"},
                   {"City", "Roanoke"},
                   {"State", "VA"},
                   {"Zip", "24012"},
                   {"Phone1", "(540) 555-0190"},
                   {"Phone2", "(540) 555-0191"},
                   {"Email", "ann.lee@mail.test"},
                   {"DOB", QDate(1975, 4, 12)},
                   {"SSN", "123-45-6789"},
                   {"DLNumber", "T12345678"},
                   {"DLState", "VA"},
                   {"DLClass", "A"},
                   {"DLExpire", QDate(2012, 4, 12)},
                   {"MCExpire", QDate(2011, 9, 1)},
                   {"COVExpire", QDate(2011, 1, 31)},
                   {"PreEmp", 1},
                   {"HireDate", QDate(2004, 6, 1)},
                   {"Terminated", 0},
                   {"Suspended", 0}});
    add("Driver", {{"ContractID", f.contract},
                   {"LastName", "Moss"},
                   {"FirstName", "Robert"},
                   {"Suffix", "Jr."},
                   {"City", "Salem"},
                   {"State", "VA"},
                   {"DOB", QDate(1969, 11, 30)},
                   {"SSN", "987-65-4321"},
                   {"DLNumber", "M55501234"},
                   {"DLState", "VA"},
                   {"DLClass", "B"},
                   {"PassportNo", "X1234567"},
                   {"PassportExpiration", QDate(2015, 5, 5)},
                   {"HireDate", QDate(1999, 3, 15)},
                   {"Terminated", 1},
                   {"TermDate", QDate(2010, 6, 30)},
                   {"TerminatedReason", "Moved out of state"},
                   {"Suspended", 1},
                   {"Notes", "Final MVR on file."}});

    f.employee = add("Employee", {{"LastName", "Park"}, {"FirstName", "Kim"}, {"Username", "kpark"}});
    const qint64 onsite = add("CustomerContactType", {{"Name", "Onsite Visit"}});
    const qint64 phone = add("CustomerContactType", {{"Name", "Phone Call"}});
    const qint64 review = add("ContactTaskType", {{"Name", "Driver File Review"}, {"BillableAmount", 45.0}});
    const qint64 drug = add("ContactTaskType", {{"Name", "Drug Test"}, {"BillableAmount", 60.0}});
    // The first contact runs from 9:00 to 10:30 on 2010-11-03 and has two tasks, 2 × 45 for file
    // reviews and 1 × 60 for a drug test.
    f.contact = add("CustomerContact",
                    {{"ContractID", f.contract},
                     {"EmployeeID", f.employee},
                     {"StartTime", QDateTime(QDate(2010, 11, 3), QTime(9, 0))},
                     {"EndTime", QDateTime(QDate(2010, 11, 3), QTime(10, 30))},
                     {"ContactTypeID", onsite},
                     {"ShortDescription", "Quarterly file review"},
                     {"Location", "Roanoke yard"},
                     {"Status", "Complete"},
                     {"Description", "Reviewed every driver file with the safety manager. Two medical cards expire "
                                     "before spring; reminders were set."}});
    add("CustomerContactTask", {{"ContactID", f.contact},
                                {"TaskID", review},
                                {"Qty", 2},
                                {"Category", "Driver"},
                                {"ItemDesc", "Lee, Ann"},
                                {"Notes", "Both files complete"},
                                {"Complete", 1}});
    add("CustomerContactTask", {{"ContactID", f.contact},
                                {"TaskID", drug},
                                {"Qty", 1},
                                {"Category", "Drug & Alcohol Test"},
                                {"ItemDesc", "Moss, Robert"},
                                {"Complete", 0}});
    add("CustomerContact", {{"ContractID", f.contract},
                            {"EmployeeID", f.employee},
                            {"StartTime", QDateTime(QDate(2010, 11, 20), QTime(14, 0))},
                            {"EndTime", QDateTime(QDate(2010, 11, 20), QTime(14, 15))},
                            {"ContactTypeID", phone},
                            {"ShortDescription", "Insurance question"},
                            {"Status", "Open"}});

    // Subtotal 440 is 350 from Row 1 plus 2 × 45 = 90 from Row 2. Tax is 0 and 100 is paid.
    f.invoice = add("Invoice", {{"CustomerID", customer},
                                {"ContractID", f.contract},
                                {"InvoiceDate", QDate(2010, 11, 30)},
                                {"PONumber", "PO-5521"},
                                {"Subtotal", 440.0},
                                {"Tax", 0.0},
                                {"Total", 440.0},
                                {"Paid", 100.0}});
    // Row 2 is inserted before Row 1, so an invoice that lists them in order must sort by Row
    // rather than by insertion order.
    add("InvoiceItems", {{"InvoiceID", f.invoice},
                         {"Row", 2},
                         {"Description", "Driver File Review - Lee, Ann"},
                         {"Qty", 2},
                         {"PriceEach", 45.0},
                         {"PriceExt", 90.0}});
    add("InvoiceItems", {{"InvoiceID", f.invoice},
                         {"Row", 1},
                         {"Description", "Monthly service - November 2010"},
                         {"Qty", 1},
                         {"PriceEach", 350.0},
                         {"PriceExt", 350.0}});

    const qint64 officeType = add("EmployeeTimeType", {{"Name", "Office"}});
    // The 2.5 hours fall on 2010-11-03, inside the November range that the employee-time reports
    // print.
    add("EmployeeTime", {{"EmployeeID", f.employee},
                         {"TranDate", QDate(2010, 11, 3)},
                         {"Hours", 2.5},
                         {"TypeID", officeType},
                         {"Description", "Prepared the quarterly audit binder for Blue Ridge Freight, all units"}});
    return f;
}

} // namespace reports_test
