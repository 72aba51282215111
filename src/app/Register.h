#pragma once
// Every window of the program, registered by class name with the form registry (core/Forms.h),
// so the main window's menus and the windows that open one another load them by name. The
// program does it once before start-up; a test that opens windows by name does it too.
namespace app {

void registerForms();

} // namespace app
