#include "core/Forms.h"
#include "staff/frmEmployeeEntry.h"

// Registers this subsystem's windows with the form registry.
void registerStaffForms()
{
    forms::registerForm("frmEmployeeEntry", [] { return forms::load<frmEmployeeEntry>(); });
}
