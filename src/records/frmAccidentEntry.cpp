/*
 * Builds the accident editor from the shared field list. fillContractLists offers only the current
 * contract's drivers and vehicles, and store hands the record to data::saveAccident together with
 * the user name and the current time.
 */
#include "records/frmAccidentEntry.h"

#include "core/modMain.h"
#include "data/Accidents.h"
#include "data/Drivers.h"
#include "data/Vehicles.h"
#include "controls/Services.h"

#include <QLineEdit>
#include <QPlainTextEdit>

frmAccidentEntry::frmAccidentEntry(QWidget* parent)
    : Editor({data::RecordKind::Accident, "frmAccidentEntry", "Accident Entry/Edit", data::kAccidentTable,
              "Accident ID:", "You must enter a Description before saving."},
             parent)
{
    // No member keeps the date picker, because nothing in this editor reads it after creation.
    addDate("dtDate", "Date:", "AccidentDate", Today);
    // The chosen item's ID goes to DriverID and its shown name to DriverName; cmbVehicle does the
    // same with VehicleID and VehicleDesc.
    cmbDriver = addLookup("cmbDriver", "Driver:", "DriverID", "DriverName");
    cmbVehicle = addLookup("cmbVehicle", "Vehicle:", "VehicleID", "VehicleDesc");
    addText("txtCityState", "City/State:", "CityState");
    // addNumber returns the line edit, so its width is capped in the same statement.
    addNumber("txtInjured", "Number Injured:", "NumberInjured")->setMaximumWidth(80);
    addNumber("txtFatal", "Number Fatal:", "NumberFatal")->setMaximumWidth(80);
    addCheck("chkTowed", "Vehicle Towed:", "VehicleTowed");
    addCheck("chkHazmat", "HAZMAT", "HazMatRelease");
    addCheck("chkReport", "Accident Report", "AccidentReport");
    addCheck("chkRecordable", "Recordable", "Recordable");
    // Description is the only Required field, which is why the required message names only it.
    addMemo("txtNotes", "Description:", "Description", Required)->setMinimumSize(380, 160);
    // This must come last: it works over every field added above, including their tab order.
    Form_Load();
}

void frmAccidentEntry::fillContractLists(qint64 contractID)
{
    // The lists are rebuilt from the given contract each time, so a driver or vehicle of another
    // contract is never offered.
    modMain::FillLookup(cmbDriver, data::contractDrivers(contractID));
    modMain::FillLookup(cmbVehicle, data::contractVehicles(contractID));
}

db::SaveOutcome frmAccidentEntry::store(data::ContractRecord& record)
{
    return data::saveAccident(record, modMain::UserName, ferrow::clock().now());
}
