#include "core/Application.h"
#include "core/modMain.h"

int main(int argc, char** argv)
{
    modMain::PrepareDisplay();
    core::Application app(argc, argv);
    return modMain::Main(argc, argv);
}
