#include "core/Register.h"

#include "core/Forms.h"
#include "core/frmAbout.h"
#include "core/frmCompanyInfo.h"
#include "core/frmLogin.h"

// Registers the core windows with the form registry.
void registerCoreForms()
{
    forms::registerForm("frmCompanyInfo", [] { return new frmCompanyInfo; });
    forms::registerForm("frmAbout", [] { return new frmAbout; });
    forms::registerForm("frmLogin", [] { return new frmLogin; });
}
