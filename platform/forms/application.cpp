#include "application.h"

#include <windows.h>

#include <atomic>

namespace forms {

namespace {

ExitRoutine exit_routine = nullptr;
std::atomic<bool> exit_routine_ran{false};
int open_forms = 0;

void RunExitRoutineOnce() {
    if (exit_routine && !exit_routine_ran.exchange(true)) exit_routine();
}

}  // namespace

void SetExitRoutine(ExitRoutine routine) { exit_routine = routine; }

int RunMessageLoop() {
    MSG message;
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

void FormOpened() { ++open_forms; }

void FormClosed() {
    if (--open_forms <= 0) PostQuitMessage(0);
}

}  // namespace forms
