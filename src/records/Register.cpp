#include "core/Forms.h"
#include "records/frmCustomerContactEntry.h"
#include "records/frmDrugTestEntry.h"
#include "records/frmRegDocEntry.h"
#include "records/frmSafetyScoreEntry.h"
#include "records/frmVehicleEntry.h"

// Registers this subsystem's windows with the form registry.
void registerRecordsForms()
{
    forms::registerForm("frmVehicleEntry", [] { return forms::load<frmVehicleEntry>(); });
    forms::registerForm("frmRegDocEntry", [] { return forms::load<frmRegDocEntry>(); });
    forms::registerForm("frmDrugTestEntry", [] { return forms::load<frmDrugTestEntry>(); });
    forms::registerForm("frmSafetyScoreEntry", [] { return forms::load<frmSafetyScoreEntry>(); });
    forms::registerForm("frmCustomerContactEntry", [] { return forms::load<frmCustomerContactEntry>(); });
}
