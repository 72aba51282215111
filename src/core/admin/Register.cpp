#include "core/admin/Register.h"

#include "core/Forms.h"
#include "core/admin/LookupTypeEditor.h"
#include "core/admin/frmAutomationServer.h"

// Registers the administration windows with the form registry.
void registerAdminForms()
{
    // frmCustomerTypeEntry, frmCustomerContactTypeEntry, frmCustomerContactTaskTypeEntry,
    // frmDrugTestTypeEntry, frmRegistrationDocumentTypeEntry, frmVehicleTypeEntry and
    // frmEmployeeTimeTypeEntry: one entry each in the lookup-type table.
    for (const admin::LookupType& t : admin::lookupTypes())
        forms::registerForm(QString::fromLatin1(t.formName), t.create);
    forms::registerForm("frmAutomationServer", [] { return new frmAutomationServer; });
}
