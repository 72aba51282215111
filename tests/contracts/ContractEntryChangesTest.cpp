// What other windows write reaches the open workspace without their telling it: the data layer
// announces every change it commits, and the workspace reloads the grid of that kind for the
// contract on screen.
#include "ContractEntryTest.h"
#include "billing/frmBillingNavigator.h"
#include "core/UnsavedChanges.h"
#include "support/Clock.h"

#include <QCoreApplication>

namespace contract_entry_test {
namespace {

using T = frmContractEntry;
using testing_support::click;

class ContractEntryChanges : public ContractEntryTest {
protected:
    void SetUp() override
    {
        ContractEntryTest::SetUp();
        ferrow::setClock(std::make_unique<testing_support::FixedClock>(QDateTime(QDate(2010, 3, 2), QTime(9, 0))));
    }
    void TearDown() override
    {
        {
            const core::ChangesAnswered answered;
            forms::closeAll();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ferrow::setClock(nullptr);
        ContractEntryTest::TearDown();
    }
};

// Create Invoices in the billing navigator: the workspace open on the Billing tab of one of the
// contracts billed lists the new invoice at once, and one open on another contract stays as it is.
TEST_F(ContractEntryChanges, TheInvoicesTabShowsAnInvoiceCreatedWhileItIsOpen)
{
    const qint64 manager = employee("Mann", "Mia", true, false);
    const qint64 acme = contract(customer("Acme"), manager, {}, {{"ContractDate", QDate(2010, 2, 1)}});
    contract(customer("Other"), manager, {}, {{"ContractDate", QDate(2010, 2, 1)}});
    open();
    show(acme);
    selectTab(T::TabBilling);
    ferrow::FlexGrid* invoices = grid("vsfgBilling");
    ASSERT_EQ(invoices->rows(), 1) << "no invoice yet";

    auto* billing = forms::load<frmBillingNavigator>();
    click(billing, "btnRefresh");
    auto* lines = child<ferrow::FlexGrid>(billing, "vsfgBilling");
    ASSERT_EQ(lines->rows(), 5);   // February and March of both contracts
    click(billing, "btnSelectAll");
    messages.answer({ferrow::vbOK});
    click(billing, "btnCreateInvoices");
    ASSERT_EQ(count("Invoice"), 2) << messages.texts().join("\n").toStdString();

    const qint64 created = scalar("SELECT ID FROM Invoice WHERE ContractID = ?", {acme}).toLongLong();
    ASSERT_EQ(invoices->rows(), 2);
    EXPECT_EQ(invoices->rowId(1), created);
    EXPECT_EQ(invoices->cellDisplayText(1, 2), "$200.00");
}

} // namespace
} // namespace contract_entry_test
