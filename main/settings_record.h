// The settings file kept in memory as one record (the global app_settings).
#pragma once
#include <cstdint>
#include <string>

#include "play_settings.h"

struct FloatPosition {
    int float_x = 0;  // from the screen's right edge to the ball's left edge
    int float_y = 0;
};

struct SystemSettings {
    bool show_float = false;
    FloatPosition float_position;
    bool is_union_magnet = false;
    bool alerted_union_magnet = false;
    uint32_t relay_mix = 0;  // key material of the ajax relay; read at start, never written
};

struct DownSettings {
    std::string save_path;
    int max_down_num = 0;
    int retry_num = 0;
};

struct Settings {
    PlaySettings play;
    SystemSettings system;
    DownSettings down;
};

extern Settings app_settings;

// Fills app_settings from the file, creates the download folder, asks the association
// program for its state (waiting for it) and sets the download manager's running limit.
void LoadSettings();
// Writes the program's own system and download keys; never save_path, the float
// position or any key of the player's section.
void SaveSettings();
