/*
 * Exercises SetWindowShadow, which puts a layered, click-through, non-activating window of class
 * "Halo.Shadow" around an owner window and keeps it matched to the owner's place and visibility.
 * The shadow's handle is read back from the owner's "Halo.WndShadow" property. The owner's
 * original procedure is read back from "Halo.WndShadow.Proc". Helpers make an owner with a
 * counting procedure, compare rectangles with readable failures, and count shadow windows through
 * EnumWindows. PaintShadowWindow draws the shadow into DrawnPixels, whose premultiplied ARGB
 * pixels are checked ring by ring. GDI+ is started once, before any test of the suite draws.
 */
#include "window_shadow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdiplus_module.h"
#include "wait_pumping.h"

namespace {

// Counts WM_APP messages reaching the owner's own procedure, so the subclassing test can show each
// message is passed on once; reset before it is read.
int app_messages = 0;

// Its address is what the shadow's subclassing must save and later put back, so the tests compare
// window procedures against it.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) ++app_messages;
    return DefWindowProcA(window, message, wparam, lparam);
}

HWND MakeOwner(RECT place) {
    // The static lambda registers the class once per process; its result is kept, so after a
    // failed registration every call returns null.
    static const bool registered = [] {
        WNDCLASSA info = {};
        info.lpfnWndProc = OwnerProc;
        info.hInstance = GetModuleHandleA(nullptr);
        info.lpszClassName = "ShadowTestOwner";
        return RegisterClassA(&info) != 0;
    }();
    if (!registered) return nullptr;
    HWND window = CreateWindowExA(0, "ShadowTestOwner", "owner", WS_POPUP | WS_VISIBLE, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    // Lets the messages from creating and showing the owner be handled before any test reads the
    // shadow's place.
    ProcessPendingMessages();
    return window;
}

HWND ShadowOf(HWND owner) { return static_cast<HWND>(GetPropA(owner, "Halo.WndShadow")); }

// A new owner given its shadow; null unless both exist.
HWND ShadowedOwner(RECT place, COLORREF colour = 0xA8A8A8, int size = 5) {
    HWND owner = MakeOwner(place);
    // Yields the owner only when the call succeeded and the stored handle names a live window; any
    // other outcome gives nullptr, which the tests assert against.
    if (owner && SetWindowShadow(owner, colour, size) && IsWindow(ShadowOf(owner))) return owner;
    return nullptr;
}

RECT PlaceOf(HWND window) {
    RECT place = {};
    GetWindowRect(window, &place);
    return place;
}

// Grows every side by size: {300,200,500,320} with 5 becomes {295,195,505,325}.
RECT Around(RECT place, int size) {
    InflateRect(&place, size, size);
    return place;
}

::testing::AssertionResult SamePlace(const RECT& got, const RECT& want) {
    if (EqualRect(&got, &want)) return ::testing::AssertionSuccess();
    // An AssertionResult lets a failed EXPECT print both rectangles instead of only true or false.
    return ::testing::AssertionFailure() << "got (" << got.left << "," << got.top << ")-(" << got.right << ","
                                         << got.bottom << "), want (" << want.left << "," << want.top << ")-("
                                         << want.right << "," << want.bottom << ")";
}

// Passed to EnumWindows through its LPARAM: the owner to match and the running count.
struct ShadowSearch {
    HWND owner;
    int found;
};

// Counts a window only when both its owner is the searched one and its class name is
// "Halo.Shadow"; it always returns TRUE so enumeration goes on over every top-level window.
BOOL CALLBACK CountShadowWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ShadowSearch*>(data);
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    if (GetWindow(window, GW_OWNER) == search->owner && std::string(name) == "Halo.Shadow") ++search->found;
    return TRUE;
}

