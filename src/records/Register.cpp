#include "core/Forms.h"

// Registers this subsystem's windows with the form registry.
void registerRecordsForms()
{
}
