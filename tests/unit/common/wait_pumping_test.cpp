#include "wait_pumping.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

int messages_seen = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) ++messages_seen;
    return DefWindowProcA(window, message, wparam, lparam);
}

DWORD WINAPI PostAfterAWhile(LPVOID target) {
    Sleep(100);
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

    // Posted from another thread while the wait runs.
    HANDLE poster = CreateThread(nullptr, 0, PostAfterAWhile, window, 0, nullptr);

    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(WaitPumping(400));
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 390u);  // tick granularity
    EXPECT_EQ(messages_seen, 1);

    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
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
