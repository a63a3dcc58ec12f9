// The skinned-UI kit's window host: it paints a form's whole client area with a background
// picture (stretched to it, opaque), and the kit's elements (skin_element.h) draw themselves
// over the part of that picture they cover. Everything is drawn with GDI+.
//
//   skin::StartSkinKit();                        // once, at program start
//   skin::Host window_host;
//   window_host.Attach(installer_window.handle(), background_png);
#pragma once
#include <windows.h>

#include "bytes.h"
#include "picture.h"

namespace Gdiplus {
class Graphics;
}

namespace skin {

// The kit's start-up: GDI+ and the element window class.
void StartSkinKit();

class Host {
public:
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();

    bool Attach(HWND window, const Bytes& background);
    HWND window() const { return window_; }
    // Draws the background under the host's client rectangle (x, y, ...) at (0, 0) of graphics.
    void DrawBackground(Gdiplus::Graphics& graphics, int x, int y) const;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                         DWORD_PTR data);
    HWND window_ = nullptr;
    forms::Picture background_;
};

}  // namespace skin
