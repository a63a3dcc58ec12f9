// A child window whose children scroll up and down when they do not fit it: by the mouse
// wheel and by its vertical scroll bar, which shows only while they do not fit. Its owner
// places the children at their place in the content less `ScrollOffset`; the commands of
// the children go on to the owner as if they were its own.
#pragma once
#include <windows.h>

#include <string>

namespace wke {

HWND CreateScrollPane(HWND parent, int id, const std::string& name);
// The height of all that the pane holds; the offset stays within it.
void SetContentHeight(HWND pane, int height);
int ScrollOffset(HWND pane);
// Scrolls as little as brings the band from `top` to `bottom` of the content into view.
void ScrollIntoView(HWND pane, int top, int bottom);

}  // namespace wke
