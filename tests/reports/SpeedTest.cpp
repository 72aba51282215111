// A report of a thousand pages and more: paged, printed and saved from the rows it read once;
// the preview draws the pages in view and no others. How fast it shows is bench_reports' to
// measure.
#include "reports/ReportsTest.h"

#include "report/PagePreview.h"

namespace reports_test {

TEST_F(ReportsTest, AThousandPageReportIsMadeOnceAndPagedWithoutReadingAgain)
{
    const Firm f = seedFirm();
    QList<QVariantList> drivers;
    for (int i = 0; i < 20000; ++i) {
        const QString n = QString::number(i);
        drivers << QVariantList{f.contract,
                                "Lastname" + n,
                                "First",
                                i % 3 ? QString("M") : QString(),
                                QString(n + " Long Haul Road"),
                                "Roanoke",
                                "VA",
                                "24011",
                                "(540) 555-" + n.rightJustified(4, '0'),
                                QDate(1970, 1, 1).addDays(i % 9000),
                                "123-45-" + n.rightJustified(4, '0'),
                                "D" + n.rightJustified(8, '0'),
                                QDate(2012, 1, 1).addDays(i % 700),
                                QDate(2011, 1, 1).addDays(i % 500),
                                i % 7 == 0 ? 1 : 0,
                                i % 11 == 0 ? QString("Notes about driver " + n + " that run on for a while.")
                                            : QString()};
    }
    d().execBatch(
        "INSERT INTO Driver (ContractID, LastName, FirstName, MiddleName, Address1, City, State, Zip, Phone1, "
        "DOB, SSN, DLNumber, DLExpire, MCExpire, Terminated, Notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        drivers);

    modReports::PrintContractDriverReport(f.contract, true);
    Viewer* v = forms::find<Viewer>();
    ASSERT_NE(v, nullptr);
    auto* preview = v->findChild<ferrow::report::PagePreview*>("CRViewer");
    ASSERT_NE(preview, nullptr);
    QList<int> drawn;
    QObject::connect(preview, &ferrow::report::PagePreview::paintRequested,
                     [&drawn](QPainter*, int page) { drawn << page; });
    v->show();
    testing_support::settle();
    const int pages = v->pageCount();
    EXPECT_GE(pages, 1000);
    EXPECT_EQ(drawn, QList<int>{0}) << "the first page alone is drawn to show it";
    // The rows were read once: with the drivers gone, the last page is still there to see.
    d().exec("DELETE FROM Driver");
    drawn.clear();
    testing_support::click(v, "btnLast");
    testing_support::settle();
    EXPECT_EQ(v->currentPage(), pages);
    EXPECT_EQ(v->pageCount(), pages);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_GE(*std::min_element(drawn.begin(), drawn.end()), pages - 2) << "only the pages in view are drawn";
}

} // namespace reports_test
