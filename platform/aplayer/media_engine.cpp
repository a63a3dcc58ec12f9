#include "media_engine.h"

#include <algorithm>

#include "application.h"
#include "control_name.h"
#include "engine_automation.h"
#include "gbk_codec.h"
#include "gbk_text.h"
#include "hex_text.h"

namespace {

const char kVideoClass[] = "VelmoraVideoWindow";
constexpr UINT kRunJobsMessage = WM_APP + 1;
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 40;
constexpr int kPercentStep = 5;  // buffering reports rise by at least this much
constexpr int kVideoWidth = 1280, kVideoHeight = 720;

void RegisterVideoClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA info = {};
        info.cbSize = sizeof info;
        info.style = CS_DBLCLKS;
        info.lpfnWndProc = DefWindowProcA;  // replaced per window once the engine is attached
        info.hInstance = GetModuleHandleA(nullptr);
        info.hCursor = LoadCursor(nullptr, IDC_ARROW);
        info.lpszClassName = kVideoClass;
        RegisterClassExA(&info);
    });
}

std::string ClockText(int64_t ms) {
    const int64_t seconds = ms / 1000;
    char text[32];
    wsprintfA(text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
              static_cast<int>(seconds % 60));
    return text;
}

bool StartsWithScheme(const std::string& address, std::string* scheme) {
    const size_t colon = address.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    *scheme = AsciiLower(address.substr(0, colon));
    return true;
}

}  // namespace

MediaEngine::MediaEngine(int32_t handle, HWND parent, RECT place, EngineCallbacks callbacks, const EngineSetup& setup)
    : handle_(handle), parent_(parent), place_(place), callbacks_(callbacks) {
    for (const auto& [number, value] : setup.settings) settings_.Set(number, value);
    fixed_duration_ms_ = setup.duration_ms;
}

// ---- the thread and its window ----

bool MediaEngine::Start() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) return false;
    if (!forms::StartThread([self = shared_from_this()] { self->RunThread(); })) return false;
    // The child's creation may send to the parent's thread, which is this one: keep its messages flowing.
    while (MsgWaitForMultipleObjects(1, &ready_, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return window_ != nullptr;
}

void MediaEngine::Stop() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
}

