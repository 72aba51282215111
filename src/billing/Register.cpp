#include "core/Forms.h"
#include "billing/frmQBSync.h"

// Registers this subsystem's windows with the form registry.
void registerBillingForms()
{
    forms::registerForm("frmQBSync", [] { return forms::load<frmQBSync>(); });
}
