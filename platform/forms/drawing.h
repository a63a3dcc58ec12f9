// Small drawing helpers shared by the controls and the popup menus.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace forms {

// The designed font of every control and menu: the system's message font. Owned by the
// library for the whole run; controls that change their face create a font of their own.
HFONT DefaultFont();
void FillColour(HDC dc, const RECT& rect, COLORREF colour);
// GDI+ colour value (alpha in the top byte) from a COLORREF.
uint32_t ArgbFromColorref(COLORREF colour, unsigned alpha = 255);
// Width and height of a single-line text in the font.
SIZE MeasureText(HFONT font, const std::string& text);

}  // namespace forms
