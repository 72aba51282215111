// Layouts take their fields from the query's columns by name: every field of every layout is
// among the columns of the query that feeds it, and every value a layout prints is a field.
#include "reports/ReportsTest.h"

#include "data/Billing.h"
#include "data/ContractReports.h"
#include "data/Reports.h"
#include "reports/Layouts.h"

#include <QSqlQuery>

namespace reports_test {

using ferrow::report::Field;
using ferrow::report::Kind;
using ferrow::report::ReportData;
using ferrow::report::ReportError;
namespace rq = data::reports;

TEST_F(ReportsTest, EveryLayoutFindsItsFieldsByNameInItsQuery)
{
    const Firm f = seedFirm();
    const db::Dialect& dl = d().dialect();
    data::billing::writeReportRows(d(), modMain::UserID,
                                   {data::billing::Line{"Contract", 1, f.contract, "Blue Ridge Freight",
                                                        "Monthly service", 1, 350, 350, "2010-12", "", "Service"}});
    const db::Sql time = rq::employeeTimeReport(QDate(2010, 11, 1), QDate(2010, 11, 30), 0, rq::kAllEmployees, dl);
    const QList<QPair<QString, db::Sql>> cases = {
        {"crptInvoiceReport", rq::invoiceReport(f.invoice)},
        {"crptBillingReport", rq::billingReport(modMain::UserID)},
        {"crptEmployeeTimeReport", time},
        // The time navigator hands over its own query, with a column the layout does not print.
        {"crptEmployeeTimeNavigatorReport",
         db::Sql("SELECT T.*, 0.5 AS TravelTime FROM (" + time.text + ") T", time.params)},
        {"crptContactDetailReport", rq::contactDetailReport(f.contact, dl)},
        // The calendar hands over its own query with these columns.
        {"crptCalendarReport",
         db::Sql("SELECT C.Name AS CustomerName, SC.ID AS ContractID, V.ID AS ItemID, V.TagExpiration AS ItemDate, "
                 "'Vehicle Tag Expire' AS ItemDesc, V.Unit AS LongDesc FROM Vehicle V "
                 "JOIN ServiceContract SC ON V.ContractID = SC.ID JOIN Customer C ON SC.CustomerID = C.ID")},
        {"crptContractVehicleReport", rq::contractVehicleReport(f.contract, dl)},
        {"crptContractDriverReport", rq::contractDriverReport(f.contract, dl)},
        {"crptContractAccidentReport", rq::contractAccidentReport(f.contract, dl)},
        {"crptContractInspectionsReport", rq::contractInspectionsReport(f.contract, dl)},
        {"crptContractDrugTestsReport", rq::contractDrugTestsReport(f.contract, dl)},
        {"crptContractRegistrationDocsReport", rq::contractRegistrationDocsReport(f.contract, dl)},
        {"crptContractSafetyScoresReport", rq::contractSafetyScoresReport(f.contract, dl)},
        {"crptContractContactsReport", rq::contractContactsReport(f.contract, dl)},
        {"crptContractNotesReport", rq::contractNotesReport(f.contract, dl)},
        {"crptContractIssuesReport", rq::contractIssuesReport(f.contract, dl)},
    };
    QStringList covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        covered << c.first;
        const ferrow::report::Layout& layout = reports::layout(c.first);
        EXPECT_EQ(ferrow::report::unknownFields(layout), QStringList());
        QSqlQuery q = d().query(c.second);
        try {
            const ReportData data = ReportData::bind(q, layout.fields);
            EXPECT_FALSE(data.rows.isEmpty());
        } catch (const ReportError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    covered.sort();
    EXPECT_EQ(covered, reports::layoutNames());
}

// The layout's field order need not be the query's: a field takes the column of its name, the
// second field of a name the second column of that name; extra columns are left out, and a
// missing one is named.
TEST_F(ReportsTest, FieldsAreBoundByNameNotByPosition)
{
    QSqlQuery q = d().query("SELECT 'b' AS B, 'x' AS Extra, 'a' AS A, 'b2' AS B");
    const QList<Field> fields = {{"A", Kind::Text, 1}, {"B", Kind::Text, 1}, {"b", Kind::Text, 1}};
    const ReportData data = ReportData::bind(q, fields);
    ASSERT_EQ(data.rows.size(), 1);
    EXPECT_EQ(data.rows[0], (QVector<QVariant>{"a", "b", "b2"}));

    QSqlQuery short_ = d().query("SELECT 'a' AS A");
    try {
        ReportData::bind(short_, fields);
        ADD_FAILURE() << "a missing column was accepted";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains("B")) << e.message().toStdString();
    }
}

} // namespace reports_test
