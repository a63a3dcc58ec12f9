/*
 * Owns a window DC, a memory DC and a 32-bit DIB section selected into that memory DC. Drawing
 * through dc() lands in the DIB bits. PushTo hands the memory DC to UpdateLayeredWindow, and
 * Pixels copies the bits out. If CreateDIBSection fails, bitmap_ stays null, PushTo returns false
 * and Pixels returns an empty copy.
 */
#include "layered_canvas.h"

LayeredCanvas::LayeredCanvas(HWND window, int width, int height)
    : window_(window), width_(width), height_(height), window_dc_(GetDC(window)),
      memory_dc_(CreateCompatibleDC(window_dc_)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up, and Pixels reverses the rows for that.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * height * 4;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_) {
        bits_ = static_cast<uint32_t*>(bits);
        // The previous object is kept so the destructor can select it back before deleting the
        // bitmap, because GDI does not delete a bitmap that is still selected into a DC.
        previous_ = SelectObject(memory_dc_, bitmap_);
    }
}

LayeredCanvas::~LayeredCanvas() {
    if (bitmap_) {
        SelectObject(memory_dc_, previous_);
        DeleteObject(bitmap_);
    }
    DeleteDC(memory_dc_);
    ReleaseDC(window_, window_dc_);
}

bool LayeredCanvas::PushTo(const POINT* position, BYTE constant_alpha) const {
    if (!bitmap_) return false;
    SIZE size = {width_, height_};
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, constant_alpha, AC_SRC_ALPHA};
    return UpdateLayeredWindow(window_, window_dc_, const_cast<POINT*>(position), &size, memory_dc_, &source, 0,
                               &blend, ULW_ALPHA) != 0;
}

DrawnPixels LayeredCanvas::Pixels() const {
    DrawnPixels drawn;
    if (!bitmap_) return drawn;
    // GdiFlush makes pending GDI drawing reach the bits before they are read.
    GdiFlush();
    drawn.width = width_;
    drawn.height = height_;
    drawn.argb.reserve(static_cast<size_t>(width_) * height_);
    // The DIB is bottom-up.
    for (int y = height_ - 1; y >= 0; --y) {
        const uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
        drawn.argb.insert(drawn.argb.end(), row, row + width_);
    }
    return drawn;
}
