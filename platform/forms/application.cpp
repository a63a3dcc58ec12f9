/*
 * Holds the window library's process-wide state: the UI thread id, the open-form count, the exit
 * routine and a message-only window. Other threads hand work to the UI thread as kRunWorkMessage
 * on that window, with the function's address in lparam. The loop ends when the form count reaches
 * zero, and either way out runs the exit routine once.
 */
#include "application.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>

namespace forms {

namespace {

constexpr UINT kRunWorkMessage = WM_APP + 1;

ExitRoutine exit_routine = nullptr;
// The exchange makes the routine run at most once, even if the loop's end and EndProgram race.
std::atomic<bool> exit_routine_ran{false};
int open_forms = 0;
DWORD ui_thread = 0;
HWND work_window = nullptr;  // message-only window that runs work handed to the UI thread

void RunExitRoutineOnce() {
    if (exit_routine && !exit_routine_ran.exchange(true)) exit_routine();
}

void RunGuarded(const std::function<void()>& work) {
    try {
        if (work) work();
    } catch (...) {
        // Work handed over from another thread must not take the message loop down.
    }
}

LRESULT CALLBACK WorkWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kRunWorkMessage) return DefWindowProcA(window, message, wparam, lparam);
    auto* work = reinterpret_cast<std::function<void()>*>(lparam);
    RunGuarded(*work);
    // wparam 1 comes from PostToUiThread, whose copy belongs to the message; wparam 0 comes from
    // RunOnUiThread, whose caller still owns the function while SendMessage waits.
    if (wparam) delete work;  // posted work is owned by its message
    return 0;
}

DWORD WINAPI ThreadEntry(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(parameter));
    RunGuarded(*routine);
    return 0;
}

}  // namespace

void StartApplication() {
    // A second call does nothing; work_window also tells RunOnUiThread and PostToUiThread whether
    // the UI thread has been set up.
    if (work_window) return;
    ui_thread = GetCurrentThreadId();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    info.lpfnWndProc = WorkWindowProc;
    info.hInstance = GetModuleHandleA(nullptr);
    info.lpszClassName = "VelmoraUiThreadWork";
    RegisterClassExA(&info);
    work_window = CreateWindowExA(0, info.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  info.hInstance, nullptr);
}

// Before StartApplication, ui_thread is 0 and every thread counts as the UI thread.
bool IsUiThread() { return ui_thread == 0 || GetCurrentThreadId() == ui_thread; }

void SetExitRoutine(ExitRoutine routine) { exit_routine = routine; }

int RunMessageLoop() {
    MSG message;
    // Checked before each wait: if no form was ever opened, the loop never waits and returns at
    // once.
    while (open_forms > 0 && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    RunExitRoutineOnce();
    return 0;
}

void EndProgram(int exit_code) {
    RunExitRoutineOnce();
    ExitProcess(static_cast<UINT>(exit_code));
}

bool StartThread(std::function<void()> routine) {
    auto* copy = new std::function<void()>(std::move(routine));
    HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, copy, 0, nullptr);
    if (!thread) {
        delete copy;
        return false;
    }
    CloseHandle(thread);
    return true;
}

void RunOnUiThread(const std::function<void()>& work) {
    // Without a work window, the work runs on the calling thread.
    if (IsUiThread() || !work_window) {
        RunGuarded(work);
        return;
    }
    SendMessageA(work_window, kRunWorkMessage, 0, reinterpret_cast<LPARAM>(&work));
}

bool PostToUiThread(std::function<void()> work) {
    if (!work_window) return false;
    auto* copy = new std::function<void()>(std::move(work));
    if (PostMessageA(work_window, kRunWorkMessage, 1, reinterpret_cast<LPARAM>(copy))) return true;
    delete copy;
    return false;
}

void FormOpened() { ++open_forms; }

int OpenFormCount() { return open_forms; }

void FormClosed() {
    // Posts the quit that ends GetMessage in RunMessageLoop once the last form has closed.
    if (--open_forms <= 0) PostQuitMessage(0);
}

}  // namespace forms
