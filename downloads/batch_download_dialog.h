// BatchDownloadDialog: asks for the save folder before the page's batch download.
// Loaded hidden at start-up, owned by the main window; only ever hidden.
#pragma once
#include <windows.h>

#include "form.h"

extern forms::Form batch_download_dialog;

void LoadBatchDownloadDialog(HWND owner);
void ConfirmBatchDownload();
