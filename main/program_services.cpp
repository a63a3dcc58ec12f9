// The main program's side of what the download manager needs of it.
#include "program_services.h"

#include "config_file.h"
#include "main_window.h"
#include "program_globals.h"
#include "settings_record.h"

// ShowToast, RunPageScript and the floating ball's figures are the toast window's, the page
// bridge's and the ball's own.

int SettingsRetryNum() { return app_settings.down.retry_num; }
int SettingsMaxDownNum() { return app_settings.down.max_down_num; }
std::string SettingsSavePath() { return app_settings.down.save_path; }

void SaveSettingsSavePath(const std::string& folder) {
    app_settings.down.save_path = folder;
    WriteConfigValue("down", "save_path", folder.c_str());
}

std::string ProgramBaseUrl() { return base_url; }
std::string ProgramUserAgent() { return user_agent; }
int ProgramScreenDpi() { return screen_dpi; }
std::string PrivateFontFace() { return private_font.face; }
HWND ProgramMainWindow() { return main_window.handle(); }
PendingDownload ProgramPendingDownload() { return pending_download; }
bool ProgramBatchMode() { return batch_mode != 0; }
void EndProgramBatchMode() { batch_mode = 0; }