// The shadow windows owned by owner.
int ShadowWindowsOf(HWND owner) {
    ShadowSearch search = {owner, 0};
    // Owned popups are top-level windows, so EnumWindows reaches the shadows without walking
    // children.
    EnumWindows(CountShadowWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Pixels are 0xAARRGGBB, so alpha is the top byte.
int Alpha(uint32_t pixel) { return static_cast<int>(pixel >> 24); }

// A drawn pixel is premultiplied: each channel is the colour's scaled by the alpha.
::testing::AssertionResult InColour(uint32_t pixel, COLORREF colour) {
    const int alpha = Alpha(pixel);
    // COLORREF keeps red in its low byte, while the pixel keeps red in bits 16 to 23, hence the
    // two different extractions.
    const int want[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    const int got[3] = {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
                        static_cast<int>(pixel & 0xFF)};
    for (int c = 0; c < 3; ++c) {
        // Example: colour RGB(0x20,0x80,0xF0) at alpha 100 wants red 32*100/255, about 12.5, and
        // got must be within 1 of that. A fully clear pixel of 0 passes for any colour.
        if (std::abs(got[c] - want[c] * alpha / 255.0) > 1.0)
            return ::testing::AssertionFailure() << std::hex << "pixel " << pixel << " is not colour " << colour;
    }
    return ::testing::AssertionSuccess();
}

class WindowShadow : public ::testing::Test {
protected:
    // Runs once before the suite's first test, since drawing the shadow needs GDI+ running.
    static void SetUpTestSuite() { StartGdiplus(); }
};

TEST_F(WindowShadow, SurroundsItsOwnerWithRingsOfRisingAlpha) {
    const struct {
        COLORREF colour;
        int size;
        // In each case ring i's alpha is i times the outer ring's, and the last entry is the
        // strongest.
        std::vector<int> alphas;  // from the outside in
    } cases[] = {
        {RGB(0x20, 0x80, 0xF0), 5, {20, 40, 60, 80, 100}},
        {0xA8A8A8, 3, {33, 66, 99}},
        {0x808080, 10, {15, 30, 45, 60, 75, 90, 105, 120, 135, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The owner is 200 by 120, which fixes the drawn size below.
        HWND owner = ShadowedOwner({300, 200, 500, 320}, c.colour, c.size);
        ASSERT_NE(owner, nullptr);
        HWND shadow = ShadowOf(owner);
        char name[32] = {};
        GetClassNameA(shadow, name, sizeof(name));
        EXPECT_STREQ(name, "Halo.Shadow");
        EXPECT_EQ(GetWindow(shadow, GW_OWNER), owner);
        const LONG_PTR ex_style = GetWindowLongPtrA(shadow, GWL_EXSTYLE);
        // Masking keeps the check to the three bits; all of them must be set, whatever else the
        // style holds.
        EXPECT_EQ(ex_style & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE),
                  WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);
        // Colour and size are kept as properties on the shadow, read back as pointer-sized
        // integers.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropA(shadow, "Halo.WndShadow.Color")), c.colour);
        EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(shadow, "Halo.WndShadow.Size")), c.size);
        EXPECT_TRUE(IsWindowVisible(shadow));
        EXPECT_TRUE(SamePlace(PlaceOf(shadow), Around(PlaceOf(owner), c.size)));

        DrawnPixels drawn;
        PaintShadowWindow(owner, 0, 0, &drawn);  // at the shadow window's own size
        // For size 5 the picture is 210 by 130: the owner plus a ring band on each side.
        const int w = 200 + 2 * c.size, h = 120 + 2 * c.size;
        ASSERT_EQ(drawn.width, w);
        ASSERT_EQ(drawn.height, h);
        // Across the middle of each side, ring i lies i pixels in from the edge.
        for (int i = 1; i <= c.size; ++i) {
            // Left, right, top and bottom samples through the middle: for size 5 and i = 1 these
            // are x = 0, x = 209, y = 0 and y = 129.
            const uint32_t sides[4] = {drawn.At(i - 1, h / 2), drawn.At(w - i, h / 2), drawn.At(w / 2, i - 1),
                                       drawn.At(w / 2, h - i)};
            for (uint32_t pixel : sides) {
                EXPECT_EQ(Alpha(pixel), c.alphas[i - 1]) << "ring " << i;
                EXPECT_TRUE(InColour(pixel, c.colour)) << "ring " << i;
            }
        }
        // Nothing over the owner, nothing stronger than the inner ring, one colour throughout.
        int over_owner = 0, too_strong = 0, off_colour = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t pixel = drawn.At(x, y);
                // The owner's own area runs from size to w - size across and size to h - size
                // down; every pixel there must be 0.
                const bool inside = x >= c.size && x < w - c.size && y >= c.size && y < h - c.size;
                if (inside && pixel != 0) ++over_owner;
                // alphas.back() is the inner ring's, the largest any pixel may have.
                if (Alpha(pixel) > c.alphas.back()) ++too_strong;
                if (!InColour(pixel, c.colour)) ++off_colour;
            }
        }
        EXPECT_EQ(over_owner, 0);
        EXPECT_EQ(too_strong, 0);
        EXPECT_EQ(off_colour, 0);

        DestroyWindow(owner);
        EXPECT_FALSE(IsWindow(shadow));  // owned: it goes with its owner
    }
}

TEST_F(WindowShadow, FollowsMovesSizesAndVisibilityOfItsOwner) {
    HWND owner = ShadowedOwner({100, 100, 400, 300});
    ASSERT_NE(owner, nullptr);
    HWND shadow = ShadowOf(owner);
    EXPECT_TRUE(SamePlace(PlaceOf(shadow), Around(PlaceOf(owner), 5)));

    MoveWindow(owner, 400, 300, 250, 150, TRUE);
    // The owner becomes {400,300,650,450}; grown by 5 that is {395,295,655,455}.
    EXPECT_TRUE(SamePlace(PlaceOf(shadow), {395, 295, 655, 455}));

    const struct {
        int command;
        bool shown;
    } steps[] = {{SW_MINIMIZE, false}, {SW_RESTORE, true}, {SW_MAXIMIZE, false}, {SW_RESTORE, true},
                 {SW_HIDE, false},     {SW_SHOWNA, true}};
    for (const auto& step : steps) {
        ShowWindow(owner, step.command);
        // Visibility follows the owner through its messages, which must be handled before the
        // check.
        ProcessPendingMessages();
        EXPECT_EQ(IsWindowVisible(shadow) != 0, step.shown) << step.command;
        if (step.shown) {
            EXPECT_TRUE(SamePlace(PlaceOf(shadow), {395, 295, 655, 455})) << step.command;
        }
    }

    // As large as the screen without being maximised: the shadow stays, off the screen.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The owner's size equals the screen's, but it is not maximised, unlike the maximise step
    // above.
    MoveWindow(owner, 0, 0, sw, sh, TRUE);
    ProcessPendingMessages();
    EXPECT_TRUE(IsWindowVisible(shadow));
    // The shadow reaches 5 pixels past each screen edge.
    EXPECT_TRUE(SamePlace(PlaceOf(shadow), {-5, -5, sw + 5, sh + 5}));
    DestroyWindow(owner);
}

