#include "app/Register.h"
#include "core/Application.h"
#include "core/modMain.h"
#include "db/ConfigFile.h"
#include "db/Database.h"
#include "controls/PrintJob.h"
#include "controls/RuntimeDir.h"
#include "version/Version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Asked before anything else, so it answers without a display or a config.txt.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", ferrow::versionLine(QStringLiteral("ferrow")).toLocal8Bit().constData());
        return 0;
    }
    ferrow::ensureRuntimeDir();
    // Pages a killed or crashed run left there stay readable by the user until the folder
    // goes: a copy starting up takes them away (those a running copy holds stay).
    ferrow::removeLeftSpools();
    modMain::PrepareDisplay();
    core::Application app(argc, argv);
    // Failed statements are logged for the administrator beside the executable, or where an
    // installed program's user may write (~/.local/state/ferrow).
    db::setErrorLogPath(db::logFilePath(QCoreApplication::applicationDirPath()));
    app::registerForms();
    return modMain::Main(argc, argv);
}