void MediaEngine::RunThread() {
    RegisterVideoClass();
    // Below its siblings, so the player's controls over the video stay visible.
    HWND window = CreateWindowExA(WS_EX_NOPARENTNOTIFY, kVideoClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  place_.left, place_.top, place_.right - place_.left, place_.bottom - place_.top,
                                  parent_, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MediaEngine::WindowProc));
        forms::SetControlName(window, "video");
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetTimer(window, kClockTimer, kClockPeriodMs, nullptr);
    }
    window_ = window;
    SetEvent(ready_);
    if (!window) return;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK MediaEngine::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* engine = reinterpret_cast<MediaEngine*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!engine) return DefWindowProcA(window, message, wparam, lparam);
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST)) {
        ReportCallback(engine->handle_, 1,
                       {{"message", message}, {"wparam", static_cast<int64_t>(wparam)},
                        {"lparam", static_cast<int64_t>(lparam)}});
        if (engine->callbacks_.message) engine->callbacks_.message(message, wparam, lparam);
        return 0;  // nothing goes on to the parent, whose thread this one never waits for
    }
    switch (message) {
        case kRunJobsMessage:
            engine->RunJobs();
            return 0;
        case WM_TIMER:
            if (wparam == kClockTimer) {
                {
                    std::lock_guard<std::mutex> hold(engine->mutex_);
                    engine->Tick();
                }
                engine->RunJobs();
            }
            return 0;
        case WM_SETCURSOR:
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        case WM_MOUSEACTIVATE:
            return MA_ACTIVATE;
        case WM_CONTEXTMENU:
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT area;
            GetClientRect(window, &area);
            engine->Paint(dc, area);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            KillTimer(window, kClockTimer);
            forms::ClearControlName(window);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void MediaEngine::Enqueue(std::function<void()> job) {
    jobs_.push_back(std::move(job));
    if (window_) PostMessageA(window_, kRunJobsMessage, 0, 0);
}

// Runs on the engine's thread, each job outside the lock.
void MediaEngine::RunJobs() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

void MediaEngine::Invalidate() const {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void MediaEngine::Paint(HDC target, const RECT& area) {
    std::vector<std::string> lines;
    std::string tip;
    POINT tip_at = {0, 0};
    HBITMAP logo = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        std::string value;
        if (!has_played_) {
            logo = logo_;
        } else {
            const int64_t position = PositionNow();
            lines.push_back(address_);
            lines.push_back(ClockText(position) + " / " + ClockText(duration_ms_));
            lines.push_back("speed " + std::to_string(settings_.SpeedPercent()) + "%  volume " + std::to_string(volume_));
            settings_.Get(204, &value);
            lines.push_back("aspect " + value);
            settings_.Get(304, &value);
            lines.push_back("rotation " + value);
            if (settings_.IsOn(504) && settings_.Get(503, &value)) lines.push_back("subtitle " + value);
        }
        if (settings_.IsOn(601) && settings_.IsOn(602)) {
            settings_.Get(612, &tip);
            settings_.Get(606, &value);
            tip_at.x = std::atoi(value.c_str());
            settings_.Get(607, &value);
            tip_at.y = std::atoi(value.c_str());
        }
    }
    HDC dc = CreateCompatibleDC(target);
    HBITMAP canvas = CreateCompatibleBitmap(target, std::max<LONG>(1, area.right), std::max<LONG>(1, area.bottom));
    HGDIOBJ previous = SelectObject(dc, canvas);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &area, black);
    DeleteObject(black);
    BITMAP picture;
    if (logo && logo != aplayer::NoCustomLogo() && GetObjectA(logo, sizeof picture, &picture)) {
        HDC source = CreateCompatibleDC(target);
        HGDIOBJ old = SelectObject(source, logo);
        BitBlt(dc, (area.right - picture.bmWidth) / 2, (area.bottom - picture.bmHeight) / 2, picture.bmWidth,
               picture.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 200, 200));
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int y = area.bottom / 3;
    for (const std::string& line : lines) {
        TextOutA(dc, 20, y, line.c_str(), static_cast<int>(line.size()));
        y += 18;
    }
    if (!tip.empty()) {
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, tip_at.x, tip_at.y, tip.c_str(), static_cast<int>(tip.size()));
    }
    SelectObject(dc, font);
    BitBlt(target, 0, 0, area.right, area.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteDC(dc);
}

// ---- states and the clock (the lock held) ----

void MediaEngine::ChangeState(int32_t state) {
    const int32_t previous = state_;
    state_ = state;
    if (state == aplayer::kStatePlaying) has_played_ = true;
    Invalidate();
    Enqueue([this, previous, state] {
        ReportCallback(handle_, 2, {{"previous", previous}, {"state", state}});
        if (callbacks_.state) callbacks_.state(previous, state);
    });
}

void MediaEngine::FailOpen() {
    generation_++;
    if (stream_) stream_->Cancel();
    stream_.reset();
    media_open_ = false;
    ChangeState(aplayer::kStateEnded);
    ChangeState(aplayer::kStateNothing);
}

void MediaEngine::CloseMedia() {
    generation_++;
    if (stream_) stream_->Cancel();
    stream_.reset();
    media_open_ = false;
    ended_ = false;
    running_ = false;
    buffering_ = false;
    position_ms_ = 0;
    duration_ms_ = 0;
    kilobytes_per_second_ = 0;
    if (state_ != aplayer::kStateEnded) ChangeState(aplayer::kStateEnded);
    ChangeState(aplayer::kStateNothing);
}

void MediaEngine::RaiseOpened() {
    Enqueue([this] {
        ReportCallback(handle_, 3);
        if (callbacks_.opened) callbacks_.opened();
    });
}

void MediaEngine::MediaReady() {
    const uint64_t generation = generation_;
    media_open_ = true;
    RaiseOpened();
    Enqueue([this, generation] {
        std::lock_guard<std::mutex> hold(mutex_);
        if (generation != generation_ || state_ != aplayer::kStateOpening) return;
        position_ms_ = 0;
        running_ = !buffering_;
        clock_start_ = GetTickCount64();
        ChangeState(aplayer::kStatePlaying);
    });
}

