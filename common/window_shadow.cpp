/*
 * Gives a window a shadow: an owned layered popup, larger by one band on every side, with rings
 * drawn into it by GDI+. The state lives in window properties: the owner holds the shadow's handle
 * and the replaced window procedure, and the shadow holds its colour and size. SetWindowShadow
 * stores colour and size, places and paints the shadow, then subclasses the owner once, so that
 * WM_MOVE, WM_SIZE and WM_SHOWWINDOW keep the shadow following through UpdateShadowPosition and
 * PaintShadowWindow. A size of zero or less undoes all of this through RemoveWindowShadow.
 */
#include "window_shadow.h"

#include <gdiplus.h>

#include <algorithm>
#include <cstdint>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// These names link the functions that set and read the properties, so a changed name must be
// changed for every user.
const char kShadowProperty[] = "Halo.WndShadow";
const char kProcProperty[] = "Halo.WndShadow.Proc";
const char kColorProperty[] = "Halo.WndShadow.Color";
const char kSizeProperty[] = "Halo.WndShadow.Size";
const char kShadowClass[] = "Halo.Shadow";

// __ImageBase marks the start of the module this code is linked into, so the class is registered
// under that module whether it is an executable or a DLL.
HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

LRESULT CALLBACK ShadowWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

bool RegisterShadowWindowClass() {
    WNDCLASSEXA info = {};
    info.cbSize = sizeof(info);
    // A class already registered is reused, so every later shadow shares one registration.
    if (GetClassInfoExA(ModuleInstance(), kShadowClass, &info)) return true;
    info = {};
    info.cbSize = sizeof(info);
    info.hInstance = ModuleInstance();
    info.lpszClassName = kShadowClass;
    info.lpfnWndProc = ShadowWindowProc;
    return RegisterClassExA(&info) != 0;
}

HWND ShadowOf(HWND window) {
    HWND shadow = static_cast<HWND>(GetPropA(window, kShadowProperty));
    // The IsWindow check treats a handle left in the property after the shadow was destroyed as no
    // shadow.
    return IsWindow(shadow) ? shadow : nullptr;
}

// Size and colour are stored as the property values themselves, not as pointers, so there is no
// memory to free.
int ShadowSize(HWND shadow) { return static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(shadow, kSizeProperty))); }

COLORREF ShadowColour(HWND shadow) {
    return static_cast<COLORREF>(reinterpret_cast<uintptr_t>(GetPropA(shadow, kColorProperty)));
}

HWND GetOrCreateShadowWindow(HWND window) {
    if (HWND shadow = ShadowOf(window)) return shadow;
    HWND shadow = nullptr;
    if (RegisterShadowWindowClass()) {
        // Owned, it stays above the window and goes with it; mouse input passes through.
        shadow = CreateWindowExA(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, kShadowClass, "",
                                 WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, 0, 0, window, nullptr, ModuleInstance(),
                                 nullptr);
    }
    if (shadow) {
        SetPropA(window, kShadowProperty, shadow);
    } else {
        // On failure the property is removed, so no stale handle stays behind.
        RemovePropA(window, kShadowProperty);
    }
    return shadow;
}

ARGB ColorRefToArgb(COLORREF colour, int alpha) {
    // COLORREF keeps red in the low byte, while ARGB needs red in bits 16 to 23, so the channels
    // are moved; alpha goes in the top byte.
    return (static_cast<ARGB>(alpha) << 24) | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

GpPath* CreateRoundRectPath(float x, float y, float width, float height, int radius) {
    GpPath* path = nullptr;
    if (GdipCreatePath(FillModeAlternate, &path) != Ok) return nullptr;
    if (radius > 0) {
        // The corner diameter is twice the radius, capped at 200; the four arcs go clockwise from
        // the top-left corner.
        const float d = 2.0f * static_cast<float>(std::min(radius, 100));
        GdipAddPathArc(path, x, y, d, d, 180, 90);
        GdipAddPathArc(path, x + width - d, y, d, d, 270, 90);
        GdipAddPathArc(path, x + width - d, y + height - d, d, d, 0, 90);
        GdipAddPathArc(path, x, y + height - d, d, d, 90, 90);
        GdipClosePathFigure(path);
    } else {
        GdipAddPathRectangle(path, x, y, width, height);
    }
    return path;
}

// Rings of one pixel from the outside in, each more opaque than the one around it; only
// the band around the owner's own area is drawn on.
void DrawShadow(HWND shadow, HDC dc, int width, int height) {
    const COLORREF colour = ShadowColour(shadow);
    const int size = ShadowSize(shadow);
    if (size <= 0) return;
    // Size 5 gives step 20, so the rings get alpha 20, 40, 60, 80 and 100 from the outside in;
    // size 10 gives step 15, rising to 150.
    const int step = size <= 8 ? 100 / size : 150 / size;

    GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(dc, &graphics) != Ok) return;
    const GpRectF owner_area(static_cast<REAL>(size), static_cast<REAL>(size), static_cast<REAL>(width - 2 * size),
                             static_cast<REAL>(height - 2 * size));
    GpRegion* region = nullptr;
    GdipCreateRegionRect(&owner_area, &region);
    // XOR of the default unlimited clip with the owner's rectangle leaves everything except that
    // rectangle, so no ring pixel lands where the owner covers it.
    GdipSetClipRegion(graphics, region, CombineModeXor);
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    GdipSetCompositingQuality(graphics, CompositingQualityAssumeLinear);
    for (int i = 1; i <= size; ++i) {
        GpPen* pen = nullptr;
        GdipCreatePen1(ColorRefToArgb(colour, step * i), 1.0f, UnitPixel, &pen);
        // Ring i is inset by i - 1 pixels on each side: with width 110 and size 5, ring 1 starts
        // at 0 with width 109 and ring 5 starts at 4 with width 101, each with corner radius 4.
        GpPath* path = CreateRoundRectPath(static_cast<float>(i - 1), static_cast<float>(i - 1),
                                           static_cast<float>(width - 2 * i + 1), static_cast<float>(height - 2 * i + 1), 4);
        GdipDrawPath(graphics, pen, path);
        GdipDeletePath(path);
        GdipDeletePen(pen);
    }
    GdipResetClip(graphics);
    GdipDeleteRegion(region);
    GdipDeleteGraphics(graphics);
}

