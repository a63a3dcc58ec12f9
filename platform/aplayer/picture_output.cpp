/*
 * Paints the video window off screen. A 32-bit top-down DIB section the size of the area stays
 * selected in a memory DC. It is filled either with the latest frame, scaled into its aspect box
 * on black, or with the centred logo. The notice, subtitle and tip are then drawn over it with
 * GDI, and the whole canvas is copied to the target in one BitBlt. Fit must succeed before any
 * drawing, since the other methods write through dc_ and pixels_.
 */
#include "picture_output.h"

#include <algorithm>


PictureOutput::~PictureOutput() { FreeCanvas(); }

void PictureOutput::FreeCanvas() {
    if (dc_) {
        // The DC's first bitmap goes back in before the DC is deleted, so the DIB section is no
        // longer selected when it is deleted below.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        dc_ = nullptr;
    }
    if (canvas_) DeleteObject(canvas_);
    canvas_ = nullptr;
}

bool PictureOutput::Fit(HDC target, int width, int height) {
    // The canvas is reused while the size holds; a new size rebuilds it, so pixels_ from an
    // earlier size must not be kept.
    if (dc_ && width == width_ && height == height_) return true;
    FreeCanvas();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    canvas_ = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!canvas_) return false;
    dc_ = CreateCompatibleDC(target);
    previous_ = SelectObject(dc_, canvas_);
    // The pixel pointer addresses the DIB section's own memory and is valid until FreeCanvas
    // deletes it.
    pixels_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void PictureOutput::DrawLogo(HBITMAP logo, int width, int height) {
    std::fill(pixels_, pixels_ + static_cast<size_t>(width) * height, 0u);
    GdiFlush();
    BITMAP picture;
    // With no logo, or one whose size can't be read, the canvas stays black. A logo larger than
    // the canvas gets negative offsets and is clipped.
    if (!logo || !GetObjectA(logo, sizeof picture, &picture)) return;
    HDC source = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(source, logo);
    BitBlt(dc_, (width - picture.bmWidth) / 2, (height - picture.bmHeight) / 2, picture.bmWidth, picture.bmHeight,
           source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

namespace {

HFONT MakeFont(const std::wstring& face, int size) {
    // A negative height asks for the character height itself; sizes below 6 become 6.
    return CreateFontW(-std::max(6, size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
}

// Text with a dark edge, so it reads over any picture.
void OutlinedText(HDC dc, const std::wstring& text, RECT place, UINT format, COLORREF colour) {
    SetTextColor(dc, RGB(0, 0, 0));
    // The text is drawn four times in black, moved one pixel left, right, up and down, and then
    // once in its colour on top, which leaves the dark edge.
    for (const POINT step : {POINT{-1, 0}, POINT{1, 0}, POINT{0, -1}, POINT{0, 1}}) {
        RECT moved = place;
        OffsetRect(&moved, step.x, step.y);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &moved, format);
    }
    SetTextColor(dc, colour);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
}

}  // namespace

void PictureOutput::DrawOverlay(const Overlay& overlay, int width, int height) {
    SetBkMode(dc_, TRANSPARENT);
    if (!overlay.notice.empty()) {
        HFONT font = MakeFont(L"Microsoft YaHei", 22);
        HGDIOBJ old = SelectObject(dc_, font);
        // Below the middle, where the logo the engine shows meanwhile leaves room.
        RECT place = {0, height * 2 / 3 - 20, width, height * 2 / 3 + 20};
        OutlinedText(dc_, overlay.notice, place, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                     RGB(255, 255, 255));
        SelectObject(dc_, old);
        DeleteObject(font);
    }
    if (!overlay.subtitle.empty()) {
        HFONT font = MakeFont(overlay.subtitle_face, overlay.subtitle_size * 3 / 2);
        HGDIOBJ old = SelectObject(dc_, font);
        RECT measured = {0, 0, width, height};
        // DT_CALCRECT only measures: it sets the rectangle to the wrapped text's extent and draws
        // nothing.
        DrawTextW(dc_, overlay.subtitle.c_str(), static_cast<int>(overlay.subtitle.size()), &measured,
                  DT_CALCRECT | DT_CENTER | DT_NOPREFIX);
        const int text_height = measured.bottom - measured.top;
        // The percents are clamped to 0..100. At 92 on a 600-high window the text's bottom is at
        // 552, and text 40 high starts at 512.
        const int bottom = height * std::clamp(overlay.subtitle_y_percent, 0, 100) / 100;
        const int centre = width * std::clamp(overlay.subtitle_x_percent, 0, 100) / 100;
        // The rectangle reaches a full width on either side of the centre, so centred text near an
        // edge is not cut by it; the top is held at 0 for text taller than the space above.
        RECT place = {centre - width, std::max(0, bottom - text_height), centre + width, bottom};
        OutlinedText(dc_, overlay.subtitle, place, DT_CENTER | DT_NOPREFIX, overlay.subtitle_colour);
        SelectObject(dc_, old);
        DeleteObject(font);
    }
    if (!overlay.tip.empty()) {
        HFONT font = MakeFont(L"Microsoft YaHei", overlay.tip_size);
        HGDIOBJ old = SelectObject(dc_, font);
        // The tip runs on one line from tip_at toward the canvas's bottom-right corner, left
        // aligned.
        RECT place = {overlay.tip_at.x, overlay.tip_at.y, width, height};
        OutlinedText(dc_, overlay.tip, place, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE, overlay.tip_colour);
        SelectObject(dc_, old);
        DeleteObject(font);
    }
}

void PictureOutput::Paint(HDC target, const RECT& area, HBITMAP logo, int aspect_x, int aspect_y, int rotation,
                          const Overlay& overlay) {
    // A collapsed area still gets a 1x1 canvas.
    const int width = std::max<LONG>(1, area.right - area.left), height = std::max<LONG>(1, area.bottom - area.top);
    if (!Fit(target, width, height)) return;
    if (frame_) {
        GdiFlush();  // the canvas is written directly: GDI's own drawing comes first
        // The canvas goes black first because the scaler writes only inside the box, and one
        // column less at odd widths.
        std::fill(pixels_, pixels_ + static_cast<size_t>(width) * height, 0u);
        Canvas canvas{pixels_, width, height};
        const Box box = PictureBox(width, height, aspect_x, aspect_y, rotation, frame_->width, frame_->height);
        // The result is ignored: when the scaler fails the box stays black.
        scaler_.Draw(*frame_, box, rotation, &canvas);
        GdiFlush();
    } else {
        DrawLogo(logo, width, height);
    }
    DrawOverlay(overlay, width, height);
    // The finished canvas reaches the window in a single copy, so the window is never shown half
    // drawn.
    BitBlt(target, area.left, area.top, width, height, dc_, 0, 0, SRCCOPY);
}
