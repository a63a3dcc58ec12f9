// NewDownloadDialog: asks for the file name and the save folder of one download the page
// asked for. Loaded hidden at start-up, owned by the main window; only ever hidden.
#pragma once
#include <windows.h>

#include <string>

#include "form.h"

extern forms::Form new_download_dialog;

void LoadNewDownloadDialog(HWND owner);
// The page bridge's fill of the dialog from the pending download; in a batch it confirms at once.
void FillNewDownloadDialog();
void ConfirmNewDownload();
// Whether the save folder of either dialog is there or could be made; when not, a box says
// so, and the dialog stays with its texts: a folder that cannot be made would fail every
// download and become the default.
bool MakeSaveFolder(const std::string& folder);
// The folder chooser of either dialog: opens at the saved folder; a choice goes to the
// dialog's input_save_dir.
void ChooseSaveFolder(forms::Form& dialog);
