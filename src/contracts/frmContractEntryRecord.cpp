// The contract record on the "Client Info" tab: loading the contract chosen in the picker,
// saving it with its specialists, and copying the bill-to and contact details from its client.
#include "contracts/frmContractEntryPrivate.h"

#include "core/modMain.h"
#include "db/Record.h"
#include "db/Values.h"
#include "platform/FormattedTextBox.h"
#include "platform/Services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The ID an entry of the specialist list carries.
qint64 itemID(const QListWidgetItem* item) { return item->data(Qt::UserRole).toLongLong(); }

// Selects the entry whose text equals the stored value; none when it is empty or not listed.
void selectText(QComboBox* c, const QString& value)
{
    c->setCurrentIndex(value.isEmpty() ? -1 : c->findText(value, Qt::MatchExactly));
}

// A state list shows the stored state. One the list lacks (an older row, a province) is added,
// so that saving the contract does not quietly blank it.
void selectState(QComboBox* c, const QString& value)
{
    if (!value.isEmpty() && c->findText(value, Qt::MatchExactly) < 0)
        c->addItem(value);
    selectText(c, value);
}

QString audit(const QVariant& by, const QVariant& when)
{
    return db::toText(by) + " - " + db::formatDbDate(when);
}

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

void frmContractEntry::LoadSelectedContract()
{
    if (cmbContract->currentIndex() < 0) {
        RefreshCurrentTab();
        return;
    }
    const qint64 id = modMain::LookupID(cmbContract);
    QSqlQuery q = db::current().query("SELECT * FROM ServiceContract WHERE ID = ?", {id});
    if (!q.next()) {
        ferrow::msgBox("Contract not found!", ferrow::vbOKOnly, "Not Found");
        // The tab still shows the contract it showed before; so must the picker, or a save
        // would write that contract while the picker names another.
        showContractOnScreenInPicker();
        RefreshCurrentTab();
        return;
    }
    const QSqlRecord r = q.record();
    q.finish();
    auto v = [&r](const char* column) { return r.value(QLatin1String(column)); };
    auto t = [&r](const char* column) { return db::toText(r.value(QLatin1String(column))); };

    // Until the whole contract is on screen no save may write it: a load cut short by a
    // database failure would otherwise store a mix of two contracts, or drop its specialists.
    loadedVersion_ = -1;
    lblID->setText(QString::number(db::toId(v("ID"))));

    // The client: one not offered (inactive, or added since the lists were filled) is added
    // to the list so the contract can show it. Its DOT number and type come from the copy.
    lblDOT->clear();
    lblCustomerType->clear();
    const qint64 customerID = db::toId(v("CustomerID"));
    if (customerID > 0) {
        ensureLookupEntry(cmbCustomer, customerID, modMain::GetCustomerName(customerID));
    } else {
        const QSignalBlocker block(cmbCustomer);
        cmbCustomer->setCurrentIndex(-1);
    }
    FillFromCustomer();

    txtBillTo->setText(t("BillTo"));
    txtAddress1->setText(t("Address1"));
    txtAddress2->setText(t("Address2"));
    txtCity->setText(t("City"));
    selectState(cmbState, t("State"));
    txtZip->setText(t("Zip"));
    txtPhone1->setText(t("Phone1"));
    txtPhone2->setText(t("Phone2"));
    txtFax->setText(t("Fax"));
    txtEmail->setText(t("Email"));
    for (auto [b, prefix] : {std::pair{&contact1_, "PrimaryContact"}, std::pair{&contact2_, "SecondaryContact"}}) {
        const QString p = QString::fromLatin1(prefix);
        auto col = [&r, &p](const char* suffix) { return db::toText(r.value(p + QLatin1String(suffix))); };
        b->name->setText(col(""));
        b->phone1->setText(col("Phone1"));
        b->phone2->setText(col("Phone2"));
        b->fax->setText(col("Fax"));
        b->email->setText(col("Email"));
        b->address->setText(col("Address"));
        b->city->setText(col("City"));
        selectState(b->state, col("State"));
        b->zip->setText(col("Zip"));
    }
    selectText(cmbStatus, t("Status"));
    const QDate contractDate = db::toDate(v("ContractDate"));
    dtContractDate->setDate(contractDate.isValid() ? contractDate : ferrow::clock().today());
    {
        const QSignalBlocker block(cmbBillPeriod);
        modMain::SelectLookupID(cmbBillPeriod, db::toId(v("BillPeriodID")));
    }
    txtBillAmount->setText(t("BillAmount"));
    const qint64 managerID = db::toId(v("ContractManagerID"));
    if (managerID > 0) {
        ensureLookupEntry(cmbContractManager, managerID, modMain::GetEmployeeName(managerID));
    } else {
        const QSignalBlocker block(cmbContractManager);
        cmbContractManager->setCurrentIndex(-1);
    }
    lblEntered->setText(audit(v("EnteredBy"), v("EnteredDate")));
    lblEdited->setText(audit(v("EditedBy"), v("EditedDate")));

    for (int i = 0; i < lstContractSpecialist->count(); ++i)
        lstContractSpecialist->item(i)->setCheckState(Qt::Unchecked);
    tickSpecialists(db::toId(v("ID")));
    loadedVersion_ = r.value("RowVersion").toInt();

    RefreshCurrentTab();
}

