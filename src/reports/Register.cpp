#include "reports/Register.h"

#include "core/Forms.h"
#include "reports/frmOnsiteContract.h"
#include "reports/frmOnsiteReportTemplate.h"

// Registers this subsystem's windows with the form registry.
void registerReportsForms()
{
    forms::registerForm("frmOnsiteContract", [] { return new frmOnsiteContract; });
    forms::registerForm("frmOnsiteReportTemplate", [] { return new frmOnsiteReportTemplate; });
}
