/*
 * Registers the windows of every module with the form registry at most once per run, by calling
 * each module's own registration function in turn.
 */
#include "core/Forms.h"

void registerCoreForms();
void registerAdminForms();
void registerContractsForms();
void registerRecordsForms();
void registerReportsForms();
void registerBillingForms();
void registerStaffForms();
void registerCalendarForms();
void registerDocumentsForms();

namespace forms {

void registerAllForms()
{
    static bool done = false;
    if (done)
        return;
    // The flag is set before the calls, so a call made again during registration returns at once.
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

} // namespace forms
