#include "records/frmDrugTestEntry.h"

#include "core/modMain.h"
#include "data/Drivers.h"
#include "data/LookupTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

frmDrugTestEntry::frmDrugTestEntry(QWidget* parent)
    : Editor({data::RecordKind::DrugTest, "frmDrugTestEntry", "Drug & Alcohol Test Entry/Edit", "DrugAlcoholTest",
              "Test ID:", "You must enter a Driver and Test Type before saving."},
             parent)
{
    dtDate = addDate("dtDate", "Date:", "TestDate", Today);
    // The driver's name is stored beside its ID as the list shows it.
    cmbDriver = addLookup("cmbDriver", "Driver:", "DriverID", "DriverName", Required);
    cmbTestType = addLookup("cmbTestType", "Test Type:", "TestTypeID", QString(), Required);
    startRow(QString());
    chkPositive = addCheck("chkPositive", QString(), "TestPositive");
    chkPositive->setText("Positive");
    chkBillable = addCheck("chkBillable", QString(), "Billable");
    chkBillable->setText("Billable");
    endRow();
    txtNotes = addMemo("txtNotes", "Description:", "Notes");
    Form_Load();
}

// "New" offers the contract's drivers only, without a driver kept for the test shown.
void frmDrugTestEntry::afterNew() { drivers_.reset(cmbDriver); }

void frmDrugTestEntry::fillFixedLists() { modMain::FillLookup(cmbTestType, data::lookupTypeList(data::tables::DrugAlcoholTestType)); }

void frmDrugTestEntry::fillContractLists(qint64 contractID)
{
    drivers_.fill(cmbDriver, data::contractDrivers(contractID));
}

void frmDrugTestEntry::afterLoad(bool found)
{
    const data::ContractRecord& test = storedRecord();
    if (!found || cmbDriver->currentIndex() >= 0)
        return;
    // The tested driver is no longer on the contract's list: the test still names it while the
    // driver exists (moved to another contract). A deleted driver is no choice to save again:
    // the list stays unselected and the save asks for a driver; DriverName keeps the old name.
    const qint64 driverID = test.values.value("DriverID").toLongLong();
    if (data::driverExists(driverID))
        drivers_.select(cmbDriver, driverID, test.values.value("DriverName").toString());
}

db::SaveOutcome frmDrugTestEntry::store(data::ContractRecord& record)
{
    // A driver kept from the stored test keeps its stored name, without the mark.
    const QString kept = drivers_.chosenName(cmbDriver);
    if (!kept.isEmpty())
        record.values.insert("DriverName", kept);
    return Editor::store(record);
}
