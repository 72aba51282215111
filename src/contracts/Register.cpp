#include "contracts/Register.h"

#include "contracts/frmContractEntry.h"
#include "contracts/frmCustomerEntry.h"
#include "core/Forms.h"

// Registers this subsystem's windows with the form registry.
void registerContractsForms()
{
    forms::registerForm("frmContractEntry", [] { return forms::load<frmContractEntry>(); });
    forms::registerForm("frmCustomerEntry", [] { return forms::load<frmCustomerEntry>(); });
}
