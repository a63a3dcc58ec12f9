/*
 * Decodes picture bytes into a GDI+ bitmap that the Picture owns, in 32-bit premultiplied ARGB,
 * and draws it stretched into a rectangle of a Graphics or a device context. FromBytes is the only
 * way to fill a Picture. Any failure leaves it empty, and the other members then report zero size
 * and draw nothing.
 */
#include "picture.h"

#include <shlwapi.h>
#include <gdiplus.h>

#include "gdiplus_module.h"

namespace forms {

Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(Picture&&) noexcept = default;
Picture& Picture::operator=(Picture&&) noexcept = default;

Picture Picture::FromBytes(const Bytes& bytes) {
    Picture picture;
    if (bytes.empty()) return picture;
    StartGdiplus();
    // The stream wraps the caller's bytes. It is released only after the decoded bitmap that reads
    // from it has been destroyed.
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!stream) return picture;
    // The bitmap keeps reading its stream, so it gets a copy of its own pixels at once.
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
        const int w = static_cast<int>(decoded->GetWidth()), h = static_cast<int>(decoded->GetHeight());
        // A failed decode never reaches this line, so bitmap_ stays null and the returned picture
        // is empty.
        picture.bitmap_ = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
        Gdiplus::Graphics copy(picture.bitmap_.get());
        copy.DrawImage(decoded.get(), 0, 0, w, h);
    }
    // The decoded bitmap must go before its stream is released, because the bitmap still holds and
    // reads that stream.
    decoded.reset();
    stream->Release();
    return picture;
}

int Picture::width() const { return bitmap_ ? static_cast<int>(bitmap_->GetWidth()) : 0; }
int Picture::height() const { return bitmap_ ? static_cast<int>(bitmap_->GetHeight()) : 0; }

void Picture::Draw(Gdiplus::Graphics& graphics, int x, int y, int width, int height) const {
    if (bitmap_) graphics.DrawImage(bitmap_.get(), x, y, width, height);
}

void Picture::Draw(HDC dc, int x, int y, int width, int height) const {
    // The check comes first so that no Graphics is created on the device context for an empty
    // picture.
    if (!bitmap_) return;
    Gdiplus::Graphics graphics(dc);
    Draw(graphics, x, y, width, height);
}

}  // namespace forms
