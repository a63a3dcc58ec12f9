/*
 * Waits for a set time on a waitable timer while still dispatching the calling thread's window
 * messages, so its windows keep responding during the wait. UnitMilliseconds scales the amount
 * into milliseconds.
 */
#include "wait_pumping.h"

#include <windows.h>

#include <cstdint>

namespace {

double UnitMilliseconds(int unit) {
    switch (unit) {
        case 0: return 1;
        case 1: return 1000;
        case 2: return 60000;
        case 3: return 3600000;
        // Any other unit is itself the number of milliseconds per amount, so unit 10 waits amount
        // × 10 ms.
        default: return unit;
    }
}

}  // namespace

void ProcessPendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool WaitPumping(int amount, int unit) {
    LARGE_INTEGER due;
    // A negative due time is relative and counted in 100-ns units: 2 seconds gives 2 × 1000 ×
    // -10000 = -20000000.
    due.QuadPart = static_cast<int64_t>(amount * UnitMilliseconds(unit) * -10000.0);
    HANDLE timer = CreateWaitableTimerA(nullptr, FALSE, nullptr);
    if (!timer) return true;
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        for (;;) {
            const DWORD woke = MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, 0xFF);
            // Result WAIT_OBJECT_0 + 1 means messages arrived; they are dispatched and the wait
            // resumes. The timer firing, or any other result, ends the loop.
            if (woke != WAIT_OBJECT_0 + 1) break;
            ProcessPendingMessages();
        }
    }
    CloseHandle(timer);
    // Returns true in every case, including when the timer cannot be created or set.
    return true;
}
