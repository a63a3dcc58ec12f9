/*
 * Defines the player's shared globals with their starting values. InitPlayerGlobals resets the
 * settings, the font and the stored positions, and FreePlayerGlobals empties the four popup menus
 * at exit.
 */
#include "player_globals.h"

#include <cstdlib>

#include "timestamp_text.h"

forms::Form player_window;
PlayerEngine player_engine;
PlaySettings play_settings;
PrivateFont private_font;
std::string play_cache_folder;
std::string media_title, media_url, media_cookie;
skin::PopupMenu player_menu, topmost_menu, picture_menu, audio_track_menu;

int activity_time = 0;
POINT last_mouse_position = {0, 0};
int tip_lifetime = 0, tip_ticks = 0;
int total_seconds = 0, position_seconds = 0;
int buffer_percent = 0;
int hover_x = 0, last_hover_x = 0;

int control_bar_shown = 0;
int layout_ready = 0;
SIZE windowed_size = {0, 0};
POINT windowed_position = {0, 0};
int window_active = 0;

int rotation_angle = 0;
std::string native_aspect;

void InitPlayerGlobals() {
    play_settings = PlaySettings{};
    private_font = PrivateFont{};
    last_mouse_position = {0, 0};
    windowed_size = {0, 0};
    windowed_position = {0, 0};
}

void FreePlayerGlobals() {
    for (skin::PopupMenu* menu : {&player_menu, &topmost_menu, &picture_menu, &audio_track_menu})
        menu->RemoveAllItems();
}

// Reads the leading digits of the timestamp text as a number; atoi gives 0 when there are none.
int NowSeconds() { return std::atoi(TimestampText(true).c_str()); }
