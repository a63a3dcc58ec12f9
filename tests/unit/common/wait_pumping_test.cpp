#include "wait_pumping.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

int messages_seen = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) ++messages_seen;
    return DefWindowProcA(window, message, wparam, lparam);
}

DWORD WINAPI PostFromElsewhere(LPVOID target) {
    PostMessageA(static_cast<HWND>(target), WM_APP, 0, 0);
    return 0;
}

TEST(WaitPumping, WaitsAtLeastItsTimeAndDispatchesMessagesMeanwhile) {
    WNDCLASSA info = {};
    info.lpfnWndProc = CountingProc;
    info.hInstance = GetModuleHandleA(nullptr);
    info.lpszClassName = "WaitPumpingProbe";
    RegisterClassA(&info);
    HWND window = CreateWindowA("WaitPumpingProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    // Posted from another thread and waiting in the queue: only a wait that pumps sees it. (A
    // post timed to land inside the wait misses it when a loaded machine starts the thread late.)
    HANDLE poster = CreateThread(nullptr, 0, PostFromElsewhere, window, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(poster, 30000), WAIT_OBJECT_0);
    CloseHandle(poster);

    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(WaitPumping(400));
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 390u);  // tick granularity
    EXPECT_EQ(messages_seen, 1);
    DestroyWindow(window);
}

TEST(WaitPumping, UnitsMultiplyTheAmount) {
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(WaitPumping(1, 1));     // one second
    EXPECT_TRUE(WaitPumping(2, 100));   // an unknown unit is the multiplier itself: 200 ms
    EXPECT_GE(GetTickCount64() - start, 1190u);
    EXPECT_TRUE(WaitPumping(0));
    EXPECT_TRUE(WaitPumping(-5));       // in the past: returns at once
}

}  // namespace
