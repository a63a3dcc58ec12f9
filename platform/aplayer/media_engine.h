// One engine instance: its own thread with the video window, the message loop and the
// presentation tick; the play states; the settings table; the five callbacks. The media
// itself (byte source, reader, clock, sound) is a MediaPlayback per open; the window's
// content is the PictureOutput.
//
// Every callback is raised on the engine's thread, in the order the changes happened, and
// never while the engine's lock is held; the thread never waits for another one.
#pragma once
#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aplayer_api.h"
#include "engine_settings.h"
#include "media_playback.h"
#include "picture_output.h"
#include "subtitle_loader.h"

struct EngineCallbacks {
    aplayer::MessageCallback message = nullptr;
    aplayer::StateCallback state = nullptr;
    aplayer::OpenedCallback opened = nullptr;
    aplayer::FourthCallback fourth = nullptr;
    aplayer::BufferingCallback buffering = nullptr;
};

// What the tests set before an engine opens anything (settings; a fixed duration, for a
// length no test media has: the engine reports it and ends the play there).
struct EngineSetup {
    std::map<int, std::string> settings;
    int64_t duration_ms = -1;  // -1: the media's own
};

class MediaEngine : public std::enable_shared_from_this<MediaEngine> {
public:
    // A stream plays once this much play time has arrived ahead of the position.
    static constexpr int64_t kPrerollMs = 2000;
    // A media that failed while playing is closed by the player's pause, or after this.
    static constexpr uint64_t kBrokenCloseMs = 3000;

    MediaEngine(int32_t handle, HWND parent, RECT place, EngineCallbacks callbacks, const EngineSetup& setup);

    // Starts the thread and waits, with the calling thread's messages flowing, until the
    // video window exists. False when it could not be made.
    bool Start();
    // Ends the thread without waiting for it.
    void Stop();

    int32_t handle() const { return handle_; }
    HWND window() const { return window_; }

    int32_t Open(const std::string& address);
    int32_t Close();
    int32_t Duration();
    int32_t Position();
    int32_t SetPosition(int32_t milliseconds);
    int32_t BufferProgress();
    int32_t State();
    int32_t VideoWidth();
    int32_t VideoHeight();
    int32_t Volume();
    int32_t SetVolume(int32_t volume);
    int32_t Pause();
    int32_t Play();
    int32_t SetLogo(HBITMAP logo);
    // Null for a setting the table lacks; else the value, copied for the calling thread.
    const char* GetConfig(int32_t number);
    int32_t SetConfig(int32_t number, const char* value);

    void Configure(const EngineSetup& setup);
    nlohmann::json Query();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void RunThread();
    void RunJobs();
    void Paint(HDC dc, const RECT& area);
    void Count(const char* call);

    // With the lock held.
    void Enqueue(std::function<void()> job);
    void ChangeState(int32_t state);
    void Fail(PlayFailure why);
    void CloseMedia();
    void RaiseOpened();
    void RaiseBuffering(int percent);
    void Tick();
    void UpdateBuffering(const Arrival& arrival);
    int64_t PrerollBytes(const Arrival& arrival) const;
    void StartPlaying();
    void LoadSubtitles(const std::string& path);
    void ShowSubtitle();
    void OnSubtitlesArrived();
    void OnOpened(uint64_t generation, const MediaInfo& info);
    void OnFailed(uint64_t generation, PlayFailure why);
    void OnPicture(uint64_t generation);
    // The presentation tick runs while something moves: a play, an open, a wait for bytes.
    void UpdateTimer();
    int64_t DurationMs() const;
    void Invalidate() const;

    const int32_t handle_;
    const HWND parent_;
    const RECT place_;
    const EngineCallbacks callbacks_;
    HWND window_ = nullptr;
    HANDLE ready_ = nullptr;

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    EngineSettings settings_;
    int64_t fixed_duration_ms_ = -1;
    int32_t state_ = aplayer::kStateNothing;
    uint64_t generation_ = 0;   // one per open: late reports of an earlier one are dropped
    std::string address_;
    std::shared_ptr<MediaPlayback> playback_;
    MediaInfo info_;
    bool media_open_ = false;   // "opened" raised and not closed since
    bool ended_ = false;        // played to its end: playing it again opens it anew
    bool broken_ = false;       // failed while playing: closed once the player has paused
    uint64_t broken_at_ = 0;
    bool want_play_ = false;    // playing, or to play once the preroll has come
    bool buffering_ = false;
    int64_t buffer_from_ = 0;   // the byte the preroll counts from
    int last_percent_ = -1;
    uint64_t last_report_at_ = 0;
    bool whole_reported_ = false;
    int32_t volume_ = 50;
    HBITMAP logo_ = aplayer::NoCustomLogo();
    PictureOutput picture_;     // the engine thread's alone
    SubtitleLoader subtitle_loader_;
    SubtitleTrack cues_;                   // of the subtitle file
    SubtitleTrack inner_cues_;  // of the subtitle track inside the media, as read so far
    std::string shown_subtitle_;           // UTF-8
    std::wstring drawn_subtitle_;          // as the last paint drew it
    std::string notice_;                   // why the media could not be played
    bool timer_on_ = false;                // the engine thread's alone
    std::map<std::string, int> calls_;
};
