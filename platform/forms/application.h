// The program runtime of the window library: start-up, the exit routine, the message loop
// that ends when the last form is destroyed, ending the program at once, threads, and calls
// handed to the UI thread.
//
// Windows are touched on the UI thread only: a routine on another thread that must change a
// window hands the work over with RunOnUiThread (waits for it) or PostToUiThread (does not).
#pragma once
#include <functional>

namespace forms {

using ExitRoutine = void (*)();

// Run once by the program entry on its UI thread, before any form is created.
void StartApplication();
bool IsUiThread();

// Registered once by the program entry; runs when the program ends by any road.
void SetExitRoutine(ExitRoutine routine);
// Runs until the last form is destroyed; then runs the exit routine and returns 0.
int RunMessageLoop();
// Ends the program at once: the exit routine, then the process with this code.
[[noreturn]] void EndProgram(int exit_code);

// Starts a thread on the routine and lets it run on its own (nothing joins it).
bool StartThread(std::function<void()> routine);
// Runs the work on the UI thread; from the UI thread itself it runs at once. The first waits
// until the work is done, the second returns at once (false when it could not be queued).
void RunOnUiThread(const std::function<void()>& work);
bool PostToUiThread(std::function<void()> work);

// Forms count themselves in and out so the loop knows when the last one is gone.
void FormOpened();
void FormClosed();
int OpenFormCount();

}  // namespace forms
