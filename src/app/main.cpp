#include "app/Register.h"
#include "core/Application.h"
#include "core/modMain.h"
#include "db/Database.h"
#include "controls/RuntimeDir.h"

int main(int argc, char** argv)
{
    ferrow::ensureRuntimeDir();
    modMain::PrepareDisplay();
    core::Application app(argc, argv);
    // Failed statements are logged beside config.txt, for the administrator.
    db::setErrorLogPath(QCoreApplication::applicationDirPath() + QStringLiteral("/ferrow.log"));
    app::registerForms();
    return modMain::Main(argc, argv);
}
