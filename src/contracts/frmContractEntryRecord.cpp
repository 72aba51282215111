// The contract record on the "Client Info" tab: loading the contract chosen in the picker,
// saving it with its specialists, and copying the bill-to and contact details from its client.
#include "contracts/frmContractEntryPrivate.h"

#include "core/Application.h"
#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "core/UnsavedChanges.h"
#include "db/Record.h"
#include "db/Values.h"
#include "controls/FormattedTextBox.h"
#include "controls/Services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// The ID an entry of the specialist list carries.
qint64 itemID(const QListWidgetItem* item) { return item->data(Qt::UserRole).toLongLong(); }

} // namespace

int frmContractEntry::ensureLookupEntry(QComboBox* combo, qint64 id, const QString& name)
{
    const QSignalBlocker block(combo);
    if (!modMain::SelectLookupID(combo, id)) {
        modMain::AddLookupEntry(combo, id, name);
        modMain::SelectLookupID(combo, id);
    }
    return combo->currentIndex();
}

// --- load ------------------------------------------------------------------------------------

void frmContractEntry::LoadContract(qint64 contractID)
{
    if (contractID <= 0) {
        RefreshCurrentTab();
        return;
    }
    const std::optional<data::Contract> loaded = data::loadContract(contractID);
    if (!loaded) {
        ferrow::msgBox("Contract not found!", ferrow::vbOKOnly, "Not Found");
        // The tab still shows the contract it showed before; so must the picker, or a save
        // would write that contract while the picker names another.
        showContractOnScreenInPicker();
        RefreshCurrentTab();
        return;
    }
    const data::Contract& c = *loaded;

    // Until the whole contract is on screen no save may write it: a load cut short by a
    // database failure would otherwise store a mix of two contracts, or drop its specialists.
    stored_ = c;
    stored_.rowVersion = -1;
    lblID->setText(QString::number(c.id));

    // The client: one not offered (inactive, or added since the lists were filled) is added
    // to the list so the contract can show it. Its DOT number and type come from the copy.
    lblDOT->clear();
    lblCustomerType->clear();
    if (c.customerID > 0) {
        ensureLookupEntry(cmbCustomer, c.customerID, modMain::GetCustomerName(c.customerID));
    } else {
        const QSignalBlocker block(cmbCustomer);
        cmbCustomer->setCurrentIndex(-1);
    }
    FillFromCustomer();

    showAddress(c.address);
    ui::selectText(cmbStatus, c.status);
    dtContractDate->setDate(c.contractDate.isValid() ? c.contractDate : ferrow::clock().today());
    {
        const QSignalBlocker block(cmbBillPeriod);
        modMain::SelectLookupID(cmbBillPeriod, c.billPeriodID);
    }
    txtBillAmount->setText(c.billAmount ? QVariant(*c.billAmount).toString() : QString(""));
    if (c.contractManagerID > 0) {
        ensureLookupEntry(cmbContractManager, c.contractManagerID, modMain::GetEmployeeName(c.contractManagerID));
    } else {
        const QSignalBlocker block(cmbContractManager);
        cmbContractManager->setCurrentIndex(-1);
    }
    lblEntered->setText(ui::auditText(c.enteredBy, c.enteredDate));
    lblEdited->setText(ui::auditText(c.editedBy, c.editedDate));

    for (int i = 0; i < lstContractSpecialist->count(); ++i)
        lstContractSpecialist->item(i)->setCheckState(Qt::Unchecked);
    tickSpecialists(c.specialists);
    stored_.rowVersion = c.rowVersion;
    markUnchanged();

    RefreshCurrentTab();
}

void frmContractEntry::tickSpecialists(const QList<qint64>& employees)
{
    for (qint64 employee : employees) {
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < lstContractSpecialist->count() && !found; ++i)
            if (itemID(lstContractSpecialist->item(i)) == employee)
                found = lstContractSpecialist->item(i);
        if (!found) {
            // No longer flagged as a specialist, yet still on the contract: listed and ticked,
            // so the next save keeps the link instead of silently dropping it.
            found = new QListWidgetItem(modMain::GetEmployeeName(employee));
            found->setData(Qt::UserRole, employee);
            found->setFlags(found->flags() | Qt::ItemIsUserCheckable);
            lstContractSpecialist->addItem(found);
        }
        found->setCheckState(Qt::Checked);
    }
}

// --- the bill-to block and the copy from the client ------------------------------------------------

void frmContractEntry::showAddress(const data::BillingAddress& a)
{
    txtBillTo->setText(a.billTo);
    txtAddress1->setText(a.address1);
    txtAddress2->setText(a.address2);
    txtCity->setText(a.city);
    core::showState(cmbState, a.state);
    txtZip->setText(a.zip);
    txtPhone1->setText(a.phone1);
    txtPhone2->setText(a.phone2);
    txtFax->setText(a.fax);
    txtEmail->setText(a.email);
    contact1_.show(a.primaryContact);
    contact2_.show(a.secondaryContact);
}

