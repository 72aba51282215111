#include "core/Forms.h"

// Registers the administration windows with the form registry.
void registerAdminForms()
{
}
