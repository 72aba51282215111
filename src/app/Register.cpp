#include "app/Register.h"

// Each subsystem registers its own windows (its Register.h); the program's top floor is the
// only place that knows them all, so no subsystem and not core reaches up to another.
#include "billing/Register.h"
#include "calendar/Register.h"
#include "contracts/Register.h"
#include "core/Register.h"
#include "core/admin/Register.h"
#include "documents/Register.h"
#include "records/Register.h"
#include "reports/Register.h"
#include "staff/Register.h"

namespace app {

void registerForms()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerCoreForms();
    registerAdminForms();
    registerContractsForms();
    registerRecordsForms();
    registerReportsForms();
    registerBillingForms();
    registerStaffForms();
    registerCalendarForms();
    registerDocumentsForms();
}

} // namespace app
