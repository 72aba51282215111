#include "billing/frmBillingNavigator.h"
#include "core/CoreFixture.h"
#include "db/Record.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QSqlQuery>
#include <QDateEdit>
#include <QTest>

using namespace testing_support;

namespace {

class BillingNavigator : public core_tests::CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        addEmployee(7, "anna", "x", 0, "User");
        modMain::SetUser(7, "anna", "User");
        const qint64 monthly = d().scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = 'Monthly'").toLongLong();
        const qint64 acme = db::insertRecord(d(), "Customer", {{"Name", QString("Acme")}});
        contract = db::insertRecord(d(), "ServiceContract",
                                    {{"CustomerID", acme}, {"ContractDate", QDate(2010, 10, 1)}, {"BillAmount", 100.0},
                                     {"Status", QString("Active")}, {"BillPeriodID", monthly}});
        form = forms::load<frmBillingNavigator>();
        form->show();
        grid = child<ferrow::FlexGrid>(form, "vsfgBilling");
    }
    void typeInto(int row, int col, const QString& text)
    {
        grid->setFocus();
        grid->setRow(row);
        grid->setCol(col);
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    qint64 contract = 0;
    frmBillingNavigator* form = nullptr;
    ferrow::FlexGrid* grid = nullptr;
};

TEST_F(BillingNavigator, OpensEmptyRefreshesTicksAndInvoices)
{
    EXPECT_EQ(grid->rows(), 1);
    EXPECT_EQ(child<QDateEdit>(form, "dtAsOf")->date(), QDate(2010, 12, 2));
    EXPECT_EQ(child<QDateEdit>(form, "dtInvoiceDate")->date(), QDate(2010, 12, 2));

    click(form, "btnRefresh");
    ASSERT_EQ(grid->rows(), 4);   // October, November, December
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColDescription).left(14), "(October 2010)");
    EXPECT_EQ(grid->cellDisplayText(1, frmBillingNavigator::ColPriceExt), "$100");
    EXPECT_FALSE(grid->cellChecked(1, 0));
    EXPECT_TRUE(grid->colHidden(frmBillingNavigator::ColItemID));

    click(form, "btnSelectAll");
    EXPECT_EQ(grid->textMatrix(3, 0), "True");
    click(form, "btnSelectNone");
    EXPECT_EQ(grid->textMatrix(3, 0), "False");
    grid->setCellChecked(1, 0, true);
    grid->setCellChecked(3, 0, true);
    click(form, "btnCreateInvoices");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("; ").toStdString();
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM Invoice").toInt(), 1);
    EXPECT_EQ(d().scalar("SELECT Total FROM Invoice").toDouble(), 200.0);
    ASSERT_EQ(grid->rows(), 2);   // November is left
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColBillPeriod), "2010-11");
}

TEST_F(BillingNavigator, OnlyAmountsAndTheTickAreEditedAndNumbersAreChecked)
{
    click(form, "btnRefresh");
    typeInto(1, frmBillingNavigator::ColType, "X");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColType), "Contract");
    typeInto(1, frmBillingNavigator::ColQty, "2.5");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceExt), "250");
    typeInto(1, frmBillingNavigator::ColPriceEach, "abc");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "\"Price Each\" must be a number.");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceEach), "100");
    EXPECT_EQ(grid->textMatrix(1, frmBillingNavigator::ColPriceExt), "250");
}

TEST_F(BillingNavigator, CreateInvoicesBillsTheLinesAsTheUserEditedThem)
{
    click(form, "btnRefresh");
    typeInto(1, frmBillingNavigator::ColDescription, "Audit");
    typeInto(1, frmBillingNavigator::ColQty, "2.5");
    grid->setCellChecked(1, frmBillingNavigator::ColBill, true);
    click(form, "btnCreateInvoices");
    QSqlQuery q = d().query("SELECT Description, Qty, PriceEach, PriceExt, ContractID, BillPeriod FROM InvoiceItems");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Audit");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 100);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 250);
    EXPECT_EQ(q.value(4).toLongLong(), contract);
    EXPECT_EQ(q.value(5).toString(), "2010-10");
    EXPECT_FALSE(q.next());
    EXPECT_DOUBLE_EQ(d().scalar("SELECT Total FROM Invoice").toDouble(), 250);
}

TEST_F(BillingNavigator, CreateInvoicesSaysWhichTickedLinesItLeftOut)
{
    click(form, "btnRefresh");
    click(form, "btnSelectAll");
    d().exec("UPDATE ServiceContract SET Status = 'Terminated' WHERE ID = ?", {contract});
    click(form, "btnCreateInvoices");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text.toStdString(),
              "3 ticked line(s) were not invoiced because their charge changed since the list was filled: a test "
              "deleted or no longer billable, a task deleted or no longer complete, or a contract no longer active "
              "and monthly. 0 invoice(s) were created.");
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM Invoice").toInt(), 0);
    EXPECT_EQ(grid->rows(), 1);
}

TEST_F(BillingNavigator, DoubleClickAsksTheWorkspacesPermission)
{
    click(form, "btnRefresh");
    grid->setRow(1);
    QMetaObject::invokeMethod(grid, [this] { emit grid->DblClick(); });
    QApplication::processEvents();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Invalid Permission");
}

} // namespace
