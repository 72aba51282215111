#include "core/Application.h"
#include "core/modMain.h"
#include "platform/RuntimeDir.h"

int main(int argc, char** argv)
{
    ferrow::ensureRuntimeDir();
    modMain::PrepareDisplay();
    core::Application app(argc, argv);
    return modMain::Main(argc, argv);
}
