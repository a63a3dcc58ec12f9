// TrayMenuWindow: the small always-on-top window the tray icon's right button opens as
// its menu, and the program's exit.
#pragma once
#include "form.h"

extern forms::Form tray_menu_window;
// The window's own caption, never shown (the window has no title bar).
constexpr const char* kTrayMenuCaption = "Velmora下载器菜单";

void LoadTrayMenuWindow();
// Places the menu above the mouse, inside the screen's work area, and shows it.
void ShowTrayMenu();
// Ends the program, after the question when ask is true.
void ConfirmExit(bool ask);
