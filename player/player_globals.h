// The player's global state, defined in one place and built by InitPlayerGlobals before
// the window exists. Everything here is used on the UI thread only: the engine's callbacks
// and the picture-ratio thread hand their work over to it.
#pragma once
#include <windows.h>

#include <string>

#include "form.h"
#include "play_settings.h"
#include "player_engine.h"
#include "skin_menu.h"

struct PrivateFont {
    std::string path;
    std::string face;
};

extern forms::Form player_window;
extern PlayerEngine player_engine;
extern PlaySettings play_settings;
extern PrivateFont private_font;
extern std::string play_cache_folder;
extern std::string media_title, media_url, media_cookie;
extern skin::PopupMenu player_menu, topmost_menu, picture_menu, audio_track_menu;

// Playback (whole seconds unless named otherwise).
extern int activity_time;
extern POINT last_mouse_position;
extern int tip_lifetime, tip_ticks;
extern int total_seconds, position_seconds;
extern int buffer_percent;
extern int hover_x, last_hover_x;

// The window frame.
extern int control_bar_shown;
extern int layout_ready;
extern SIZE windowed_size;
extern POINT windowed_position;
extern int window_active;

// Video options.
extern int rotation_angle;
extern std::string native_aspect;

void InitPlayerGlobals();
// The exit routine.
void FreePlayerGlobals();

// Whole seconds now, as the activity time counts them.
int NowSeconds();
