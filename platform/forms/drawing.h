// Small drawing helpers shared by the controls, the popup menus and the kit's elements.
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
// A smaller copy of the font in which the single-line text is at most width pixels wide (or
// the smallest legible one); null when the font itself fits.
HFONT FittedFont(HFONT font, const std::string& text, int width);
// A window's text as GBK.
std::string WindowText(HWND window);

// Painting through a bitmap of the area's size, copied to the target when done: nothing flickers.
class BufferedPaint {
public:
    BufferedPaint(HDC target, const RECT& area);
    ~BufferedPaint();
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC target_;
    RECT area_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

}  // namespace forms
