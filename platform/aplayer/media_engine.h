// One engine instance: its own thread with the video window, the message loop and the clock;
// the play states; the settings table; a media opened from a file or streamed over http.
// It decodes nothing: a media's length in bytes gives its duration at a fixed rate, and the
// position runs by the clock at the play speed.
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

#include "aplayer_api.h"
#include "engine_settings.h"
#include "http_stream.h"

struct EngineCallbacks {
    aplayer::MessageCallback message = nullptr;
    aplayer::StateCallback state = nullptr;
    aplayer::OpenedCallback opened = nullptr;
    aplayer::FourthCallback fourth = nullptr;
    aplayer::BufferingCallback buffering = nullptr;
};

// What the tests set before an engine opens anything (settings, a fixed duration).
struct EngineSetup {
    std::map<int, std::string> settings;
    int64_t duration_ms = -1;  // -1: from the media's byte length
};

class MediaEngine : public std::enable_shared_from_this<MediaEngine> {
public:
    // Bytes of media per second of play, and how much play a stream buffers before it plays.
    static constexpr int64_t kBytesPerSecond = 128 * 1024;
    static constexpr int64_t kPrerollBytes = kBytesPerSecond;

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
    void FailOpen();
    void CloseMedia();
    void RaiseOpened();        // the "opened" report, on the engine thread
    void MediaReady();         // raises "opened" and starts playing, on the engine thread
    void RaiseBuffering(int percent);
    int64_t PositionNow() const;
    int64_t AvailableMs() const;
    void StartClock();
    void FreezeClock();
    void Tick();
    void UpdateBuffering();
    void OnStream(uint64_t generation, const StreamEvent& event);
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
    bool media_open_ = false;   // "opened" raised and not closed since
    bool has_played_ = false;   // the logo gives way once a media plays
    bool ended_ = false;        // played to its end: playing it again opens it anew
    uint64_t generation_ = 0;   // one per open: late stream reports of an earlier one are dropped
    std::string address_;
    bool streamed_ = false;
    std::shared_ptr<HttpStream> stream_;
    int64_t length_ = -1;        // body length, -1 unknown
    int64_t received_ = 0;
    bool complete_ = false;
    int kilobytes_per_second_ = 0;
    bool buffering_ = false;
    int64_t buffer_base_ = 0, buffer_target_ = 0;
    int last_percent_ = -1;
    int64_t duration_ms_ = 0;
    int64_t position_ms_ = 0;   // at clock_start_
    bool running_ = false;
    uint64_t clock_start_ = 0;  // GetTickCount64 when the clock last started
    int32_t volume_ = 50;
    HBITMAP logo_ = aplayer::NoCustomLogo();
    std::map<std::string, int> calls_;
};
