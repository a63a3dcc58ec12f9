// Entry of the installer.
#include <windows.h>

#include "application.h"
#include "form.h"
#include "gdiplus_module.h"

namespace {

forms::Form installer_window;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    forms::StartApplication();
    StartGdiplusModule();
    installer_window.Create({.caption = "Velmora下载器安装程序", .width = 700, .height = 470, .framed = false,
                             .centered = false, .left = 50, .top = 50});
    installer_window.Show();
    return forms::RunMessageLoop();
}