// Hidden while the owner is hidden, minimised or maximised; else placed around it and repainted.
void UpdateShadowPosition(HWND window, bool visible) {
    HWND shadow = ShadowOf(window);
    if (!shadow) return;
    if (!visible || IsZoomed(window) || IsIconic(window)) {
        ShowWindow(shadow, SW_HIDE);
        return;
    }
    // SW_SHOWNA shows the shadow without activating it, so the owner keeps its activation.
    if (!IsWindowVisible(shadow)) ShowWindow(shadow, SW_SHOWNA);
    RECT place;
    GetWindowRect(window, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if (width == 0 || height == 0) return;
    const int size = ShadowSize(shadow);
    // An owner at (100,100) sized 200×150 with size 5 gives a shadow at (95,95) sized 210×160; the
    // z-order is left alone because ownership keeps the shadow stacked with its owner.
    SetWindowPos(shadow, nullptr, place.left - size, place.top - size, width + 2 * size, height + 2 * size,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PaintShadowWindow(window, width + 2 * size, height + 2 * size);
}

LRESULT CallPreviousWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto previous = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(GetPropA(window, kProcProperty)));
    // If no procedure is stored, DefWindowProc handles the message.
    return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                    : DefWindowProcA(window, message, wparam, lparam);
}

LRESULT OnShadowOwnerMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The owner's own procedure runs first and its result is returned unchanged; the shadow reacts
    // only afterwards.
    const LRESULT result = CallPreviousWndProc(window, message, wparam, lparam);
    switch (message) {
        case WM_MOVE:
        case WM_SIZE:
            UpdateShadowPosition(window, IsWindowVisible(window) != 0);
            break;
        case WM_SHOWWINDOW:
            // During WM_SHOWWINDOW the visibility has not changed yet, so wparam, the new state,
            // is used instead of IsWindowVisible.
            UpdateShadowPosition(window, wparam != 0);
            break;
    }
    return result;
}

LRESULT CALLBACK ShadowOwnerWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return OnShadowOwnerMessage(window, message, wparam, lparam);
}

void RemoveWindowShadow(HWND window) {
    if (HWND shadow = ShadowOf(window)) {
        RemovePropA(shadow, kColorProperty);
        RemovePropA(shadow, kSizeProperty);
        DestroyWindow(shadow);
    }
    RemovePropA(window, kShadowProperty);
    if (HANDLE previous = GetPropA(window, kProcProperty)) {
        // The old procedure is restored only when one was stored here, so a window that was never
        // subclassed is left as it is.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(window, kProcProperty);
    }
}

}  // namespace

bool SetWindowShadow(HWND window, COLORREF colour, int size) {
    if (!IsWindow(window)) return false;
    if (size <= 0) {
        RemoveWindowShadow(window);
        return false;
    }
    HWND shadow = GetOrCreateShadowWindow(window);
    if (!shadow) return false;
    // Colour and size are stored before UpdateShadowPosition, which reads the size and paints with
    // the colour.
    SetPropA(shadow, kColorProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(colour)));
    SetPropA(shadow, kSizeProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(size)));
    UpdateShadowPosition(window, IsWindowVisible(window) != 0);
    // Once per window, so a second call never subclasses it twice.
    if (!GetPropA(window, kProcProperty)) {
        const LONG_PTR previous =
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ShadowOwnerWndProc));
        SetPropA(window, kProcProperty, reinterpret_cast<HANDLE>(previous));
    }
    return true;
}

void PaintShadowWindow(HWND window, int width, int height, DrawnPixels* drawn) {
    HWND shadow = ShadowOf(window);
    if (!shadow) return;
    if (width == 0 || height == 0) {
        RECT place;
        GetWindowRect(shadow, &place);
        width = place.right - place.left;
        height = place.bottom - place.top;
        if (width == 0 || height == 0) return;
    }
    // The canvas is sized to the shadow; DrawShadow draws into its DC, then PushTo hands the
    // result to the layered shadow window.
    LayeredCanvas canvas(shadow, width, height);
    DrawShadow(shadow, canvas.dc(), width, height);
    canvas.PushTo(nullptr, 255);
    if (drawn) *drawn = canvas.Pixels();
}
