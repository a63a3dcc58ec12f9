// Entry of the uninstaller.
#include <windows.h>

#include "application.h"
#include "system_library.h"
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
    // Before anything loads a library: the uninstaller runs as administrator from the
    // install folder, which may be one that users can write into.
    LoadLibrariesFromSystemOnly();
    RunUninstaller();
    return forms::RunMessageLoop();
}
