// ToastWindow: the short notices of the main program and the download manager.
#pragma once
#include <windows.h>

#include <string>

#include "form.h"

extern forms::Form toast_window;
// The window's own caption, never shown (the window has no title bar).
constexpr const char* kToastCaption = "Velmora下载器通知";

void LoadToastWindow(HWND owner);
// Shows the notice for about seconds - 1 seconds; error gives the error colour. From any
// thread: off the UI thread the call is queued and returns at once.
void ShowToast(const std::string& text, bool error, int seconds = 4);