void MediaEngine::RaiseBuffering(int percent) {
    last_percent_ = percent;
    Enqueue([this, percent] {
        ReportCallback(handle_, 5, {{"percent", percent}});
        if (callbacks_.buffering) callbacks_.buffering(percent);
    });
}

int64_t MediaEngine::AvailableMs() const {
    if (!streamed_ || complete_) return duration_ms_;
    return received_ * 1000 / kBytesPerSecond;
}

int64_t MediaEngine::PositionNow() const {
    int64_t position = position_ms_;
    if (running_) {
        const int64_t elapsed = static_cast<int64_t>(GetTickCount64() - clock_start_);
        position += elapsed * settings_.SpeedPercent() / 100;
    }
    return std::min(position, duration_ms_);
}

void MediaEngine::StartClock() {
    clock_start_ = GetTickCount64();
    running_ = !buffering_;
}

void MediaEngine::FreezeClock() {
    position_ms_ = PositionNow();
    running_ = false;
}

void MediaEngine::Tick() {
    if (state_ != aplayer::kStatePlaying || !running_) return;
    const int64_t position = PositionNow();
    const int64_t available = AvailableMs();
    if (streamed_ && !complete_ && position >= available) {
        // The clock caught up with the stream: wait for another pre-roll.
        position_ms_ = available;
        running_ = false;
        buffering_ = true;
        buffer_base_ = received_;
        buffer_target_ = received_ + kPrerollBytes;
        if (length_ >= 0) buffer_target_ = std::min(buffer_target_, length_);
        RaiseBuffering(0);
        UpdateBuffering();
    } else if (position >= duration_ms_) {
        position_ms_ = duration_ms_;
        running_ = false;
        ended_ = true;
        ChangeState(aplayer::kStateEnded);  // the media stays open
    }
    Invalidate();
}

void MediaEngine::UpdateBuffering() {
    if (!buffering_) return;
    const int64_t span = buffer_target_ - buffer_base_;
    int percent = span <= 0 || received_ >= buffer_target_ || complete_
                      ? 100
                      : static_cast<int>((received_ - buffer_base_) * 100 / span);
    percent = std::clamp(percent, 0, 100);
    if (percent < 100 && percent < last_percent_ + kPercentStep) return;
    if (percent <= last_percent_) return;
    RaiseBuffering(percent);
    if (percent < 100) return;
    buffering_ = false;
    if (state_ == aplayer::kStateOpening && !media_open_) {
        MediaReady();
    } else if (state_ == aplayer::kStatePlaying) {
        StartClock();
    }
}

void MediaEngine::OnStream(uint64_t generation, const StreamEvent& event) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (generation != generation_) return;
    switch (event.kind) {
        case StreamEvent::kStarted:
            length_ = event.length;
            duration_ms_ = fixed_duration_ms_ >= 0 ? fixed_duration_ms_
                                                   : (length_ > 0 ? length_ * 1000 / kBytesPerSecond : 0);
            buffering_ = true;
            buffer_base_ = 0;
            buffer_target_ = length_ >= 0 ? std::min(kPrerollBytes, length_) : kPrerollBytes;
            last_percent_ = -1;
            RaiseBuffering(0);
            UpdateBuffering();
            break;
        case StreamEvent::kData:
            received_ = event.received;
            kilobytes_per_second_ = event.kilobytes_per_second;
            if (length_ < 0 && fixed_duration_ms_ < 0) duration_ms_ = received_ * 1000 / kBytesPerSecond;
            UpdateBuffering();
            break;
        case StreamEvent::kComplete:
        case StreamEvent::kFailed:
            if (event.kind == StreamEvent::kFailed && !media_open_ && std::max(received_, event.received) == 0) {
                FailOpen();  // no answer, an error status, or nothing of the body
                return;
            }
            received_ = std::max(received_, event.received);
            complete_ = true;
            kilobytes_per_second_ = 0;
            if (fixed_duration_ms_ < 0 && (length_ < 0 || received_ < length_))
                duration_ms_ = received_ * 1000 / kBytesPerSecond;  // what arrived is all there is
            stream_.reset();
            UpdateBuffering();
            if (event.kind == StreamEvent::kComplete) {
                const int64_t bytes = received_;
                Enqueue([this, bytes] {
                    ReportCallback(handle_, 4, {{"value", bytes}});
                    if (callbacks_.fourth) callbacks_.fourth(static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)));
                });
            }
            break;
    }
}

