#include "billing/Register.h"

#include "billing/frmBillingNavigator.h"
#include "core/Forms.h"
#include "billing/frmQBSync.h"

// Registers this subsystem's windows with the form registry.
void registerBillingForms()
{
    forms::registerForm("frmBillingNavigator", [] { return forms::load<frmBillingNavigator>(); });
    forms::registerForm("frmQBSync", [] { return forms::load<frmQBSync>(); });
}
