/*
 * Checks PNG bytes for the signature and decodes a private copy of them with GDI+ from a stream
 * over an HGLOBAL block. It then sizes the window to the picture, draws the picture into a
 * LayeredCanvas and pushes that canvas onto the window, centred on the screen. Each
 * LayeredPngWindow holds its own GDI+ start-up token, released in the destructor.
 */
#include "layered_png_window.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstring>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

bool HasPngSignature(const Bytes& bytes) {
    static const unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Input shorter than 8 bytes fails before any byte is compared.
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

// A GDI+ image read from a copy of the bytes; the stream under it lives as long as the image.
class PictureFromBytes {
public:
    explicit PictureFromBytes(const Bytes& bytes) {
        // A moveable block has to be locked to get its address. Passing TRUE to
        // CreateStreamOnHGlobal makes the stream free the block on Release, so GlobalFree is only
        // called here when the stream was not created.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!block) return;
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        if (CreateStreamOnHGlobal(block, TRUE, &stream_) != S_OK) {
            GlobalFree(block);
            return;
        }
        // Resetting image_ on failure makes image() the only test callers need.
        if (GdipLoadImageFromStream(stream_, &image_) != Ok) image_ = nullptr;
    }
    ~PictureFromBytes() {
        // The image reads from the stream, so it is disposed of before the stream is released.
        if (image_) GdipDisposeImage(image_);
        if (stream_) stream_->Release();
    }
    PictureFromBytes(const PictureFromBytes&) = delete;
    PictureFromBytes& operator=(const PictureFromBytes&) = delete;

    GpImage* image() const { return image_; }

private:
    IStream* stream_ = nullptr;
    GpImage* image_ = nullptr;
};

}  // namespace

LayeredPngWindow::LayeredPngWindow() {
    GdiplusStartupInput input;
    // A failed start-up leaves the token at 0, so the destructor skips the shutdown.
    if (GdiplusStartup(&token_, &input, nullptr) != Ok) token_ = 0;
}

LayeredPngWindow::~LayeredPngWindow() {
    if (token_) GdiplusShutdown(token_);
}

bool LayeredPngWindow::Show(HWND window, const Bytes& png, BYTE alpha, DrawnPixels* drawn) {
    if (!HasPngSignature(png)) return false;
    // A picture that does not decode is no picture either: the window stays as it was.
    PictureFromBytes picture(png);
    if (!picture.image()) return false;
    UINT natural_width = 0, natural_height = 0;
    GdipGetImageWidth(picture.image(), &natural_width);
    GdipGetImageHeight(picture.image(), &natural_height);

    // The window may not take the size asked for. The size it actually has is read back, and the
    // picture is stretched to that size.
    MoveWindow(window, 0, 0, static_cast<int>(natural_width), static_cast<int>(natural_height), FALSE);
    RECT place;
    GetWindowRect(window, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;

    LayeredCanvas canvas(window, width, height);
    GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(canvas.dc(), &graphics) == Ok) {
        GdipDrawImageRectI(graphics, picture.image(), 0, 0, width, height);
        GdipDeleteGraphics(graphics);
    }
    // UpdateLayeredWindow needs WS_EX_LAYERED, so the style is added before the push.
    SetWindowLongPtrA(window, GWL_EXSTYLE, GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    // For example, a 300x200 picture on a 1920x1080 screen is placed at (810, 440).
    POINT centre = {static_cast<int>(GetSystemMetrics(SM_CXSCREEN) / 2.0 - width / 2.0),
                    static_cast<int>(GetSystemMetrics(SM_CYSCREEN) / 2.0 - height / 2.0)};
    const bool shown = canvas.PushTo(&centre, alpha == 0 ? 255 : alpha);
    // The pixels are copied even when the push failed.
    if (drawn) *drawn = canvas.Pixels();
    return shown;
}
