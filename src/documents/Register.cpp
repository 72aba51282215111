#include "documents/Register.h"

#include "core/Forms.h"
#include "documents/frmDocManager.h"

// Registers this subsystem's windows with the form registry.
void registerDocumentsForms()
{
    forms::registerForm("frmDocManager", [] { return forms::load<frmDocManager>(); });
}
