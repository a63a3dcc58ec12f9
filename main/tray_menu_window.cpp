#include "tray_menu_window.h"

#include <windows.h>

#include <algorithm>

#include "download_manager.h"
#include "main_window.h"
#include "message_box.h"
#include "program_globals.h"
#include "settings_window.h"
#include "window_helpers.h"

forms::Form tray_menu_window;

namespace {

using forms::ControlKind;

const forms::ControlRow kTrayMenuControls[] = {
    {"超级按钮_显示软件", ControlKind::kImageButton, "", 0, 4, 110, 32, "显示软件", forms::kHandCursor},
    {"标签2", ControlKind::kLabel, "", 0, 40, 110, 1},
    {"超级按钮_软件设置", ControlKind::kImageButton, "", 0, 39, 110, 32, "软件设置", forms::kHandCursor},
    {"标签3", ControlKind::kLabel, "", 1, 75, 110, 1},
    {"超级按钮_退出软件", ControlKind::kImageButton, "", 0, 79, 110, 32, "退出软件", forms::kHandCursor},
    {"时钟1", ControlKind::kTimer},
};

constexpr COLORREF kSeparatorColour = RGB(0xE5, 0xE5, 0xE5);
constexpr COLORREF kHighlightColour = RGB(0xE5, 0xF1, 0xFB);
constexpr const char* kItems[] = {"超级按钮_显示软件", "超级按钮_软件设置", "超级按钮_退出软件"};

void HideTrayMenu() {
    tray_menu_window.Hide();
    tray_menu_window["时钟1"].SetInterval(0);
}

void OnTrayMenuCreated() {
    tray_menu_window.SetTopmost(true);
    tray_menu_window["标签2"].SetBackground(kSeparatorColour);
    tray_menu_window["标签3"].SetBackground(kSeparatorColour);
    for (const char* item : kItems) tray_menu_window[item].SetHoverBackground(kHighlightColour);
}

// Hidden at the second tick in a row with the mouse outside the menu.
void OnTrayMenuTick() {
    if (IsMouseOverWindow(tray_menu_window.handle())) {
        tray_menu_misses = 0;
        return;
    }
    if (++tray_menu_misses > 1) HideTrayMenu();
}

void AttachHandlers() {
    tray_menu_window.on_created = OnTrayMenuCreated;
    tray_menu_window.on_deactivated = HideTrayMenu;
    tray_menu_window.on_key_down = [](int key) {
        if (key == VK_ESCAPE) HideTrayMenu();
    };
    tray_menu_window.On("时钟1", forms::Event::kTick, [](const forms::ControlEvent&) { OnTrayMenuTick(); });
    tray_menu_window.On("超级按钮_显示软件", forms::Event::kClicked, [](const forms::ControlEvent&) {
        HideTrayMenu();
        main_window.Show();
        ShowMainWindow();
    });
    tray_menu_window.On("超级按钮_软件设置", forms::Event::kClicked, [](const forms::ControlEvent&) {
        HideTrayMenu();
        OpenSettingsWindow(main_window.handle());
    });
    tray_menu_window.On("超级按钮_退出软件", forms::Event::kClicked, [](const forms::ControlEvent&) {
        HideTrayMenu();
        ConfirmExit(download_manager.running_count > 0);
    });
}

}  // namespace

void LoadTrayMenuWindow() {
    AttachHandlers();
    tray_menu_window.Create({.caption = kTrayMenuCaption, .width = 110, .height = 120, .framed = false,
                             .centered = false, .left = 50, .top = 50, .topmost = true},
                            kTrayMenuControls);
}

void ShowTrayMenu() {
    POINT mouse = {};
    GetCursorPos(&mouse);
    const int width = tray_menu_window.Width(), height = tray_menu_window.Height();
    // Beside the mouse, then moved inside the work area: with the tray at the top or at a
    // side of the screen, the menu would otherwise open partly off it.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromPoint(mouse, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    tray_menu_window.SetLeft(std::max(area.left, std::min(mouse.x - 5, area.right - width)));
    tray_menu_window.SetTop(std::max(area.top, std::min(mouse.y - height + 5, area.bottom - height)));
    tray_menu_window.Show();
    tray_menu_window.SetTopmost(true);
    tray_menu_window["超级按钮_显示软件"].SetFocus();
    // The foreground window, not only this program's active one: a click on the tray makes the
    // shell's window the foreground on Windows, and the keys (Escape) go to the foreground.
    tray_menu_window.Activate();
    tray_menu_window["时钟1"].SetInterval(1000);
    tray_menu_misses = 0;
}

void ConfirmExit(bool ask) {
    // Enter, pressed by habit, must not end the downloads: the box offers Cancel first.
    if (ask && !forms::AskOkCancel("当前还有任务正在下载，确定关闭吗", forms::kMessageCaption,
                                   forms::DefaultAnswer::kCancel))
        return;
    main_window.Destroy();
}
