// The player's settings of section "play" of the settings file, as one record: the player
// keeps its own copy and writes it; the main program only reads it.
#pragma once
#include <string>

struct PlaySettings {
    int volume = 0;
    int front = 0;
    bool normalize = false;
    bool hard_decode = false;
    std::string speed;
    bool showed_desp = false;
    int window_w = 0;
    int window_h = 0;
    std::string video_ratio;
};