TEST_F(WindowShadow, ASecondCallKeepsOneShadowAndOneSubclassing) {
    HWND owner = ShadowedOwner({200, 200, 360, 290});
    ASSERT_NE(owner, nullptr);
    HWND shadow = ShadowOf(owner);
    // The owner has been subclassed, so its procedure is no longer OwnerProc, which sits in the
    // property instead.
    const LONG_PTR subclass = GetWindowLongPtrA(owner, GWLP_WNDPROC);
    EXPECT_NE(subclass, reinterpret_cast<LONG_PTR>(OwnerProc));
    EXPECT_EQ(GetPropA(owner, "Halo.WndShadow.Proc"), reinterpret_cast<HANDLE>(OwnerProc));

    // A second call with a new colour and size updates the existing shadow.
    ASSERT_TRUE(SetWindowShadow(owner, 0x808080, 3));
    EXPECT_EQ(ShadowOf(owner), shadow);
    EXPECT_EQ(ShadowWindowsOf(owner), 1);
    // The same procedure as before shows that no second subclass was stacked on the first.
    EXPECT_EQ(GetWindowLongPtrA(owner, GWLP_WNDPROC), subclass);
    EXPECT_EQ(GetPropA(owner, "Halo.WndShadow.Proc"), reinterpret_cast<HANDLE>(OwnerProc));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropA(shadow, "Halo.WndShadow.Color")), 0x808080u);
    // The new size 3 takes effect on the shadow's place.
    EXPECT_TRUE(SamePlace(PlaceOf(shadow), Around(PlaceOf(owner), 3)));
    // The owner's own procedure still sees each message once.
    app_messages = 0;
    // SendMessageA runs the procedure before returning, so the count can be read at once.
    SendMessageA(owner, WM_APP, 0, 0);
    EXPECT_EQ(app_messages, 1);

    // A size of 0 removes the shadow and puts the procedure back.
    EXPECT_FALSE(SetWindowShadow(owner, 0x808080, 0));
    EXPECT_FALSE(IsWindow(shadow));
    EXPECT_EQ(GetPropA(owner, "Halo.WndShadow"), nullptr);
    EXPECT_EQ(GetPropA(owner, "Halo.WndShadow.Proc"), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(owner, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OwnerProc));
    // Moving the owner after removal must not bring a shadow back.
    MoveWindow(owner, 250, 250, 160, 90, TRUE);
    EXPECT_EQ(ShadowWindowsOf(owner), 0);
    // The default colour and size arguments work, and a removed shadow can be set again.
    ASSERT_TRUE(SetWindowShadow(owner, 0xA8A8A8));
    EXPECT_EQ(ShadowWindowsOf(owner), 1);
    DestroyWindow(owner);

    // A null handle and a destroyed window are both refused.
    EXPECT_FALSE(SetWindowShadow(nullptr, 0xA8A8A8));
    EXPECT_FALSE(SetWindowShadow(owner, 0xA8A8A8));  // destroyed by now
}

TEST_F(WindowShadow, AWindowWithoutWidthOrHeightIsNotPaintedAround) {
    // {50,50,50,50} makes a window 0 by 0.
    HWND owner = ShadowedOwner({50, 50, 50, 50});
    ASSERT_NE(owner, nullptr);
    HWND shadow = ShadowOf(owner);
    const RECT unplaced = PlaceOf(shadow);
    // With nothing to surround, the shadow has an empty rectangle and draws no pixels.
    EXPECT_TRUE(IsRectEmpty(&unplaced));
    DrawnPixels drawn;
    PaintShadowWindow(owner, 0, 0, &drawn);
    EXPECT_EQ(drawn.width, 0);
    EXPECT_TRUE(drawn.argb.empty());

    MoveWindow(owner, 60, 60, 120, 80, TRUE);
    const RECT placed = PlaceOf(shadow);
    // The owner at 60,60, 120 by 80, is {60,60,180,140}; grown by 5 it is {55,55,185,145}.
    EXPECT_TRUE(SamePlace(placed, {55, 55, 185, 145}));
    // A width or height of 0 leaves the shadow where it was rather than shrinking it.
    for (SIZE flat : {SIZE{120, 0}, SIZE{0, 80}}) {
        SetWindowPos(owner, nullptr, 0, 0, flat.cx, flat.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(SamePlace(PlaceOf(shadow), placed)) << "keeps its last place";
    }
    DestroyWindow(owner);
}

}  // namespace
