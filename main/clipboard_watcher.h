// The clipboard watcher: a window of the program joins the system's clipboard viewer
// chain, and a callback hears of every change.
#pragma once
#include <windows.h>

using ClipboardCallback = void (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Subclasses the window and joins the chain; the system then reports the present
// clipboard at once.
void InstallClipboardWatcher(HWND window, ClipboardCallback callback);
LRESULT CALLBACK ClipboardWatcherProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Leaves the chain and gives the window its own procedure back.
void LeaveClipboardChain(HWND window);
