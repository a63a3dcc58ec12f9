#include "program.h"

#include "application.h"
#include "gdiplus_module.h"
#include "main_window.h"

void InitGlobals() {}

void FreeGlobals() {}

int RunProgram() {
    forms::StartApplication();
    InitGlobals();
    forms::SetExitRoutine(FreeGlobals);
    StartGdiplusModule();
    LoadMainWindow();
    return forms::RunMessageLoop();
}
