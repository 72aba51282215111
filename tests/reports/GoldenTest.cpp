// The text of a few rendered reports, compared line by line with reference files: a change
// of layout or of a query shows as a readable difference.
#include "reports/ReportsTest.h"

namespace reports_test {

TEST_F(ReportsTest, RenderedReportsReadAsTheirReferenceText)
{
    const Firm f = seedFirm();
    const struct {
        QString golden;
        std::function<void()> print;
    } cases[] = {
        {"vehicles", [&] { modReports::PrintContractVehicleReport(f.contract, true); }},
        {"drivers", [&] { modReports::PrintContractDriverReport(f.contract, true); }},
        {"contacts", [&] { modReports::PrintContractContactsReport(f.contract, true); }},
        {"vehicles-none", [&] { modReports::PrintContractVehicleReport(f.emptyContract, true); }},
        {"invoice", [&] { modReports::PrintInvoiceReport(f.invoice, true); }},
        {"contact-detail", [&] { modReports::PrintContactDetailReport(f.contact, true); }},
        {"employee-time",
         [&] {
             modReports::PrintEmployeeTimeReport(QDate(2010, 11, 1), QDate(2010, 11, 30), 0, "*** All Employees ***",
                                                 true, true);
         }},
        {"employee-time-summary",
         [&] {
             modReports::PrintEmployeeTimeReport(QDate(2010, 11, 1), QDate(2010, 11, 30), f.employee, "Park, Kim",
                                                 false, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden.toStdString());
        messages.clear();
        c.print();
        EXPECT_TRUE(messages.empty()) << messages.texts().join('\n').toStdString();
        ASSERT_NE(previewed(), nullptr);
        const QStringList lines = reportLines(*previewed());
        // Nothing of the small firm's data is too wide for its column.
        EXPECT_FALSE(lines.join('\n').contains(QChar(0x2026))) << lines.join('\n').toStdString();
        expectGolden(lines, c.golden);
    }
}

} // namespace reports_test
