// DownloadWindow: the download page in the browser view, and the home of the download
// manager's run-time machinery (the task-list lock, the scheduler's worker pool, the
// engine poll). Loaded at start-up without owner; only hidden until the program ends.
#pragma once
#include <windows.h>

#include <deque>
#include <string>

#include "completion_thread_pool.h"
#include "form.h"
#include "wke.h"

extern forms::Form download_window;
extern CompletionThreadPool worker_pool;
extern HHOOK tab_key_hook;
// The page holds each entry's address: a deque never moves what it already holds.
extern std::deque<wkeNativeFunctionEntry> native_functions;

void LoadDownloadWindow();
// Shows the window (restored when minimised), repainted and in front with the focus.
void ShowDownloadWindow();

void BindNativeFunction(wkeJSState state, const std::string& name, wkeJSNativeFunction routine);
wkeJSValue RegisterNativeFunction(wkeJSState state, wkeJSNativeFunction routine, uintptr_t value = 0);
std::string JsArgumentText(wkeJSState state, wkeJSValue value);
bool InstallTabKeyHook();

// The page's native functions.
wkeJSValue WKE_CALL OnWindowDo(wkeJSState state);
wkeJSValue WKE_CALL OnMoveMsg(wkeJSState state);
wkeJSValue WKE_CALL OnFileMenu(wkeJSState state);
