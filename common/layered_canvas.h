// A 32-bit DIB section on a memory DC, drawn with GDI+ and pushed onto a layered window
// as its per-pixel-alpha content.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

// A copy of what was drawn: premultiplied 0xAARRGGBB, rows from the top.
struct DrawnPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

class LayeredCanvas {
public:
    // Compatible with the window's DC; fully transparent until drawn on.
    LayeredCanvas(HWND window, int width, int height);
    ~LayeredCanvas();
    LayeredCanvas(const LayeredCanvas&) = delete;
    LayeredCanvas& operator=(const LayeredCanvas&) = delete;

    HDC dc() const { return memory_dc_; }
    // UpdateLayeredWindow with the picture's own alpha times the constant alpha; a null
    // position keeps the window where it is.
    bool PushTo(const POINT* position, BYTE constant_alpha) const;
    DrawnPixels Pixels() const;

private:
    HWND window_;
    int width_;
    int height_;
    HDC window_dc_;
    HDC memory_dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};
