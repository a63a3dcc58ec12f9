/*
 * Thin wrappers over the Windows window functions: restoring a minimised window, activating a
 * window that belongs to another thread, testing whether the cursor lies inside a control, and
 * asking for WM_MOUSELEAVE.
 */
#include "window_helpers.h"

bool RestoreMinimisedWindow(HWND window) { return OpenIcon(window) != FALSE; }

HWND ActivateWindowAcrossThreads(HWND window) {
    const DWORD window_thread = GetWindowThreadProcessId(window, nullptr);
    const DWORD this_thread = GetCurrentThreadId();
    // SetActiveWindow works within one thread's input state, so the two threads' input is joined
    // for the call and split again right after it.
    AttachThreadInput(window_thread, this_thread, TRUE);
    HWND previous = SetActiveWindow(window);
    AttachThreadInput(window_thread, this_thread, FALSE);
    return previous;
}

bool IsMouseOverWindow(HWND control) {
    POINT mouse;
    RECT rect;
    if (!GetCursorPos(&mouse) || !GetWindowRect(control, &rect)) return false;
    return rect.left < mouse.x && mouse.x < rect.right && rect.top < mouse.y && mouse.y < rect.bottom;
}

void TrackMouseLeave(HWND window) {
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    POINT mouse;
    if (GetCursorPos(&mouse) && WindowFromPoint(mouse) != window) PostMessageW(window, WM_MOUSELEAVE, 0, 0);
}
