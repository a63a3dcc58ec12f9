// The program runtime of the window library: exit routine, message loop, ending the program.
#pragma once

namespace forms {

using ExitRoutine = void (*)();

// Registered once by the program entry; runs when the program ends by any road.
void SetExitRoutine(ExitRoutine routine);
// Runs until the last form is destroyed; then runs the exit routine and returns 0.
int RunMessageLoop();
// Ends the program at once: the exit routine, then the process with this code.
[[noreturn]] void EndProgram(int exit_code);

// Forms count themselves in and out so the loop knows when the last one is gone.
void FormOpened();
void FormClosed();

}  // namespace forms