data::BillingAddress frmContractEntry::addressOnScreen() const
{
    data::BillingAddress a;
    a.billTo = txtBillTo->text().trimmed();
    a.address1 = txtAddress1->text();
    a.address2 = txtAddress2->text();
    a.city = txtCity->text();
    a.state = cmbState->currentText();
    a.zip = txtZip->text();
    a.phone1 = txtPhone1->text();
    a.phone2 = txtPhone2->text();
    a.fax = txtFax->text();
    a.email = txtEmail->text();
    a.primaryContact = contact1_.value();
    a.secondaryContact = contact2_.value();
    return a;
}

void frmContractEntry::cmbCustomer_Click() { guarded([this] { FillFromCustomer(); }); }

void frmContractEntry::FillFromCustomer()
{
    if (cmbCustomer->currentIndex() < 0)
        return;
    const std::optional<data::ClientCopy> copy = data::copyFromClient(modMain::LookupID(cmbCustomer));
    if (!copy)
        return;
    lblDOT->setText(copy->dotNumber);
    lblCustomerType->setText(copy->typeName);
    showAddress(copy->address);
}

// --- save --------------------------------------------------------------------------------------

void frmContractEntry::btnSave_Click()
{
    guarded([this] { checkAndSave(); });
}

bool frmContractEntry::checkAndSave()
{
    if (!modMain::HasPermission(perm::ServiceContractEntryEdit)) {
        ferrow::msgBox("You do not have permission to save this record.", ferrow::vbOKOnly,
                       contract_entry::kInvalidPermissionTitle, ferrow::vbExclamation);
        return false;
    }
    const std::pair<QComboBox*, int> required[] = {
        {cmbCustomer, TabClientInfo}, {cmbStatus, TabClientInfo}, {cmbContractManager, TabClientInfo},
        {cmbBillPeriod, TabClientInfo}};
    for (const auto& [list, tab] : required) {
        if (list->currentIndex() < 0) {
            ferrow::msgBox("You must select a customer, status, contract manager, and bill period before saving.",
                           ferrow::vbOKOnly, "Required Info");
            SSTab1->setCurrentIndex(tab);
            list->setFocus();
            return false;
        }
    }
    double amount = 0;
    if (!contract_entry::parseAmount(txtBillAmount->text(), amount)) {
        // Never store a typing slip as a bill amount of 0.
        ferrow::msgBox("The bill amount must be a number.", ferrow::vbOKOnly, "Invalid Bill Amount",
                       ferrow::vbExclamation);
        SSTab1->setCurrentIndex(TabClientInfo);
        txtBillAmount->setFocus();
        return false;
    }
    return SaveContract();
}

data::Contract frmContractEntry::shownContract() const
{
    double amount = 0;
    contract_entry::parseAmount(txtBillAmount->text(), amount);
    data::Contract contract = stored_;
    contract.customerID = modMain::LookupID(cmbCustomer);
    contract.status = cmbStatus->currentText();
    contract.address = addressOnScreen();
    contract.contractDate = dtContractDate->date();
    contract.billPeriodID = modMain::LookupID(cmbBillPeriod);
    contract.billAmount = amount;
    contract.contractManagerID = modMain::LookupID(cmbContractManager);
    contract.specialists.clear();
    for (int i = 0; i < lstContractSpecialist->count(); ++i)
        if (lstContractSpecialist->item(i)->checkState() == Qt::Checked)
            contract.specialists << itemID(lstContractSpecialist->item(i));
    return contract;
}

bool frmContractEntry::SaveContract()
{
    const data::Contract contract = shownContract();
    data::SaveResult saved;
    try {
        ferrow::WaitCursor wait;
        saved = data::saveContract(contract, modMain::UserName, ferrow::clock().now());
    } catch (const db::DbError& e) {
        // Nothing was written; what the user typed stays on screen, and a lock held past the
        // wait is the contract's, said as every record window says it.
        core::reportDbError(e, "The contract could not be saved; nothing was written.", core::BusyWith::Record);
        return false;
    }
    if (saved.outcome != db::SaveOutcome::Saved) {
        // Another copy changed or removed the contract since it was loaded: nothing is written
        // over that change, and what the user typed stays on screen. Said once the transaction
        // is over, so no lock is held while the message waits for the user.
        ferrow::msgBox(db::saveConflictMessage(saved.outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
        return false;
    }

    // Show the contract as stored, with fresh lists. A contract the user may not pick (one he
    // neither manages nor serves) leaves the form empty.
    {
        const QSignalBlocker block(cmbContract);
        cmbContract->setCurrentIndex(-1);
    }
    ClearContractForm();
    FillLookupLists();
    LoadContractByID(saved.id);
    core::showStatus(QStringLiteral("Contract %1 saved.").arg(saved.id));
    return true;
}

// --- unsaved changes ---------------------------------------------------------------------------

void frmContractEntry::markUnchanged()
{
    shownAsStored_ = shownContract();
    billAmountAsStored_ = txtBillAmount->text();
}

bool frmContractEntry::hasUnsavedChanges() const
{
    if (shownContract() == shownAsStored_ && txtBillAmount->text() == billAmountAsStored_)
        return false;
    return ui::maySave(perm::ServiceContractEntryEdit);
}

QString frmContractEntry::unsavedChangesName() const
{
    return stored_.id > 0 ? QStringLiteral("contract %1").arg(stored_.id) : QStringLiteral("the new contract");
}

bool frmContractEntry::saveUnsavedChanges()
{
    bool saved = false;
    guarded([this, &saved] { saved = checkAndSave(); });
    return saved;
}
