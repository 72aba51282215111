#include "app/Register.h"

// Each subsystem registers its own windows (its Register.cpp); the program's top floor is the
// only place that knows them all, so no subsystem and not core reaches up to another.
void registerCoreForms();
void registerAdminForms();
void registerContractsForms();
void registerRecordsForms();
void registerReportsForms();
void registerBillingForms();
void registerStaffForms();
void registerCalendarForms();
void registerDocumentsForms();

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
