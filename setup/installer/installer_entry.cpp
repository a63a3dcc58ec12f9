// Entry of the installer.
#include <windows.h>

#include "application.h"
#include "gdiplus_module.h"
#include "installer_state.h"
#include "installer_window.h"
#include "skin_host.h"
#include "system_library.h"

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
    // Before anything loads a library: the installer runs as administrator from the
    // download folder, where anyone may have put a library of a system name.
    LoadLibrariesFromSystemOnly();
    RunInstaller();
    return forms::RunMessageLoop();
}
