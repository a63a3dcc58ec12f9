// The main program's global state, defined in one place and built before any window exists.
#pragma once
#include <cstdint>
#include <string>

#include "aquarius.h"
#include "mutex_lock.h"
#include "pending_download.h"
#include "settings_record.h"

struct PrivateFont {
    std::string path;
    std::string face;
};

extern std::string base_url;     // the web application: https, ending with "/"
extern std::string app_version;
extern std::string user_agent;
extern int screen_dpi;           // scaling percentage of the windows and the page zoom
extern PrivateFont private_font;
extern ProxyBrowser main_browser;

// Page state: the address of the last load that ended with 200, whether the web
// application itself has loaded, and a magnet text waiting for it. Touched on the UI
// thread only.
extern std::string current_page_url;
extern int page_ready;
extern std::string pending_magnet;
// The last download query and whether the page runs a batch; UI thread only.
extern PendingDownload pending_download;
extern int batch_mode;

// The clipboard text last examined by the watcher.
extern std::string last_clipboard_text;

// The notice shown: its duration in seconds and the ticks counted so far.
struct ToastState {
    int32_t seconds = 0;
    int32_t ticks = 0;
};
extern ToastState toast_state;
// Consecutive ticks of the tray menu's timer with the mouse outside the menu.
extern int tray_menu_misses;

// A left-button drag of the floating ball is under way, and where inside its label it began.
struct DragOrigin {
    int32_t x = 0;
    int32_t y = 0;
};
extern int float_dragging;
extern DragOrigin float_drag_origin;

// The launch picture the service asked for: shown 1 once it asked for one, its kind ("inner"
// or "outer") and address. Written and read on the UI thread.
struct LaunchInfo {
    int32_t shown = 0;
    std::string type;
    std::string url;
};
extern LaunchInfo launch_info;
extern std::string update_url;  // where the update is downloaded from

extern MutexLock ajax_lock;  // while an ajax request is handed to its worker

// Brings every global to its built state (objects and records empty).
void InitGlobals();
// The exit routine: drops the browser reference, tells the worker pool to stop (without
// waiting for it), frees the tasks' engine records, the texts and the records.
void FreeGlobals();
