// UpdateWindow: asks the web service for a newer version while the program starts; shows
// the release notes when there is one, and is destroyed at once otherwise.
#pragma once
#include <windows.h>

#include "form.h"

extern forms::Form update_window;
// The window's own caption, never shown (the window has no title bar).
constexpr const char* kUpdateCaption = "Velmora下载器更新";

// Loads the window owned by owner; its created handler runs the update check on this thread.
void LoadUpdateWindow(HWND owner);
// Visible with the notes when the service offers an update; otherwise the window is destroyed.
void CheckForUpdate();
