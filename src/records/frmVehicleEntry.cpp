/*
 * Builds the vehicle editor. Its fields cover the unit's details, tag and PAI dates, a required
 * type from the VehicleType lookup, and out-of-service state, each tied to a Vehicle column.
 * fillFixedLists fills the type list.
 */
#include "records/frmVehicleEntry.h"

#include "core/modMain.h"
#include "data/LookupTypes.h"
#include "data/Vehicles.h"

frmVehicleEntry::frmVehicleEntry(QWidget* parent)
    : Editor({data::RecordKind::Vehicle, "frmVehicleEntry", "Vehicle Entry/Edit", data::kVehicleTable,
                        "Vehicle ID:", "You must enter a Unit Number and select a type before saving."},
                       parent)
{
    txtUnitNumber = addText("txtUnitNumber", "Unit Number:", "Unit", Required);
    txtYear = addText("txtYear", "Year:", "UnitYear");
    txtMake = addText("txtMake", "Make", "Make");
    txtModel = addText("txtModel", "Model:", "Model");
    txtVIN = addText("txtVIN", "VIN", "VIN");
    // GVWR is entered with addNumber, unlike Year, which is added as plain text.
    txtGVWR = addNumber("txtGVWR", "GVWR:", "GVWR");
    dtPAI = addDate("dtPAI", "PAI Due", "PAIDue", Empty);
    txtTag = addText("txtTag", "Tag Number:", "TagNumber");
    dtTag = addDate("dtTag", "Tag Expiration:", "TagExpiration", Empty);
    txtTireSize = addText("txtTireSize", "Tire Size:", "TireSize");
    // Unit number and type are the only Required fields, matching the save message given to
    // Editor.
    cmbType = addLookup("cmbType", "Type:", "TypeID", QString(), Required);
    txtLocation = addText("txtLocation", "Location:", "Location");
    chkOutofService = addCheck("chkOutofService", "Not in Service:", "NotInService");
    // The date is a separate field that starts blank. Nothing here ties it to the "Not in Service"
    // check.
    dtNotInService = addDate("dtNotInService", "Not in Service Date:", "NotInServiceDate", Empty);
    txtNotes = addMemo("txtNotes", "Notes:", "Notes");
    Form_Load();
}

void frmVehicleEntry::fillFixedLists() { modMain::FillLookup(cmbType, data::lookupTypeList(data::tables::VehicleType)); }
