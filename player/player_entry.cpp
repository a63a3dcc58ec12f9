// Entry of the video player.
#include <windows.h>

#include "application.h"
#include "form.h"
#include "gdiplus_module.h"

namespace {

forms::Form player_window;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    forms::StartApplication();
    StartGdiplusModule();
    player_window.Create({.caption = "Velmora下载器播放组件", .width = 900, .height = 563, .framed = false});
    player_window.Show();
    return forms::RunMessageLoop();
}
