#include "window_helpers.h"

#include <gtest/gtest.h>

#include "wait_pumping.h"

namespace {

HWND MakeWindow(int left, int top, int width, int height) {
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "probe", WS_POPUP | WS_VISIBLE, left, top, width, height,
                                  nullptr, nullptr, nullptr, nullptr);
    WaitPumping(50);
    return window;
}

// Puts the mouse at (x, y) and waits until the system tells that place: under Wine, on a
// busy machine, the motion of an earlier move may still come in and report the old place.
bool MoveMouseTo(int x, int y) {
    if (!SetCursorPos(x, y)) return false;
    for (int looks = 0; looks < 200; ++looks) {
        POINT now;
        if (GetCursorPos(&now) && now.x == x && now.y == y) return true;
        WaitPumping(10);
    }
    return false;
}

TEST(IsMouseOverWindow, InsideIsStrictAndTheBorderIsOutside) {
    HWND window = MakeWindow(100, 100, 200, 100);
    ASSERT_NE(window, nullptr);
    const struct {
        int x, y;
        bool over;
    } cases[] = {
        {150, 150, true}, {101, 101, true}, {100, 150, false}, {150, 100, false},
        {299, 199, true}, {300, 150, false}, {150, 200, false}, {50, 50, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(MoveMouseTo(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(IsMouseOverWindow(window), c.over) << c.x << "," << c.y;
    }
    DestroyWindow(window);
}

TEST(RestoreMinimisedWindow, RestoresAndActivateReturnsThePreviousWindow) {
    HWND first = MakeWindow(10, 10, 50, 50);
    HWND second = MakeWindow(80, 10, 50, 50);
    ShowWindow(first, SW_MINIMIZE);
    WaitPumping(50);
    EXPECT_TRUE(IsIconic(first));
    EXPECT_TRUE(RestoreMinimisedWindow(first));
    EXPECT_FALSE(IsIconic(first));
    SetActiveWindow(second);
    EXPECT_EQ(ActivateWindowAcrossThreads(first), second);
    EXPECT_EQ(GetActiveWindow(), first);
    DestroyWindow(first);
    DestroyWindow(second);
}

bool LeaveQueued(HWND window) {
    MSG message;
    return PeekMessageW(&message, window, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE) != FALSE;
}

TEST(TrackMouseLeave, TheLeaveComesEvenWhenTheMouseHasAlreadyGone) {
    WNDCLASSW type = {};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"leave_probe";
    RegisterClassW(&type);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, L"leave_probe", L"probe", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                                  nullptr, nullptr, type.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    WaitPumping(50);
    while (LeaveQueued(window)) {
    }

    // A mouse move handled late, after the mouse went elsewhere: the leave is there at once.
    ASSERT_TRUE(MoveMouseTo(20, 20));
    TrackMouseLeave(window);
    EXPECT_TRUE(LeaveQueued(window));

    // Over the window: the leave waits for the mouse to go.
    ASSERT_TRUE(MoveMouseTo(150, 150));
    ASSERT_EQ(WindowFromPoint({150, 150}), window);
    TrackMouseLeave(window);
    EXPECT_FALSE(LeaveQueued(window));
    DestroyWindow(window);
}

}  // namespace
