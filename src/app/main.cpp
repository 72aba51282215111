#include "app/Register.h"
#include "core/Application.h"
#include "core/modMain.h"
#include "db/ConfigFile.h"
#include "db/Database.h"
#include "controls/RuntimeDir.h"

int main(int argc, char** argv)
{
    ferrow::ensureRuntimeDir();
    modMain::PrepareDisplay();
    core::Application app(argc, argv);
    // Failed statements are logged for the administrator beside the executable, or where an
    // installed program's user may write (~/.local/state/ferrow).
    db::setErrorLogPath(db::logFilePath(QCoreApplication::applicationDirPath()));
    app::registerForms();
    return modMain::Main(argc, argv);
}
