// SettingsWindow: the floating ball, the magnet association, the running limit and the
// retries, each saved as soon as it changes.
#pragma once
#include <windows.h>

#include "form.h"

extern forms::Form settings_window;
constexpr const char* kSettingsCaption = "Velmora下载器设置";

// Opens the window owned by owner, or brings the open one forward.
void OpenSettingsWindow(HWND owner);
void ShowSystemSettingsPage();
void ShowDownSettingsPage();
// The notice "设置已保存".
void ShowSettingsSavedToast();
// The association switch, after its click changed its state.
void OnMagnetSchemeClicked();
