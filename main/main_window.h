// MainWindow: the borderless browser window of the main program with its own title bar.
#pragma once

#include "form.h"

extern forms::Form main_window;

// Loads the window; its created handler runs the start-up, its will-be-destroyed handler
// the shutdown.
void LoadMainWindow();
// Shows, restores and activates the window. From any thread: off the UI thread the call
// is queued and returns at once.
void ShowMainWindow();
