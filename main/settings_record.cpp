/*
 * Moves the settings between the config file and app_settings. LoadSettings reads each key with a
 * default text and converts numbers and flags through the config helpers; it also creates the save
 * folder and copies the running limit to the download manager. SaveSettings writes back only five
 * keys, the ones the settings window changes; save_path is written through SaveSettingsSavePath
 * instead.
 */
#include "settings_record.h"

#include "ajax_relay.h"
#include "config_file.h"
#include "download_manager.h"
#include "file_helpers.h"
#include "magnet_association.h"
#include "run_folder.h"

namespace {

// The default is text as well, so "5" gives max_down_num 5 when the file holds no value for the
// key.
int Number(const char* section, const char* key, const char* default_value) {
    return ConfigNumber(ReadConfigValue(section, key, default_value));
}

bool Flag(const char* section, const char* key, const char* default_value) {
    return ConfigBool(ReadConfigValue(section, key, default_value));
}

}  // namespace

void LoadSettings() {
    DownSettings& down = app_settings.down;
    down.save_path = ReadConfigValue("down", "save_path", (RunFolder() + "\\down\\").c_str());
    if (!IsDirectory(down.save_path)) EnsureDirectory(down.save_path);
    down.max_down_num = Number("down", "max_down_num", "5");
    down.retry_num = Number("down", "retry_num", "1");
    // Copied so the manager's limit matches the setting from the start; the settings window later
    // sets both together.
    download_manager.max_running = down.max_down_num;

    PlaySettings& play = app_settings.play;
    play.volume = Number("play", "volume", "80");

    SystemSettings& system = app_settings.system;
    system.show_float = Flag("system", "show_float", "1");
    system.float_position.float_x = Number("system", "float_x", "100");
    system.float_position.float_y = Number("system", "float_y", "100");
    // Taken from the association program's answer, not from the file, so the is_union_magnet key
    // that SaveSettings writes is never read back here.
    system.is_union_magnet = QueryMagnetAssociation();
    system.alerted_union_magnet = Flag("system", "alerted_union_magnet", "1");
    system.relay_mix = ParseRelayMix(ReadConfigValue("system", "relay_mix", ""));

    play.front = Number("play", "front", "1");
    play.normalize = Flag("play", "normalize", "0");
    play.hard_decode = Flag("play", "hard_decode", "0");
    play.speed = ReadConfigValue("play", "speed", "1");
    play.showed_desp = Flag("play", "showed_desp", "0");
    play.window_w = Number("play", "window_w", "900");
    play.window_h = Number("play", "window_h", "500");
    play.video_ratio = ReadConfigValue("play", "video_ratio", "native");
}

void SaveSettings() {
    const SystemSettings& system = app_settings.system;
    WriteConfigValue("system", "show_float", ConfigText(system.show_float).c_str());
    WriteConfigValue("system", "is_union_magnet", ConfigText(system.is_union_magnet).c_str());
    WriteConfigValue("system", "alerted_union_magnet", ConfigText(system.alerted_union_magnet).c_str());
    WriteConfigValue("down", "max_down_num", ConfigText(app_settings.down.max_down_num).c_str());
    WriteConfigValue("down", "retry_num", ConfigText(app_settings.down.retry_num).c_str());
}
