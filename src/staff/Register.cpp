/*
 * Maps each of the four staff window names to a factory that builds that window through
 * forms::load, so the form registry can open any of them by name once registerStaffForms has run.
 */
#include "staff/Register.h"

#include "core/Forms.h"
#include "staff/frmEmployeeEntry.h"
#include "staff/frmEmployeeTimeNavigator.h"
#include "staff/frmEmployeeTimeReport.h"
#include "staff/frmTimeEntry.h"

// Registers this subsystem's windows with the form registry.
void registerStaffForms()
{
    forms::registerForm("frmEmployeeEntry", [] { return forms::load<frmEmployeeEntry>(); });
    forms::registerForm("frmTimeEntry", [] { return forms::load<frmTimeEntry>(); });
    forms::registerForm("frmEmployeeTimeNavigator", [] { return forms::load<frmEmployeeTimeNavigator>(); });
    forms::registerForm("frmEmployeeTimeReport", [] { return forms::load<frmEmployeeTimeReport>(); });
}
