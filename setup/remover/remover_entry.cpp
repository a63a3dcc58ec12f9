// Entry of the uninstaller.
#include <windows.h>

#include "application.h"
#include "form.h"

namespace {

forms::Form uninstaller_window;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    forms::StartApplication();
    uninstaller_window.Create({.caption = "Velmora下载器卸载程序", .width = 424, .height = 285, .framed = true,
                               .centered = false, .left = 50, .top = 50});
    uninstaller_window.Show();
    return forms::RunMessageLoop();
}