// ---- the calls ----

void MediaEngine::Count(const char* call) { calls_[call]++; }

int32_t MediaEngine::Open(const std::string& address) {
    ReportCall(handle_, "OpenA", {{"address", GbkToUtf8(address)}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("OpenA");
    if (state_ != aplayer::kStateNothing) CloseMedia();
    generation_++;
    ended_ = false;
    address_ = address;
    streamed_ = false;
    length_ = -1;
    received_ = 0;
    complete_ = false;
    buffering_ = false;
    buffer_target_ = 0;
    kilobytes_per_second_ = 0;
    position_ms_ = 0;
    running_ = false;
    duration_ms_ = 0;
    ChangeState(aplayer::kStateOpening);
    std::string scheme;
    if (StartsWithScheme(address, &scheme)) {
        if (scheme != "http" && scheme != "https") {
            FailOpen();
            return 1;
        }
        streamed_ = true;
        std::string cookie;
        settings_.Get(1105, &cookie);
        const uint64_t generation = generation_;
        std::weak_ptr<MediaEngine> self = weak_from_this();
        stream_ = HttpStream::Start(address, cookie, [self, generation](const StreamEvent& event) {
            if (auto engine = self.lock()) engine->OnStream(generation, event);
        });
        if (!stream_) FailOpen();
        return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (!GetFileAttributesExA(address.c_str(), GetFileExInfoStandard, &file) ||
        (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        FailOpen();
        return 1;
    }
    length_ = static_cast<int64_t>(file.nFileSizeHigh) << 32 | file.nFileSizeLow;
    received_ = length_;
    complete_ = true;
    duration_ms_ = fixed_duration_ms_ >= 0 ? fixed_duration_ms_ : length_ * 1000 / kBytesPerSecond;
    MediaReady();
    return 1;
}

int32_t MediaEngine::Close() {
    ReportCall(handle_, "Close");
    std::lock_guard<std::mutex> hold(mutex_);
    Count("Close");
    if (state_ == aplayer::kStateNothing) return 0;
    CloseMedia();
    return 1;
}

int32_t MediaEngine::Duration() {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int32_t>(std::min<int64_t>(duration_ms_, INT32_MAX));
}

int32_t MediaEngine::Position() {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int32_t>(std::min<int64_t>(PositionNow(), INT32_MAX));
}

int32_t MediaEngine::SetPosition(int32_t milliseconds) {
    ReportCall(handle_, "SetPosition", {{"position", milliseconds}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("SetPosition");
    if (!media_open_) return 0;
    position_ms_ = std::clamp<int64_t>(milliseconds, 0, duration_ms_);
    clock_start_ = GetTickCount64();
    Invalidate();
    return 1;
}

int32_t MediaEngine::BufferProgress() {
    std::lock_guard<std::mutex> hold(mutex_);
    return buffering_ ? std::max(0, last_percent_) : (state_ == aplayer::kStateNothing ? 0 : 100);
}

int32_t MediaEngine::State() {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
}

int32_t MediaEngine::VideoWidth() {
    std::lock_guard<std::mutex> hold(mutex_);
    return media_open_ ? kVideoWidth : 0;
}

int32_t MediaEngine::VideoHeight() {
    std::lock_guard<std::mutex> hold(mutex_);
    return media_open_ ? kVideoHeight : 0;
}

int32_t MediaEngine::Volume() {
    std::lock_guard<std::mutex> hold(mutex_);
    return volume_;
}

int32_t MediaEngine::SetVolume(int32_t volume) {
    ReportCall(handle_, "SetVolume", {{"volume", volume}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("SetVolume");
    volume_ = std::clamp(volume, 0, 100);
    Invalidate();
    return 1;
}

int32_t MediaEngine::Pause() {
    ReportCall(handle_, "Pause");
    std::lock_guard<std::mutex> hold(mutex_);
    Count("Pause");
    if (!media_open_) return 0;
    if (state_ == aplayer::kStateEnded) {
        position_ms_ = 0;  // parked at the start
        running_ = false;
    } else if (state_ == aplayer::kStatePlaying) {
        FreezeClock();
    } else if (state_ != aplayer::kStatePaused) {
        return 0;
    }
    if (state_ != aplayer::kStatePaused) ChangeState(aplayer::kStatePaused);
    return 1;
}

int32_t MediaEngine::Play() {
    ReportCall(handle_, "Play");
    std::lock_guard<std::mutex> hold(mutex_);
    Count("Play");
    if (!media_open_) return 0;
    if (state_ == aplayer::kStatePlaying) return 1;
    if (state_ == aplayer::kStateEnded) position_ms_ = 0;  // from the start again
    else if (state_ != aplayer::kStatePaused) return 0;
    // The player reset its controls at the end, as after a stop: playing the media again
    // opens it anew, and the opened report lets the player read its length again.
    if (ended_) {
        ended_ = false;
        RaiseOpened();
    }
    StartClock();
    ChangeState(aplayer::kStatePlaying);
    return 1;
}

int32_t MediaEngine::SetLogo(HBITMAP logo) {
    nlohmann::json shown = nullptr;
    BITMAP picture;
    if (logo == aplayer::NoCustomLogo()) shown = "none";
    else if (logo && GetObjectA(logo, sizeof picture, &picture))
        shown = {{"width", picture.bmWidth}, {"height", picture.bmHeight}};
    ReportCall(handle_, "SetCustomLogo", {{"logo", shown}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("SetCustomLogo");
    logo_ = logo;
    Invalidate();
    return 1;
}

const char* MediaEngine::GetConfig(int32_t number) {
    thread_local std::string copy;
    std::lock_guard<std::mutex> hold(mutex_);
    if (number == 41) {
        copy = std::to_string(streamed_ && !complete_ ? kilobytes_per_second_ : 0);
        return copy.c_str();
    }
    std::string value;
    if (!settings_.Get(number, &value)) return nullptr;
    copy = value;
    return copy.c_str();
}

int32_t MediaEngine::SetConfig(int32_t number, const char* value) {
    const std::string text = value ? value : "";
    ReportCall(handle_, "SetConfigA", {{"setting", number}, {"value", GbkToUtf8(text)},
                                       {"hex", BytesToHexText(BytesOf(text))}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("SetConfigA");
    if (!value) return 0;
    const bool kept = settings_.Set(number, text);
    Invalidate();
    return kept ? 1 : 0;
}

void MediaEngine::Configure(const EngineSetup& setup) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& [number, value] : setup.settings) settings_.Set(number, value);
    if (setup.duration_ms >= 0) {
        fixed_duration_ms_ = setup.duration_ms;
        if (media_open_) duration_ms_ = setup.duration_ms;
    }
}

nlohmann::json MediaEngine::Query() {
    std::lock_guard<std::mutex> hold(mutex_);
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [number, value] : settings_.all()) table[std::to_string(number)] = GbkToUtf8(value);
    std::string tip, x, y;
    settings_.Get(612, &tip);
    settings_.Get(606, &x);
    settings_.Get(607, &y);
    return {{"handle", handle_},
            {"state", state_},
            {"position", PositionNow()},
            {"duration", duration_ms_},
            {"buffering", buffering_},
            {"volume", volume_},
            {"address", GbkToUtf8(address_)},
            {"settings", table},
            {"tip", {{"shown", settings_.IsOn(601) && settings_.IsOn(602)}, {"text", GbkToUtf8(tip)},
                     {"x", std::atoi(x.c_str())}, {"y", std::atoi(y.c_str())}}},
            {"calls", calls_},
            {"window", reinterpret_cast<uintptr_t>(window_)}};
}
