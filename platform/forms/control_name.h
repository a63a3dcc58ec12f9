// The name of a control as a window property, so that any process (the tests' window-driving
// helper among them) can find a control by the name its window file gives it. The property
// holds a global atom of the name.
#pragma once
#include <windows.h>

#include <string>

namespace forms {

inline constexpr char kControlNameProperty[] = "VelmoraControlName";
inline constexpr wchar_t kControlNamePropertyW[] = L"VelmoraControlName";

void SetControlName(HWND window, const std::string& name);
// Removes the property and releases its atom; run before the window goes.
void ClearControlName(HWND window);

}  // namespace forms
