// The player's one wrapper of the media engine APlayerCaller.dll: creates the engine inside
// the player window, keeps its handle, opens and closes media, seeks, plays, pauses, sets the
// volume and reads and writes the engine's numbered settings (always texts). Each library
// function is bound by name at its first call; a missing library or function ends the
// program with the binding error box.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "aplayer_api.h"

// The engine settings the player reads or writes.
enum EngineSetting : int32_t {
    engine_setting_codecs_folder = 2,
    engine_setting_download_speed = 41,
    engine_setting_play_speed = 104,
    engine_setting_native_aspect = 203,
    engine_setting_aspect = 204,
    engine_setting_after_open = 207,
    engine_setting_hw_decode = 209,
    engine_setting_hw_decode_result = 211,
    engine_setting_hw_decode_type = 212,
    engine_setting_enhance_available = 301,
    engine_setting_rotation = 304,
    engine_setting_enhance = 305,
    engine_setting_306 = 306,
    engine_setting_audio_tracks = 402,
    engine_setting_audio_track = 403,
    engine_setting_subtitle_available = 501,
    engine_setting_subtitle_file = 503,
    engine_setting_subtitle_on = 504,
    engine_setting_subtitle_layout = 507,
    engine_setting_subtitle_font = 508,
    engine_setting_510 = 510,
    engine_setting_tip_available = 601,
    engine_setting_tip_on = 602,
    engine_setting_tip_x = 606,
    engine_setting_tip_y = 607,
    engine_setting_tip_text = 612,
    engine_setting_tip_style = 613,
    engine_setting_cookie = 1105,
    engine_setting_2203 = 2203,
};

inline constexpr int32_t engine_state_paused = aplayer::kStatePaused;
inline constexpr int32_t engine_state_playing = aplayer::kStatePlaying;
inline constexpr int32_t engine_state_reset = aplayer::kStateEnded;

class PlayerEngine {
public:
    int32_t Create(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height,
                   aplayer::MessageCallback on_message, aplayer::StateCallback on_state,
                   aplayer::OpenedCallback on_opened, aplayer::FourthCallback on_fourth,
                   aplayer::BufferingCallback on_buffering, int32_t value1, int32_t value2, int32_t value3);
    int32_t Destroy();
    std::string GetVersion();
    HWND GetWindow();
    int32_t Open(const std::string& address);
    int32_t Close();
    std::string GetUrl() const { return last_url_; }
    int32_t GetDuration();
    int32_t GetPosition();
    int32_t SetPosition(int32_t milliseconds);
    int32_t GetDurationShare();
    int32_t GetBufferProgress();
    std::string GetConfig(int32_t number);
    int32_t SetConfig(int32_t number, const std::string& value);
    int32_t Move(int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t GetState();
    int32_t GetVideoHeight();
    int32_t GetVideoWidth();
    int32_t GetVolume();
    int32_t SetVolume(int32_t volume);
    int32_t IsSeeking();
    int32_t Pause();
    int32_t Play();
    // logo 1 loads the bitmap file at path (0 when that fails); -1 (the default) asks for no logo.
    int32_t SetCustomLogo(intptr_t logo = -1, const std::string& path = "");
    // a and b are used only when both are given (has_pair).
    int32_t LoadSubtitle(std::string& path, bool has_pair = false, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    int32_t ShowTextTip(const std::string& text, int32_t x, int32_t y);
    int32_t HideTextTip();
    double SetSpeed(double speed = -1.0);
    int32_t SetEnhancement(int32_t value = -1);
    int32_t SetEnhancement306(int32_t value = -1);

    intptr_t handle() const { return handle_; }

private:
    int32_t SetEnhancementSetting(int32_t setting, int32_t value);

    int32_t handle_ = 0;
    HWND video_window_ = nullptr;
    std::string last_url_;
};
