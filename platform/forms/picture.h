// A picture decoded from PNG or JPEG bytes through GDI+, drawn stretched into a rectangle.
// Empty when the bytes are empty or not a picture; drawing an empty picture draws nothing.
#pragma once
#include <windows.h>

#include <memory>

#include "bytes.h"

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

namespace forms {

class Picture {
public:
    Picture();
    ~Picture();
    Picture(Picture&&) noexcept;
    Picture& operator=(Picture&&) noexcept;

    // GDI+ is started for the process when it is not yet.
    static Picture FromBytes(const Bytes& bytes);

    bool empty() const { return !bitmap_; }
    int width() const;
    int height() const;
    // The picture stretched over the rectangle (x, y, width, height) of the graphics.
    void Draw(Gdiplus::Graphics& graphics, int x, int y, int width, int height) const;
    // The same into a device context.
    void Draw(HDC dc, int x, int y, int width, int height) const;

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

}  // namespace forms
