/*
 * Starts the framework, builds the globals with FreeGlobals as their exit routine, loads the main
 * window and runs its message loop.
 */
#include "program.h"

#include "application.h"
#include "gdiplus_module.h"
#include "main_window.h"
#include "program_globals.h"
#include "skin_host.h"
#include "start_up.h"

int RunProgram() {
    forms::StartApplication();
    InitGlobals();
    forms::SetExitRoutine(FreeGlobals);
    ReadScreenDpi();
    StartGdiplusModule();
    skin::StartSkinKit();
    LoadMainWindow();
    forms::RunMessageLoop();
    return 0;
}
