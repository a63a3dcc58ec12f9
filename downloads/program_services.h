// What the download manager and its windows need of the main program. downloads/ never
// includes main/: the main program defines these functions, the tests' download host
// defines them with recorders. The main program's own modules include this header for
// these functions instead of declaring them again. Texts are GBK.
#pragma once
#include <windows.h>

#include <string>

#include "pending_download.h"

// Toasts: a short notice, shown for seconds; error gives the error colour.
void ShowToast(const std::string& text, bool error, int seconds = 4);
// Runs a script in the main page (the batch dialog reports to it).
void RunPageScript(const std::string& code);
// The floating speed ball: its speed text and its fill, percent 0 to 100.
void ShowFloatSpeed(const std::string& text);
void ShowFloatProgress(int percent);

// The download part of the settings in memory.
int SettingsRetryNum();
int SettingsMaxDownNum();
std::string SettingsSavePath();
// The folder the user confirmed: kept in memory and written as save_path of section down.
void SaveSettingsSavePath(const std::string& folder);

// The web application's address (https, ending with "/") and the program's user agent.
std::string ProgramBaseUrl();
std::string ProgramUserAgent();
// Scaling percentage of the windows (100 at 96 DPI).
int ProgramScreenDpi();
// The face of the private font that labels and buttons take.
std::string PrivateFontFace();
// The window that owns the download dialogs; null before it exists.
HWND ProgramMainWindow();
// The last download the page asked for, and whether the page's batch is open (the batch
// dialog's close ends it).
PendingDownload ProgramPendingDownload();
bool ProgramBatchMode();
void EndProgramBatchMode();
