// A soft drop shadow for a borderless top-level window: a layered, click-through window
// owned by it and larger by the shadow's size on every side, which follows the window's
// moves, size changes and visibility and is painted as rings of rising opacity in one
// colour. GDI+ must have been started (StartGdiplus).
#pragma once
#include <windows.h>

#include "layered_canvas.h"

// Adds the shadow or updates its colour (a COLORREF) and size (the band's width in pixels);
// a size of 0 or less removes it. True when added or updated; false when window is not a
// window or the shadow window cannot be made, and after a removal.
bool SetWindowShadow(HWND window, COLORREF colour, int size = 5);

// Repaints the shadow of window at width x height, or at the shadow window's own size when
// either is 0; nothing when the size is still empty. drawn receives the pixels pushed.
void PaintShadowWindow(HWND window, int width, int height, DrawnPixels* drawn = nullptr);
