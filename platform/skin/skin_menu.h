// The kit's popup menus are the window library's (GDI+ drawn, with check marks, separators,
// submenus and a highlight colour); the kit adds its colour conversion.
//
//   skin::PopupMenu topmost_menu;
//   topmost_menu.SetHighlightColour(skin::ArgbColour(0xE17100));   // RGB #0071E1
#pragma once
#include <windows.h>

#include <cstdint>

#include "drawing.h"
#include "popup_menu.h"

namespace skin {

using PopupMenu = forms::PopupMenu;

// The kit's colour conversion: a COLORREF to its opaque ARGB form.
inline uint32_t ArgbColour(COLORREF colour) { return forms::ArgbFromColorref(colour); }

}  // namespace skin
