/*
 * Wraps the engine library behind PlayerEngine: each method binds its library function on first
 * use, then calls it with the stored engine handle. Create stores that handle, so it must run
 * before any other call, and Destroy closes the media before freeing the engine. Settings are read
 * and written as texts through GetConfig and SetConfig. The subtitle, text tip, speed and
 * enhancement methods are built on those two calls, and Open records the address so LoadSubtitle
 * can look beside it.
 */
#include "player_engine.h"

#include <cstdlib>

#include "file_helpers.h"
#include "library_binding.h"
#include "text_items.h"

namespace {

// Built on the first call and never destroyed, so every binding refers to this one library object
// until the process ends.
OutsideLibrary& Library() {
    static OutsideLibrary* library = new OutsideLibrary("APlayerCaller.dll");
    return *library;
}

template <class Fn>
Fn Bound(const char* name) {
    return Library().Get<Fn>(name);
}

// The function pointer is a function-local static, so each enclosing method looks its library
// function up once, at its first call, and reuses it after that.
#define VELMORA_BIND(type, name) static const auto name = Bound<aplayer::type>(#name)

std::string Copy(const char* text) { return text ? text : ""; }

std::string WithoutLastExtension(const std::string& address) {
    const size_t dot = address.rfind('.');
    return dot == std::string::npos ? "" : address.substr(0, dot);
}

}  // namespace

int32_t PlayerEngine::Create(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height,
                             aplayer::MessageCallback on_message, aplayer::StateCallback on_state,
                             aplayer::OpenedCallback on_opened, aplayer::FourthCallback on_fourth,
                             aplayer::BufferingCallback on_buffering, int32_t value1, int32_t value2,
                             int32_t value3) {
    VELMORA_BIND(CreateFn, APlayer_Create);
    handle_ = static_cast<int32_t>(APlayer_Create(parent, x, y, width, height, on_message, on_state, on_opened,
                                                  on_fourth, on_buffering, value1, value2, value3));
    return handle_;
}

int32_t PlayerEngine::Destroy() {
    Close();
    VELMORA_BIND(HandleFn, APlayer_Destroy);
    return APlayer_Destroy(handle_);
}

std::string PlayerEngine::GetVersion() {
    VELMORA_BIND(TextFn, APlayer_GetVersion);
    return Copy(APlayer_GetVersion(handle_));
}

HWND PlayerEngine::GetWindow() {
    // The engine is asked again only until it returns a non-null window; that window is then
    // cached.
    if (!video_window_) {
        VELMORA_BIND(GetWindowFn, APlayer_GetWindow);
        video_window_ = APlayer_GetWindow(handle_);
    }
    return video_window_;
}

int32_t PlayerEngine::Open(const std::string& address) {
    // The engine streams https itself: the address stays as it is, so the page's cookie
    // never travels in the clear.
    last_url_ = address;
    VELMORA_BIND(OpenFn, APlayer_OpenA);
    return APlayer_OpenA(handle_, last_url_.c_str());
}

#define VELMORA_HANDLE_CALL(method, name) \
    int32_t PlayerEngine::method() { \
        VELMORA_BIND(HandleFn, name); \
        return name(handle_); \
    }

VELMORA_HANDLE_CALL(Close, APlayer_Close)
VELMORA_HANDLE_CALL(GetDuration, APlayer_GetDuration)
VELMORA_HANDLE_CALL(GetPosition, APlayer_GetPosition)
VELMORA_HANDLE_CALL(GetBufferProgress, APlayer_GetBufferProgress)
VELMORA_HANDLE_CALL(GetState, APlayer_GetState)
VELMORA_HANDLE_CALL(GetVideoHeight, APlayer_GetVideoHeight)
VELMORA_HANDLE_CALL(GetVideoWidth, APlayer_GetVideoWidth)
VELMORA_HANDLE_CALL(GetVolume, APlayer_GetVolume)
VELMORA_HANDLE_CALL(IsSeeking, APlayer_IsSeeking)
VELMORA_HANDLE_CALL(Pause, APlayer_Pause)
VELMORA_HANDLE_CALL(Play, APlayer_Play)
#undef VELMORA_HANDLE_CALL

int32_t PlayerEngine::SetPosition(int32_t milliseconds) {
    VELMORA_BIND(SetValueFn, APlayer_SetPosition);
    return APlayer_SetPosition(handle_, milliseconds);
}

int32_t PlayerEngine::SetVolume(int32_t volume) {
    VELMORA_BIND(SetValueFn, APlayer_SetVolume);
    return APlayer_SetVolume(handle_, volume);
}

