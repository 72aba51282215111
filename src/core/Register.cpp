#include "core/Forms.h"

// Registers the core windows with the form registry.
void registerCoreForms()
{
}
