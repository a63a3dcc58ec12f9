// Paints PNG bytes held in memory onto a window as its per-pixel-alpha content. The object
// holds a GDI+ start-up of its own for its lifetime; the picture stays on the window after it.
#pragma once
#include <windows.h>

#include "bytes.h"
#include "layered_canvas.h"

class LayeredPngWindow {
public:
    LayeredPngWindow();
    ~LayeredPngWindow();
    LayeredPngWindow(const LayeredPngWindow&) = delete;
    LayeredPngWindow& operator=(const LayeredPngWindow&) = delete;

    // Makes window a layered window showing the picture at its natural size, centred on the
    // primary screen, its own alpha times alpha (0 counts as 255). Bytes that are not a PNG
    // picture return false and leave the window untouched; else the result of pushing it.
    // drawn receives the pixels pushed.
    bool Show(HWND window, const Bytes& png, BYTE alpha = 255, DrawnPixels* drawn = nullptr);

private:
    ULONG_PTR token_ = 0;
};
