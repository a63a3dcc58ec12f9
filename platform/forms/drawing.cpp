/*
 * Implements the shared GDI helpers: a default font made once, solid fills, colour conversion,
 * measuring text on the screen, finding a smaller font that fits a width, reading window text, and
 * an off-screen bitmap that is copied to its target when it goes out of scope.
 */
#include "drawing.h"

#include <algorithm>

namespace forms {

HFONT DefaultFont() {
    // Built on the first call only and never deleted, so every caller shares one handle; falls
    // back to the stock GUI font when the metrics can't be read.
    static HFONT font = [] {
        NONCLIENTMETRICSA metrics = {};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return CreateFontIndirectA(&metrics.lfMessageFont);
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
    const COLORREF previous = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, previous);
}

uint32_t ArgbFromColorref(COLORREF colour, unsigned alpha) {
    // COLORREF keeps red in its low byte; for example RGB(255,128,0) with alpha 255 gives
    // 0xFFFF8000.
    return (alpha & 0xFFu) << 24 | static_cast<uint32_t>(GetRValue(colour)) << 16 |
           static_cast<uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
}

SIZE MeasureText(HFONT font, const std::string& text) {
    SIZE size = {0, 0};
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return size;
}

HFONT FittedFont(HFONT font, const std::string& text, int width) {
    constexpr int kSmallestCell = 8;
    const SIZE size = MeasureText(font, text);
    if (size.cx <= width || size.cx <= 0) return nullptr;
    LOGFONTA shape = {};
    if (!GetObjectA(font, sizeof shape, &shape)) return nullptr;
    shape.lfWidth = 0;
    // The text's width follows the cell's height: start where it would just fit, and step
    // down while rounding leaves it wider.
    for (int cell = std::max<int>(kSmallestCell, size.cy * width / size.cx);; --cell) {
        // Example: a 16-pixel cell that measures 200 wide against a width of 150 starts at
        // 16*150/200 = 12, then tries 11, 10 and so on down to 8.
        shape.lfHeight = cell;
        HFONT smaller = CreateFontIndirectA(&shape);
        // Returns the first font that fits, the 8-pixel floor even when it is still too wide, or
        // null when creation fails; the caller owns any font returned.
        if (!smaller || cell == kSmallestCell || MeasureText(smaller, text).cx <= width) return smaller;
        DeleteObject(smaller);
    }
}

std::string WindowText(HWND window) {
    if (!window) return "";
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

BufferedPaint::BufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, std::max(1L, area.right), std::max(1L, area.bottom));
    previous_ = SelectObject(dc_, bitmap_);
}

BufferedPaint::~BufferedPaint() {
    BitBlt(target_, 0, 0, area_.right, area_.bottom, dc_, 0, 0, SRCCOPY);
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

}  // namespace forms
