// Entry of the uninstaller.
#include <windows.h>

#include "application.h"
#include "uninstaller_window.h"

namespace {

void ReleaseUninstallerGlobals() { product_key.clear(); }

void RunUninstaller() {
    forms::StartApplication();
    forms::SetExitRoutine(ReleaseUninstallerGlobals);
    LoadUninstallerWindow();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RunUninstaller();
    return forms::RunMessageLoop();
}
