#include "core/Forms.h"
#include "records/frmVehicleEntry.h"

// Registers this subsystem's windows with the form registry.
void registerRecordsForms()
{
    forms::registerForm("frmVehicleEntry", [] { return forms::load<frmVehicleEntry>(); });
}
