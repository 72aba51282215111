/*
 * Builds the roadside inspection editor. Its driver list and three vehicle choices are filled for
 * each contract. Saving goes through data::saveInspection instead of the base store, with the user
 * name and the clock's current time.
 */
#include "records/frmRoadsideInspectionEntry.h"

#include "core/modMain.h"
#include "data/Drivers.h"
#include "data/Inspections.h"
#include "data/Vehicles.h"
#include "controls/Services.h"

#include <QComboBox>
#include <QPlainTextEdit>

frmRoadsideInspectionEntry::frmRoadsideInspectionEntry(QWidget* parent)
    : Editor({data::RecordKind::Inspection, "frmRoadsideInspectionEntry", "Roadside Inspection Entry/Edit",
              data::kInspectionTable, "Inspection ID:", "You must enter a Driver before saving."},
             parent)
{
    addDate("dtDate", "Date:", "InspectionDate", Today);
    cmbDriver = addLookup("cmbDriver", "Driver:", "DriverID", "DriverName", Required);
    cmbVehicle1 = addLookup("cmbVehicle1", "Vehicle 1:", "Vehicle1ID", "Vehicle1Desc");
    cmbVehicle2 = addLookup("cmbVehicle2", "Vehicle 2:", "Vehicle2ID", "Vehicle2Desc");
    cmbVehicle3 = addLookup("cmbVehicle3", "Vehicle 3:", "Vehicle3ID", "Vehicle3Desc");
    // One list of the contract's vehicles behind the three choices.
    modMain::ShareLookup(cmbVehicle2, cmbVehicle1);
    modMain::ShareLookup(cmbVehicle3, cmbVehicle1);
    addCheck("chkHaveCopy", "Have Copy of Inspection", "HaveCopy");
    addMemo("txtNotes", "Description:", "InspectionDesc")->setMinimumSize(380, 160);
    Form_Load();
}

void frmRoadsideInspectionEntry::fillContractLists(qint64 contractID)
{
    modMain::FillLookup(cmbDriver, data::contractDrivers(contractID));
    modMain::FillLookup(cmbVehicle1, data::contractVehicles(contractID));
    // Only cmbVehicle1 is filled here. The two combos sharing its list are just set to no
    // selection (index -1).
    for (QComboBox* c : {cmbVehicle2, cmbVehicle3})
        c->setCurrentIndex(-1);
}

db::SaveOutcome frmRoadsideInspectionEntry::store(data::ContractRecord& record)
{
    // Editor::store is not called. saveInspection receives the record together with the user and
    // the time.
    return data::saveInspection(record, modMain::UserName, ferrow::clock().now());
}