void frmContractEntry::tickSpecialists(qint64 contractID)
{
    QSqlQuery q = db::current().query(
        "SELECT EmployeeID FROM ServiceContractSpecialist WHERE ServiceContractID = ?", {contractID});
    QList<qint64> employees;
    while (q.next())
        employees << db::toId(q.value(0));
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

// --- copy from the client ----------------------------------------------------------------------

void frmContractEntry::cmbCustomer_Click() { guarded([this] { FillFromCustomer(); }); }

void frmContractEntry::FillFromCustomer()
{
    if (cmbCustomer->currentIndex() < 0)
        return;
    QSqlQuery q = db::current().query(
        "SELECT Customer.*, CustomerType.Name AS CustomerTypeName FROM Customer "
        "LEFT JOIN CustomerType ON Customer.TypeID = CustomerType.ID WHERE Customer.ID = ?",
        {modMain::LookupID(cmbCustomer)});
    if (!q.next())
        return;
    const QSqlRecord r = q.record();
    auto t = [&r](const QString& column) { return db::toText(r.value(column)); };
    lblDOT->setText(t("DOTNumber"));
    lblCustomerType->setText(t("CustomerTypeName"));
    txtBillTo->setText(t("Name"));
    txtAddress1->setText(t("Address1"));
    txtAddress2->setText(t("Address2"));
    txtCity->setText(t("City"));
    selectState(cmbState, t("State"));
    txtZip->setText(t("Zip"));
    txtPhone1->setText(t("Phone1"));
    txtPhone2->setText(t("Phone2"));
    txtFax->setText(t("Fax"));
    txtEmail->setText(t("Email"));
    for (auto [b, p] : {std::pair{&contact1_, QStringLiteral("PrimaryContact")},
                        std::pair{&contact2_, QStringLiteral("SecondaryContact")}}) {
        b->name->setText(t(p));
        b->phone1->setText(t(p + "Phone1"));
        b->phone2->setText(t(p + "Phone2"));
        b->fax->setText(t(p + "Fax"));
        b->email->setText(t(p + "Email"));
        b->address->setText(t(p + "Address"));
        b->city->setText(t(p + "City"));
        selectState(b->state, t(p + "State"));
        b->zip->setText(t(p + "Zip"));
    }
}

// --- save --------------------------------------------------------------------------------------

void frmContractEntry::btnSave_Click()
{
    guarded([this] {
        if (!modMain::HasPermission("Service Contract Entry/Edit")) {
            ferrow::msgBox("You do not have permission to save this record.", ferrow::vbOKOnly,
                           contract_entry::kInvalidPermissionTitle, ferrow::vbExclamation);
            return;
        }
        if (cmbCustomer->currentIndex() < 0 || cmbStatus->currentIndex() < 0 || cmbBillPeriod->currentIndex() < 0 ||
            cmbContractManager->currentIndex() < 0) {
            ferrow::msgBox("You must select a customer, status, contract manager, and bill period before saving.",
                           ferrow::vbOKOnly, "Required Info");
            return;
        }
        double amount = 0;
        if (!contract_entry::parseAmount(txtBillAmount->text(), amount)) {
            // Never store a typing slip as a bill amount of 0.
            ferrow::msgBox("The bill amount must be a number.", ferrow::vbOKOnly, "Invalid Bill Amount",
                           ferrow::vbExclamation);
            txtBillAmount->setFocus();
            return;
        }
        SaveContract();
    });
}

void frmContractEntry::SaveContract()
{
    auto& database = db::current();
    const QDateTime now = ferrow::clock().now();
    double amount = 0;
    contract_entry::parseAmount(txtBillAmount->text(), amount);

    db::Fields fields = {
        {"EditedDate", now},
        {"EditedBy", modMain::UserName},
        {"CustomerID", modMain::LookupID(cmbCustomer)},
        {"Status", cmbStatus->currentText()},
        {"BillTo", txtBillTo->text().trimmed()},
        {"Address1", txtAddress1->text()},
        {"Address2", txtAddress2->text()},
        {"City", txtCity->text()},
        {"State", cmbState->currentText()},
        {"Zip", txtZip->text()},
        {"Phone1", txtPhone1->text()},
        {"Phone2", txtPhone2->text()},
        {"Fax", txtFax->text()},
        {"Email", txtEmail->text()},
        {"ContractDate", dtContractDate->date()},
        {"BillPeriodID", modMain::LookupID(cmbBillPeriod)},
        {"BillAmount", amount},
        {"ContractManagerID", modMain::LookupID(cmbContractManager)},
    };
    for (auto [b, p] : {std::pair{&contact1_, QStringLiteral("PrimaryContact")},
                        std::pair{&contact2_, QStringLiteral("SecondaryContact")}}) {
        fields << qMakePair(p, QVariant(b->name->text())) << qMakePair(p + "Phone1", QVariant(b->phone1->text()))
               << qMakePair(p + "Phone2", QVariant(b->phone2->text())) << qMakePair(p + "Fax", QVariant(b->fax->text()))
               << qMakePair(p + "Email", QVariant(b->email->text()))
               << qMakePair(p + "Address", QVariant(b->address->text()))
               << qMakePair(p + "City", QVariant(b->city->text()))
               << qMakePair(p + "State", QVariant(b->state->currentText()))
               << qMakePair(p + "Zip", QVariant(b->zip->text()));
    }
    QList<qint64> specialists;
    for (int i = 0; i < lstContractSpecialist->count(); ++i)
        if (lstContractSpecialist->item(i)->checkState() == Qt::Checked)
            specialists << itemID(lstContractSpecialist->item(i));

    // The contract and its specialists are one change: all of it is written or none.
    qint64 id = contract_entry::idOf(lblID->text());
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    {
        db::Transaction transaction(database);
        if (id <= 0) {
            fields.prepend({"EnteredBy", modMain::UserName});
            fields.prepend({"EnteredDate", now});
            id = db::insertRecord(database, "ServiceContract", fields);
        } else {
            outcome = db::updateRecord(database, "ServiceContract", id, loadedVersion_, fields);
        }
        if (outcome == db::SaveOutcome::Saved) {
            database.exec("DELETE FROM ServiceContractSpecialist WHERE ServiceContractID = ?", {id});
            for (qint64 employee : specialists)
                database.exec("INSERT INTO ServiceContractSpecialist (ServiceContractID, EmployeeID) VALUES (?, ?)",
                              {id, employee});
            transaction.commit();
        }
    }
    if (outcome != db::SaveOutcome::Saved) {
        // Another copy changed or removed the contract since it was loaded: nothing is written
        // over that change, and what the user typed stays on screen. Said once the transaction
        // is over, so no lock is held while the message waits for the user.
        ferrow::msgBox(db::saveConflictMessage(outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                       ferrow::vbExclamation);
        return;
    }

    // Show the contract as stored, with fresh lists. A contract the user may not pick (one he
    // neither manages nor serves) leaves the form empty.
    {
        const QSignalBlocker block(cmbContract);
        cmbContract->setCurrentIndex(-1);
    }
    ClearContractForm();
    FillLookupLists();
    LoadContractByID(QString::number(id));
}
