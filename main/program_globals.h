// The main program's global state, defined in one place and built before any window exists.
#pragma once
#include <string>

#include "aquarius.h"
#include "mutex_lock.h"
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

// Page state: the address of the last load that ended with 200, and whether the
// web application itself has loaded. Reached from the browser's callback thread.
extern std::string current_page_url;
extern int page_ready;

extern MutexLock ajax_lock;  // while an ajax request is handed to its worker

// Brings every global to its built state (objects and records empty).
void InitGlobals();
// The exit routine: drops the browser reference and frees the texts and records.
void FreeGlobals();
