// The message with which the shell reports a form's tray icon events (its callback
// message), shared with the tests' window-driving helper, which can speak for the shell.
#pragma once
#include <windows.h>

namespace forms {

inline constexpr UINT kTrayCallbackMessage = WM_APP + 3;

}  // namespace forms
