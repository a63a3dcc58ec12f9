/*
 * Subclasses an existing form window so that erasing its background paints the stored picture with
 * GDI+, and answers edit-colour requests by handing them to the kit element that owns the edit.
 * Attach stores the picture and installs the subclass. The subclass forgets the window on
 * WM_NCDESTROY, so the destructor removes the subclass only from a window that still exists.
 */
#include "skin_host.h"

#include <commctrl.h>
#include <gdiplus.h>

#include "gdiplus_module.h"
#include "skin_element.h"

namespace skin {

void StartSkinKit() { StartGdiplus(); }

Host::~Host() {
    if (window_) RemoveWindowSubclass(window_, SubclassProc, 0);
}

bool Host::Attach(HWND window, const Bytes& background) {
    // A null window or a second attach is refused, so one host serves only one window.
    if (!window || window_) return false;
    StartGdiplus();
    background_ = forms::Picture::FromBytes(background);
    window_ = window;
    SetWindowSubclass(window, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

void Host::DrawBackground(Gdiplus::Graphics& graphics, int x, int y) const {
    RECT client = {0, 0, 0, 0};
    if (window_) GetClientRect(window_, &client);
    // Drawing the whole picture shifted by (-x, -y) puts the host's point (x, y) at the origin:
    // for an element at (250, 230) the picture starts at (-250, -230).
    background_.Draw(graphics, -x, -y, client.right, client.bottom);
}

LRESULT CALLBACK Host::SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR data) {
    auto* host = reinterpret_cast<Host*>(data);
    switch (message) {
        case WM_ERASEBKGND: {
            Gdiplus::Graphics graphics(reinterpret_cast<HDC>(wparam));
            host->DrawBackground(graphics, 0, 0);
            // Nonzero tells Windows the background is already erased.
            return 1;
        }
        case WM_CTLCOLOREDIT:
            // Only edits that are kit elements get the kit's colours; any other edit falls through
            // to the default handling.
            if (Element* edit = Element::FromWindow(reinterpret_cast<HWND>(lparam)))
                return reinterpret_cast<LRESULT>(edit->EditColours(reinterpret_cast<HDC>(wparam)));
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, SubclassProc, 0);
            // Clearing the handle keeps the destructor from touching a destroyed window.
            host->window_ = nullptr;
            break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace skin