int32_t PlayerEngine::GetDurationShare() {
    const std::string share = GetConfig(engine_setting_2203);
    const int32_t duration = GetDuration();
    // An empty setting gives 0. Otherwise the duration is split into as many equal parts as the
    // text has characters, and the parts whose character is not '0' are counted: duration 1000
    // with "1101" gives 1000 / 4 * 3 = 750. The integer division comes first, so 1000 with "110"
    // gives 333 * 2 = 666.
    if (share.empty()) return 0;
    int32_t counted = 0;
    for (char c : share)
        if (c != '0') ++counted;
    return duration / static_cast<int32_t>(share.size()) * counted;
}

std::string PlayerEngine::GetConfig(int32_t number) {
    VELMORA_BIND(GetConfigFn, APlayer_GetConfigA);
    return Copy(APlayer_GetConfigA(handle_, number));
}

int32_t PlayerEngine::SetConfig(int32_t number, const std::string& value) {
    VELMORA_BIND(SetConfigFn, APlayer_SetConfigA);
    return APlayer_SetConfigA(handle_, number, value.c_str());
}

int32_t PlayerEngine::Move(int32_t x, int32_t y, int32_t width, int32_t height) {
    return SetWindowPos(GetWindow(), HWND_TOP, x, y, width, height, 0) ? 1 : 0;
}

int32_t PlayerEngine::SetCustomLogo(intptr_t logo, const std::string& path) {
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(logo);
    if (logo == 1)
        bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    VELMORA_BIND(SetLogoFn, APlayer_SetCustomLogo);
    return APlayer_SetCustomLogo(handle_, bitmap);
}

int32_t PlayerEngine::LoadSubtitle(std::string& path, bool has_pair, int32_t a, int32_t b, int32_t c) {
    if (GetConfig(engine_setting_subtitle_available) != "1") return 0;
    // A blank path is filled from the opened address with .ass, then .srt: for "D:\m\a.mkv" it
    // tries "D:\m\a.ass", clears it if absent, then tries "D:\m\a.srt". The loop stops at the
    // first non-blank path, so a given path is never replaced.
    for (const char* extension : {".ass", ".srt"}) {
        if (!TrimText(path).empty()) break;
        path = WithoutLastExtension(last_url_) + extension;
        if (!FileExists(path)) path.clear();
    }
    // The path is an out-parameter, so the caller sees the trimmed path that was checked, or an
    // empty one when no candidate existed.
    path = TrimText(path);
    if (path.empty() || !FileExists(path)) return 0;
    SetConfig(engine_setting_subtitle_file, path);
    if (has_pair) SetConfig(engine_setting_subtitle_layout, "1;" + std::to_string(a) + ";" + std::to_string(b));
    SetConfig(engine_setting_510, std::to_string(c));
    SetConfig(engine_setting_subtitle_on, "1");
    return 1;
}

int32_t PlayerEngine::ShowTextTip(const std::string& text, int32_t x, int32_t y) {
    if (GetConfig(engine_setting_tip_available) != "1") return 0;
    SetConfig(engine_setting_tip_on, "1");
    SetConfig(engine_setting_tip_x, std::to_string(x));
    SetConfig(engine_setting_tip_y, std::to_string(y));
    SetConfig(engine_setting_tip_text, text);
    return 1;
}

int32_t PlayerEngine::HideTextTip() { return SetConfig(engine_setting_tip_on, "0"); }

double PlayerEngine::SetSpeed(double speed) {
    constexpr double kEpsilon = 0.0000001;
    // Zero or a negative speed, such as the default -1, only reads the current speed. Any other
    // speed is clamped to 0.1 to 20 and stored in hundredths, truncated: 1.25 is written as "125",
    // and 25 as "2000".
    if (speed > kEpsilon) {
        if (speed < 0.1 - kEpsilon) speed = 0.1;
        if (speed > 20 + kEpsilon) speed = 20;
        SetConfig(engine_setting_play_speed, std::to_string(static_cast<int>(speed * 100)));
    }
    // Read back from the engine, so the result is what the engine kept: "125" gives 1.25.
    return std::atoi(GetConfig(engine_setting_play_speed).c_str()) / 100.0;
}

int32_t PlayerEngine::SetEnhancementSetting(int32_t setting, int32_t value) {
    // -1 means enhancement is unavailable. A negative value only reads, and the result is the
    // setting's current integer (0 if it is not a number).
    if (GetConfig(engine_setting_enhance_available) != "1") return -1;
    if (value >= 0) SetConfig(setting, std::to_string(value));
    return std::atoi(GetConfig(setting).c_str());
}

int32_t PlayerEngine::SetEnhancement(int32_t value) { return SetEnhancementSetting(engine_setting_enhance, value); }

int32_t PlayerEngine::SetEnhancement306(int32_t value) { return SetEnhancementSetting(engine_setting_306, value); }
