// Entry of the installer.
#include <windows.h>

#include "application.h"
#include "gdiplus_module.h"
#include "installer_state.h"
#include "installer_window.h"
#include "skin_host.h"

namespace {

void RunInstaller() {
    forms::StartApplication();
    InitInstallerGlobals();
    forms::SetExitRoutine(FreeInstallerGlobals);
    skin::StartSkinKit();
    StartGdiplus();
    LoadInstallerWindow();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RunInstaller();
    return forms::RunMessageLoop();
}
