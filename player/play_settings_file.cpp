/*
 * Reads and writes section "play" of the settings file through the shared play_settings record.
 * Loading fills every field, each with its own default. Saving is split: the window size is
 * written by SaveWindowSize, and the volume by ApplyVolume as it changes.
 */
#include "play_settings_file.h"

#include "config_file.h"
#include "player_globals.h"

namespace {

int Number(const char* key, const char* default_value) {
    return ConfigNumber(ReadConfigValue("play", key, default_value));
}

bool Flag(const char* key, const char* default_value) { return ConfigBool(ReadConfigValue("play", key, default_value)); }

void Write(const char* key, const std::string& value) { WriteConfigValue("play", key, value.c_str()); }

}  // namespace

void LoadPlaySettings() {
    PlaySettings& play = play_settings;
    // Defaults are given as text and converted like stored values: a window of 900 by 500, volume
    // 80 and speed "1".
    play.front = Number("front", "1");
    play.normalize = Flag("normalize", "0");
    play.hard_decode = Flag("hard_decode", "0");
    play.speed = ReadConfigValue("play", "speed", "1");
    play.showed_desp = Flag("showed_desp", "0");
    play.window_w = Number("window_w", "900");
    play.window_h = Number("window_h", "500");
    play.video_ratio = ReadConfigValue("play", "video_ratio", "native");
    play.volume = Number("volume", "80");
}

void SavePlaySettings() {
    const PlaySettings& play = play_settings;
    Write("front", ConfigText(play.front));
    Write("normalize", ConfigText(play.normalize));
    Write("hard_decode", ConfigText(play.hard_decode));
    Write("speed", play.speed);
    Write("showed_desp", ConfigText(play.showed_desp));
}

void SaveWindowSize() {
    // Takes the live size of the window, so the next load restores the size the window had when it
    // was saved.
    play_settings.window_w = player_window.Width();
    play_settings.window_h = player_window.Height();
    Write("window_w", ConfigText(play_settings.window_w));
    Write("window_h", ConfigText(play_settings.window_h));
}
