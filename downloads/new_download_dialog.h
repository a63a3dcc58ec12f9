// NewDownloadDialog: asks for the file name and the save folder of one download the page
// asked for. Loaded hidden at start-up, owned by the main window; only ever hidden.
#pragma once
#include <windows.h>

#include "form.h"

extern forms::Form new_download_dialog;

void LoadNewDownloadDialog(HWND owner);
