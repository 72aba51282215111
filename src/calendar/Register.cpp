#include "calendar/Register.h"

#include "calendar/frmCalendarEvent.h"
#include "calendar/frmCalendarNavigator.h"
#include "core/Forms.h"

// Registers this subsystem's windows with the form registry.
void registerCalendarForms()
{
    forms::registerForm("frmCalendarNavigator", [] { return forms::load<frmCalendarNavigator>(); });
    forms::registerForm("frmCalendarEvent", [] { return forms::load<frmCalendarEvent>(); });
}
