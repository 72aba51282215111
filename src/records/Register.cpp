/*
 * Registers the editor windows of a contract's records with the form registry, each under its
 * class name, so that an opener can ask for a window by name. Nothing is built here: each lambda
 * calls forms::load for its class only when the registry runs it.
 */
#include "records/Register.h"

#include "core/Forms.h"
#include "records/frmAccidentEntry.h"
#include "records/frmContractNotesEntry.h"
#include "records/frmCustomerContactEntry.h"
#include "records/frmDriverEntry.h"
#include "records/frmDrugTestEntry.h"
#include "records/frmIssueEntry.h"
#include "records/frmRegDocEntry.h"
#include "records/frmRoadsideInspectionEntry.h"
#include "records/frmSafetyScoreEntry.h"
#include "records/frmVehicleEntry.h"

// Registers this subsystem's windows with the form registry.
void registerRecordsForms()
{
    // Each name is the same string the editor gives itself as its objectName, so a window asked
    // for by name and the window found by name agree. Ten classes are registered, one per line.
    forms::registerForm("frmVehicleEntry", [] { return forms::load<frmVehicleEntry>(); });
    forms::registerForm("frmContractNotesEntry", [] { return forms::load<frmContractNotesEntry>(); });
    forms::registerForm("frmDriverEntry", [] { return forms::load<frmDriverEntry>(); });
    forms::registerForm("frmIssueEntry", [] { return forms::load<frmIssueEntry>(); });
    forms::registerForm("frmAccidentEntry", [] { return forms::load<frmAccidentEntry>(); });
    forms::registerForm("frmRoadsideInspectionEntry", [] { return forms::load<frmRoadsideInspectionEntry>(); });
    forms::registerForm("frmRegDocEntry", [] { return forms::load<frmRegDocEntry>(); });
    forms::registerForm("frmDrugTestEntry", [] { return forms::load<frmDrugTestEntry>(); });
    forms::registerForm("frmSafetyScoreEntry", [] { return forms::load<frmSafetyScoreEntry>(); });
    forms::registerForm("frmCustomerContactEntry", [] { return forms::load<frmCustomerContactEntry>(); });
}
