// MainWindow: the browser window of the main program.
#pragma once

#include "form.h"

extern forms::Form main_window;

void LoadMainWindow();
