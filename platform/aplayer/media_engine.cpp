/*
 * Runs one player instance: a thread of its own owns a child video window whose message loop runs
 * queued jobs and a present timer, while the player's calls arrive from the caller's thread and
 * change shared state under mutex_. A MediaPlayback does the decoding, and its events come back
 * through weak-pointer callbacks tagged with a generation number, so events from a media already
 * closed are dropped. Each tick presents a frame, tracks buffering for a streamed media, shows the
 * subtitle and detects the end. State changes and reports to the player are queued as jobs that
 * run on the window's thread outside the lock. Paint reads settings under the lock and draws the
 * picture, logo and overlay after releasing it.
 */
#include "media_engine.h"

#include <algorithm>

#include "application.h"
#include "com_dispatch.h"
#include "control_name.h"
#include "engine_automation.h"
#include "gbk_codec.h"
#include "gbk_text.h"
#include "hex_text.h"
#include "picture_box.h"
#include "text_items.h"
#include "utf8_wide.h"
#include "video_input.h"

namespace {

const char kVideoClass[] = "VelmoraVideoWindow";
// Posted to the video window so that RunJobs runs on the window's thread.
constexpr UINT kRunJobsMessage = WM_APP + 1;
constexpr UINT_PTR kPresentTimer = 1;
// The present timer's period; each firing runs Tick.
constexpr UINT kPresentPeriodMs = 10;
constexpr int kPercentStep = 5;  // buffering reports rise by at least this much
// A wait that brings too little for the next step is still reported this often, so that the
// player's notice (which it shows for three seconds) stays up with the current speed.
constexpr uint64_t kBufferingRepeatMs = 1000;
// The least a stream must bring before buffering counts as done, however short or small the media.
constexpr int64_t kPrerollMinBytes = 64 * 1024;
const char kTrackName[] = "\xD2\xF4\xB9\xEC";  // "音轨" in GBK

// What the video window says when a media cannot be played.
const char* NoticeOf(PlayFailure why) {
    // kCannotPlay, and any value the switch does not name, fall through to the general notice.
    switch (why) {
        case PlayFailure::kNoConnection: return "无法连接";
        case PlayFailure::kBrokenOff: return "网络中断";
        case PlayFailure::kCannotPlay: break;
    }
    return "文件无法播放";
}

// Where the engine finds FFmpeg's DLLs when the player has not named a folder: its own
// folder's codecs\, where the product carries them.
std::string DefaultCodecsFolder() {
    // FROM_ADDRESS with this function's address finds the module holding this code, which may be a
    // DLL rather than the executable; UNCHANGED_REFCOUNT leaves its reference count as it was.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DefaultCodecsFolder), &self);
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(self, path, sizeof path);
    // Zero means the call failed and a length that fills the buffer means the path was cut; either
    // way no folder is given.
    if (length == 0 || length >= sizeof path) return "";
    return FolderOfPath(std::string(path, length)) + "codecs\\";
}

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

bool StartsWithScheme(const std::string& address, std::string* scheme) {
    const size_t colon = address.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    *scheme = AsciiLower(address.substr(0, colon));
    return true;
}

std::vector<std::string> Items(const std::string& text) { return SplitText(text, ";"); }

// Missing or empty items give the default, but text that is not a number gives 0 through atoi, not
// the default.
int Number(const std::vector<std::string>& items, size_t index, int otherwise) {
    return index < items.size() && !items[index].empty() ? std::atoi(items[index].c_str()) : otherwise;
}

}  // namespace

// The setup's settings are applied in order; a negative duration_ms means no fixed length, as
// DurationMs reads it.
MediaEngine::MediaEngine(int32_t handle, HWND parent, RECT place, EngineCallbacks callbacks, const EngineSetup& setup)
    : handle_(handle), parent_(parent), place_(place), callbacks_(callbacks) {
    for (const auto& [number, value] : setup.settings) settings_.Set(number, value);
    fixed_duration_ms_ = setup.duration_ms;
}

// ---- the thread and its window ----

bool MediaEngine::Start() {
    // Manual-reset event that RunThread signals once the window exists or its creation failed.
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready_) return false;
    // The thread holds a shared_ptr, so the engine outlives its message loop.
    if (!forms::StartThread([self = shared_from_this()] { self->RunThread(); })) return false;
    // The child's creation may send to the parent's thread, which is this one: keep its messages flowing.
    while (MsgWaitForMultipleObjects(1, &ready_, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Null when the window could not be created, in which case the thread has already returned.
    return window_ != nullptr;
}

void MediaEngine::Stop() {
    // WM_CLOSE destroys the window and WM_DESTROY posts the quit that ends the thread's loop.
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
}

void MediaEngine::RunThread() {
    RegisterVideoClass();
    // Below its siblings, so the player's controls over the video stay visible.
    HWND window = CreateWindowExA(WS_EX_NOPARENTNOTIFY, kVideoClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  place_.left, place_.top, place_.right - place_.left, place_.bottom - place_.top,
                                  parent_, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) {
        // The engine pointer is stored before the procedure is swapped, so WindowProc finds it for
        // every message it receives.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MediaEngine::WindowProc));
        forms::SetControlName(window, "video");
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Written before SetEvent, so Start reads it only after the thread has set it.
    window_ = window;
    SetEvent(ready_);
    if (!window) return;
    MSG msg;
    // GetMessageA returns 0 on WM_QUIT and -1 on error; either ends the thread.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK MediaEngine::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* engine = reinterpret_cast<MediaEngine*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!engine) return DefWindowProcA(window, message, wparam, lparam);
    // When the input is reported as handled, none of the cases below see it.
    if (ForwardVideoInput(engine->handle_, engine->callbacks_.message, message, wparam, lparam)) return 0;
    switch (message) {
        case kRunJobsMessage:
            engine->RunJobs();
            engine->UpdateTimer();
            return 0;
        case WM_TIMER:
            if (wparam == kPresentTimer) {
                {
                    // Tick runs under the lock; RunJobs runs after it is released, since RunJobs
                    // takes the lock itself and its jobs call the player's callbacks.
                    std::lock_guard<std::mutex> hold(engine->mutex_);
                    engine->Tick();
                }
                engine->RunJobs();
                engine->UpdateTimer();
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
            // Nothing is erased before WM_PAINT, so the area is drawn only once, by Paint.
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
            KillTimer(window, kPresentTimer);
            forms::ClearControlName(window);
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The callers shown hold mutex_, which guards jobs_. Each job posts a message, but RunJobs drains
// the whole queue, so later messages may find it empty; while window_ is null the job waits for
// the next message.
void MediaEngine::Enqueue(std::function<void()> job) {
    jobs_.push_back(std::move(job));
    if (window_) PostMessageA(window_, kRunJobsMessage, 0, 0);
}

// Runs on the engine's thread, each job outside the lock.
void MediaEngine::RunJobs() {
    // The lock is taken per job and released before it runs, so a job can lock mutex_ itself, as
    // OnPicture's does, or enqueue more, which this loop also runs.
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

void MediaEngine::UpdateTimer() {
    bool needed;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Ticks are wanted while opening, playing, buffering or broken; broken needs them so that
        // Tick can close the media after kBrokenCloseMs. A paused media that is not buffering gets
        // none.
        needed = playback_ && (state_ == aplayer::kStateOpening || state_ == aplayer::kStatePlaying || buffering_ ||
                               broken_);
    }
    // timer_on_ is only read and written on the window's thread.
    if (needed == timer_on_) return;
    timer_on_ = needed;
    if (needed) SetTimer(window_, kPresentTimer, kPresentPeriodMs, nullptr);
    else KillTimer(window_, kPresentTimer);
}

void MediaEngine::Invalidate() const {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void MediaEngine::Paint(HDC target, const RECT& area) {
    Overlay overlay;
    HBITMAP logo = nullptr;
    int aspect_x = 0, aspect_y = 0, rotation = 0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Once the media is closed, its last picture is no longer drawn.
        if (!media_open_) picture_.Clear();
        std::string value;
        // The NoCustomLogo value is drawn as no logo.
        logo = logo_ == aplayer::NoCustomLogo() ? nullptr : logo_;
        settings_.Get(204, &value);
        // Setting 204, when it parses as an aspect, overrides the media's own.
        if (!ParseAspect(value.c_str(), &aspect_x, &aspect_y)) {
            aspect_x = info_.aspect_x;
            aspect_y = info_.aspect_y;
        }
        settings_.Get(304, &value);
        rotation = std::atoi(value.c_str());
        // Any other angle draws unrotated.
        if (rotation != 90 && rotation != 180 && rotation != 270) rotation = 0;
        // Setting 613's second and third items give the tip's size and colour: "x;20;255" gives
        // size 20 and colour 255; missing items give 12 and white, and the size is kept within 6
        // to 72.
        if (settings_.IsOn(601) && settings_.IsOn(602)) {
            settings_.Get(612, &value);
            overlay.tip = WideFromGbk(value);
            settings_.Get(606, &value);
            overlay.tip_at.x = std::atoi(value.c_str());
            settings_.Get(607, &value);
            overlay.tip_at.y = std::atoi(value.c_str());
            settings_.Get(613, &value);
            const auto style = Items(value);
            overlay.tip_size = std::clamp(Number(style, 1, 12), 6, 72);
            overlay.tip_colour = static_cast<COLORREF>(Number(style, 2, 0xFFFFFF));
        }
        if (!notice_.empty()) overlay.notice = WideFromGbk(notice_);
        // Setting 507's items place the subtitle in percent of the area (50 and 92 by default);
        // setting 508 gives face, size (16 by default, kept within 6 to 96) and colour.
        if (!shown_subtitle_.empty()) {
            overlay.subtitle = WideOfUtf8(shown_subtitle_);
            settings_.Get(507, &value);
            const auto layout = Items(value);
            overlay.subtitle_x_percent = Number(layout, 1, 50);
            overlay.subtitle_y_percent = Number(layout, 2, 92);
            settings_.Get(508, &value);
            const auto font = Items(value);
            if (!font.empty() && !font[0].empty()) overlay.subtitle_face = WideFromGbk(font[0]);
            overlay.subtitle_size = std::clamp(Number(font, 1, 16), 6, 96);
            overlay.subtitle_colour = static_cast<COLORREF>(Number(font, 2, 0xFFFFFF));
        }
        // Recorded so that Query reports what was last drawn.
        drawn_subtitle_ = overlay.subtitle;
    }
    picture_.Paint(target, area, logo, aspect_x, aspect_y, rotation, overlay);
}

// ---- states and the play (the lock held) ----

void MediaEngine::ChangeState(int32_t state) {
    // Called with the lock held: the state and the redraw take effect now, while the report and
    // the player's callback wait for the window's thread.
    const int32_t previous = state_;
    state_ = state;
    Invalidate();
    Enqueue([this, previous, state] {
        ReportCallback(handle_, 2, {{"previous", previous}, {"state", state}});
        if (callbacks_.state) callbacks_.state(previous, state);
    });
}

void MediaEngine::CloseMedia() {
    // Bumped first, so events from the playback being dropped no longer match.
    generation_++;
    if (playback_) playback_->Stop();
    playback_.reset();
    media_open_ = false;
    broken_ = false;
    ended_ = false;
    want_play_ = false;
    buffering_ = false;
    info_ = MediaInfo();
    // The player sees Ended before Nothing: Playing gives Ended then Nothing, while a media
    // already Ended gives only Nothing.
    if (state_ != aplayer::kStateEnded) ChangeState(aplayer::kStateEnded);
    ChangeState(aplayer::kStateNothing);
}

// A media that cannot be opened or decoded, or a stream that broke off. One that was
// playing stays open in state 6 a moment, so that the player's reset (which pauses) takes
// hold as after an end; the pause, or the next tick after a while, closes it.
void MediaEngine::Fail(PlayFailure why) {
    // The notice is kept past a close, so the window still says why; Open clears it.
    notice_ = NoticeOf(why);
    Invalidate();
    // A media still opening, or never opened, is closed at once.
    if (!media_open_ || state_ == aplayer::kStateOpening || !playback_) {
        CloseMedia();
        return;
    }
    playback_->Pause();
    broken_ = true;
    // Read by Tick to close the broken media after kBrokenCloseMs.
    broken_at_ = GetTickCount64();
    want_play_ = false;
    ChangeState(aplayer::kStateEnded);
}

void MediaEngine::RaiseOpened() {
    Enqueue([this] {
        ReportCallback(handle_, 3);
        if (callbacks_.opened) callbacks_.opened();
    });
}

void MediaEngine::RaiseBuffering(int percent) {
    // UpdateBuffering compares against these for the step and the repeat interval.
    last_percent_ = percent;
    last_report_at_ = GetTickCount64();
    Enqueue([this, percent] {
        ReportCallback(handle_, 5, {{"percent", percent}});
        if (callbacks_.buffering) callbacks_.buffering(percent);
    });
}

// A fixed length from the setup, when 0 or more, wins over the media's own.
int64_t MediaEngine::DurationMs() const { return fixed_duration_ms_ >= 0 ? fixed_duration_ms_ : info_.duration_ms; }

int64_t MediaEngine::PrerollBytes(const Arrival& arrival) const {
    // The media's average byte rate over kPrerollMs: a 10,000,000-byte media of 100,000 ms carries
    // 100 bytes per ms, so the preroll is 100 × kPrerollMs bytes, never under 64 KiB; an unknown
    // length or duration gives the minimum.
    if (arrival.length <= 0 || info_.duration_ms <= 0) return kPrerollMinBytes;
    return std::max(kPrerollMinBytes, arrival.length * kPrerollMs / info_.duration_ms);
}

void MediaEngine::StartPlaying() {
    // Playing again while already playing does nothing.
    if (!playback_ || state_ == aplayer::kStatePlaying) return;
    playback_->Play();
    ChangeState(aplayer::kStatePlaying);
}

void MediaEngine::OnOpened(uint64_t generation, const MediaInfo& info) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A mismatch means a newer Open or a close came first; a null playback means the media was
    // closed.
    if (generation != generation_ || !playback_) return;
    info_ = info;
    media_open_ = true;
    // The media's own values, which the player reads after the open.
    settings_.Set(203, info.aspect_x > 0 ? std::to_string(info.aspect_x) + ";" + std::to_string(info.aspect_y) : "");
    std::string tracks;
    for (int track = 1; track <= info.track_count; ++track)
        tracks += (track > 1 ? ";" : "") + std::string(kTrackName) + std::to_string(track);
    settings_.Set(402, tracks);
    settings_.Set(403, "0");
    playback_->SetVolume(volume_);
    playback_->SetSpeed(settings_.SpeedPercent());
    RaiseOpened();
    // A streamed media waits until UpdateBuffering reaches 100 before it plays; a local one plays
    // now if Open or Play asked for it.
    if (!playback_->streamed() && want_play_) StartPlaying();
}

void MediaEngine::OnFailed(uint64_t generation, PlayFailure why) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (generation != generation_) return;
    Fail(why);
}

void MediaEngine::OnPicture(uint64_t generation) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (generation != generation_) return;
    // The clock stands, so no tick runs: the picture of a seek's point is shown now.
    Enqueue([this] {
        std::lock_guard<std::mutex> hold(mutex_);
        Tick();
    });
}

void MediaEngine::UpdateBuffering(const Arrival& arrival) {
    if (!playback_ || !playback_->streamed()) return;
    // Reported once per Open; the callback's value is capped at INT32_MAX.
    if (arrival.whole && !whole_reported_) {
        whole_reported_ = true;
        const int64_t bytes = arrival.length;
        Enqueue([this, bytes] {
            ReportCallback(handle_, 4, {{"value", bytes}});
            if (callbacks_.fourth) callbacks_.fourth(static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)));
        });
    }
    if (!buffering_) return;
    const int64_t preroll = PrerollBytes(arrival);
    // The wait covers the preroll, but never more than what is left from buffer_from_ to the end,
    // and at least 1 byte, so the division below is never by zero: length 1,000,000, buffer_from_
    // 980,000 and a preroll of 65,536 give 20,000.
    const int64_t span = arrival.length >= 0 ? std::min(preroll, std::max<int64_t>(1, arrival.length - buffer_from_)) : preroll;
    // While the media opens, its demuxer reads here and there (its head, its tail, its
    // middle), each place a fetch of its own: what has arrived counts, wherever it lies.
    // Once open, the play waits at one place.
    const int64_t come = media_open_ ? arrival.fetch_at - buffer_from_ : arrival.received;
    // Everything has come when the whole media has, or when the open media has no fetch still
    // running.
    const bool all_come = arrival.whole || (media_open_ && !arrival.fetching);
    // Example: 32,768 bytes come against a span of 65,536 gives 50.
    int percent = all_come ? 100 : static_cast<int>(std::clamp<int64_t>(come * 100 / span, 0, 100));
    // The first picture opens the media: a stream plays once it is open and its preroll came.
    if (percent >= 100 && state_ == aplayer::kStateOpening && !media_open_) percent = 99;
    // A report never goes lower than the last one.
    percent = std::max(percent, last_percent_);
    // Below 100 a rise must be at least kPercentStep: after 40, 43 is held back until a second has
    // passed, while 45 is reported at once; 100 is reported once.
    const bool rose = percent >= 100 ? percent > last_percent_ : percent >= last_percent_ + kPercentStep;
    if (!rose && GetTickCount64() - last_report_at_ < kBufferingRepeatMs) return;
    RaiseBuffering(percent);
    if (percent < 100) return;
    // At 100 the buffering ends, and the play starts if it is wanted, the media is open and has
    // not ended.
    buffering_ = false;
    if (want_play_ && media_open_ && state_ != aplayer::kStatePlaying && !ended_) StartPlaying();
}

void MediaEngine::Tick() {
    if (!playback_) return;
    if (broken_) {
        // A broken media stays open only until kBrokenCloseMs has passed.
        if (GetTickCount64() - broken_at_ >= kBrokenCloseMs) CloseMedia();
        return;
    }
    // Nothing is presented before the media opens; a default Presented has no frame and no end.
    const Presented presented = media_open_ ? playback_->Present() : Presented{};
    if (playback_->streamed()) {
        const Arrival arrival = playback_->LookAtArrival();
        // The play stalls while the reader waits for bytes: buffering from where it reads.
        if (!buffering_ && state_ == aplayer::kStatePlaying && presented.stalled && arrival.waiting &&
            !arrival.whole) {
            buffering_ = true;
            // Percents are then counted from the offset the reader waits at.
            buffer_from_ = arrival.wait_offset;
            RaiseBuffering(0);
        }
        UpdateBuffering(arrival);
    }
    if (!media_open_) return;
    // What had come of a stream that broke off has played.
    if (presented.failed) {
        Fail(playback_->StreamFailure());
        return;
    }
    if (presented.frame) {
        picture_.Show(presented.frame);
        Invalidate();
    }
    ShowSubtitle();
    // A length a test gave ends the play there too.
    const bool at_fixed_end = fixed_duration_ms_ >= 0 && playback_->Position() >= fixed_duration_ms_;
    // Only a playing media ends here; ended_ lets a later Play raise the opened report again.
    if ((presented.ended || at_fixed_end) && state_ == aplayer::kStatePlaying) {
        ended_ = true;
        want_play_ = false;
        playback_->Pause();
        ChangeState(aplayer::kStateEnded);  // the media stays open
    }
}

// The subtitle follows the clock: a file's when one is loaded and shown, else the track inside the media.
void MediaEngine::ShowSubtitle() {
    std::vector<SubtitleCue> cues;
    // Cues the media hands over are added to those it gave before.
    if (playback_->TakeCues(&cues)) inner_cues_.Add(std::move(cues));
    // The file's cues are used only when setting 504 is on and some were loaded.
    const SubtitleTrack& shown = settings_.IsOn(504) && !cues_.empty() ? cues_ : inner_cues_;
    const std::string subtitle = shown.TextAt(playback_->Position());
    if (subtitle != shown_subtitle_) {
        shown_subtitle_ = subtitle;
        Invalidate();
    }
}

// The file is read on a thread of its own: the caller's window keeps answering meanwhile.
void MediaEngine::LoadSubtitles(const std::string& path) {
    // The old file's cues go at once; the new ones arrive through OnSubtitlesArrived, and the weak
    // pointer keeps an engine already destroyed from being touched.
    cues_ = SubtitleTrack();
    std::weak_ptr<MediaEngine> self = weak_from_this();
    subtitle_loader_.Load(path, [self] {
        if (auto engine = self.lock()) engine->OnSubtitlesArrived();
    });
}

void MediaEngine::OnSubtitlesArrived() {
    std::lock_guard<std::mutex> hold(mutex_);
    // A redraw is asked for only when the loader handed cues over.
    if (subtitle_loader_.Take(&cues_)) Invalidate();
}

// ---- the calls ----

void MediaEngine::Count(const char* call) { calls_[call]++; }

// Returns 1 even when the open fails: the failure reaches the player as state changes and a
// notice.
int32_t MediaEngine::Open(const std::string& address) {
    ReportCall(handle_, "OpenA", {{"address", GbkToUtf8(address)}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("OpenA");
    if (state_ != aplayer::kStateNothing) CloseMedia();
    // Bumped again after CloseMedia's bump, so the events built below carry the generation this
    // open owns.
    generation_++;
    address_ = address;
    ended_ = false;
    want_play_ = true;
    whole_reported_ = false;
    notice_.clear();
    inner_cues_ = SubtitleTrack();
    ChangeState(aplayer::kStateOpening);
    std::string scheme;
    if (StartsWithScheme(address, &scheme) && scheme != "http" && scheme != "https") {
        Fail(PlayFailure::kCannotPlay);
        return 1;
    }
    std::string cookie;
    settings_.Get(1105, &cookie);
    const uint64_t generation = generation_;
    std::weak_ptr<MediaEngine> self = weak_from_this();
    PlaybackEvents events;
    events.opened = [self, generation](const MediaInfo& info) {
        if (auto engine = self.lock()) engine->OnOpened(generation, info);
    };
    events.failed = [self, generation](PlayFailure why) {
        if (auto engine = self.lock()) engine->OnFailed(generation, why);
    };
    events.picture = [self, generation] {
        if (auto engine = self.lock()) engine->OnPicture(generation);
    };
    std::string codecs;
    settings_.Get(2, &codecs);
    // An empty setting 2 means the codecs folder next to this module.
    playback_ = MediaPlayback::Start(address, cookie, codecs.empty() ? DefaultCodecsFolder() : codecs, std::move(events));
    if (!playback_) {
        // A playback that cannot start is reported as no connection.
        Fail(PlayFailure::kNoConnection);
        return 1;
    }
    // A streamed media starts buffering from its first byte and reports 0 at once.
    if (playback_->streamed()) {
        buffering_ = true;
        buffer_from_ = 0;
        last_percent_ = -1;
        RaiseBuffering(0);
    }
    return 1;
}

int32_t MediaEngine::Close() {
    ReportCall(handle_, "Close");
    std::lock_guard<std::mutex> hold(mutex_);
    Count("Close");
    // Closing with nothing open returns 0.
    if (state_ == aplayer::kStateNothing) return 0;
    CloseMedia();
    return 1;
}

int32_t MediaEngine::Duration() {
    std::lock_guard<std::mutex> hold(mutex_);
    return media_open_ ? static_cast<int32_t>(std::min<int64_t>(DurationMs(), INT32_MAX)) : 0;
}

int32_t MediaEngine::Position() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!media_open_ || !playback_) return 0;
    // The clock is kept within the length: 101,000 ms on a 100,000 ms media gives 100,000.
    return static_cast<int32_t>(std::clamp<int64_t>(playback_->Position(), 0, std::min<int64_t>(DurationMs(), INT32_MAX)));
}

int32_t MediaEngine::SetPosition(int32_t milliseconds) {
    ReportCall(handle_, "SetPosition", {{"position", milliseconds}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("SetPosition");
    if (!media_open_ || !playback_ || broken_) return 0;
    // The point is kept within the media's own length, not the fixed one.
    playback_->Seek(std::clamp<int64_t>(milliseconds, 0, info_.duration_ms));
    Invalidate();
    return 1;
}

int32_t MediaEngine::BufferProgress() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Outside buffering, 100 is given whenever something is opening or open.
    return buffering_ ? std::max(0, last_percent_) : (state_ == aplayer::kStateNothing ? 0 : 100);
}

int32_t MediaEngine::State() {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
}

int32_t MediaEngine::VideoWidth() {
    std::lock_guard<std::mutex> hold(mutex_);
    return media_open_ ? info_.width : 0;
}

int32_t MediaEngine::VideoHeight() {
    std::lock_guard<std::mutex> hold(mutex_);
    return media_open_ ? info_.height : 0;
}

int32_t MediaEngine::Volume() {
    std::lock_guard<std::mutex> hold(mutex_);
    return volume_;
}

int32_t MediaEngine::SetVolume(int32_t volume) {
    ReportCall(handle_, "SetVolume", {{"volume", volume}});
    std::lock_guard<std::mutex> hold(mutex_);
    Count("SetVolume");
    // Kept across opens; OnOpened hands it to each new playback.
    volume_ = std::clamp(volume, 0, 100);
    if (playback_) playback_->SetVolume(volume_);
    return 1;
}

int32_t MediaEngine::Pause() {
    ReportCall(handle_, "Pause");
    std::lock_guard<std::mutex> hold(mutex_);
    Count("Pause");
    if (!media_open_ || !playback_) return 0;
    // Pausing a broken media closes it, as Fail describes.
    if (broken_) {
        CloseMedia();
        return 1;
    }
    if (state_ == aplayer::kStateEnded) {
        // An ended media goes to Paused at its start.
        playback_->Seek(0);  // parked at the start
    } else if (state_ == aplayer::kStatePlaying) {
        playback_->Pause();
    } else if (state_ != aplayer::kStatePaused) {
        // Neither opening nor nothing open can pause.
        return 0;
    }
    want_play_ = false;
    if (state_ != aplayer::kStatePaused) ChangeState(aplayer::kStatePaused);
    return 1;
}

int32_t MediaEngine::Play() {
    ReportCall(handle_, "Play");
    std::lock_guard<std::mutex> hold(mutex_);
    Count("Play");
    if (!media_open_ || !playback_ || broken_) return 0;
    if (state_ == aplayer::kStatePlaying) return 1;
    // An ended media plays from its start; a media that is opening cannot be played.
    if (state_ == aplayer::kStateEnded) playback_->Seek(0);  // from the start again
    else if (state_ != aplayer::kStatePaused) return 0;
    // The player reset its controls at the end, as after a stop: playing the media again
    // opens it anew, and the opened report lets the player read its length again.
    if (ended_) {
        ended_ = false;
        RaiseOpened();
    }
    want_play_ = true;
    StartPlaying();
    return 1;
}

int32_t MediaEngine::SetLogo(HBITMAP logo) {
    nlohmann::json shown = nullptr;
    BITMAP picture;
    // The call is reported as "none" for the NoCustomLogo value, as a size for a bitmap GetObjectA
    // can read, and as null otherwise.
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
    // The returned pointer stays valid until the same thread calls GetConfig again.
    thread_local std::string copy;
    std::lock_guard<std::mutex> hold(mutex_);
    // Settings 41 and 2203 are built live from the arrival: 41 gives its kilobytes per second,
    // 2203 its share map, or 100 '1' characters for an open local media.
    if (number == 41 || number == 2203) {
        const Arrival arrival = playback_ ? playback_->LookAtArrival(number == 2203) : Arrival{};
        if (number == 41) copy = std::to_string(arrival.kilobytes_per_second);
        else copy = playback_ && !playback_->streamed() && media_open_ ? std::string(100, '1') : arrival.share_map;
        return copy.c_str();
    }
    std::string value;
    // A setting the table does not hold gives null.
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
    // A null value is reported as empty text and then refused.
    if (!value) return 0;
    const bool kept = settings_.Set(number, text);
    if (!kept) return 0;
    // Only settings 104, 403 and 503 act beyond being stored: the speed, the audio track and a
    // subtitle file to load.
    if (number == 104 && playback_) playback_->SetSpeed(settings_.SpeedPercent());
    if (number == 403 && playback_) playback_->SelectAudioTrack(std::atoi(text.c_str()));
    if (number == 503) LoadSubtitles(text);
    Invalidate();
    return 1;
}

void MediaEngine::Configure(const EngineSetup& setup) {
    std::lock_guard<std::mutex> hold(mutex_);
    // A negative duration leaves the fixed length as it was.
    for (const auto& [number, value] : setup.settings) settings_.Set(number, value);
    if (setup.duration_ms >= 0) fixed_duration_ms_ = setup.duration_ms;
}

// A snapshot of state, settings, arrival and call counts, with its GBK text turned into UTF-8.
nlohmann::json MediaEngine::Query() {
    std::lock_guard<std::mutex> hold(mutex_);
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [number, value] : settings_.all()) table[std::to_string(number)] = GbkToUtf8(value);
    std::string tip, x, y;
    settings_.Get(612, &tip);
    settings_.Get(606, &x);
    settings_.Get(607, &y);
    const FrameCounts counts = playback_ ? playback_->counts() : FrameCounts{};
    const Arrival arrival = playback_ ? playback_->LookAtArrival() : Arrival{};
    return {{"handle", handle_},
            {"state", state_},
            {"position", media_open_ && playback_ ? playback_->Position() : 0},
            {"duration", media_open_ ? DurationMs() : 0},
            {"buffering", buffering_},
            {"volume", volume_},
            {"address", GbkToUtf8(address_)},
            {"video", {{"width", info_.width}, {"height", info_.height}}},
            {"tracks", info_.track_count},
            {"subtitles", {{"tracks", info_.subtitle_tracks}, {"shown", info_.subtitle_track}}},
            {"notice", GbkToUtf8(notice_)},
            {"sound", playback_ && playback_->sound_playing()},
            {"frames", {{"decoded", counts.decoded}, {"drawn", counts.drawn}, {"dropped", counts.dropped}}},
            {"arrival", {{"length", arrival.length}, {"held", arrival.held}, {"fetching", arrival.fetching},
                         {"fetch_at", arrival.fetch_at}, {"kilobytes_per_second", arrival.kilobytes_per_second},
                         {"failed", arrival.failed}}},
            {"settings", table},
            {"tip", {{"shown", settings_.IsOn(601) && settings_.IsOn(602)}, {"text", GbkToUtf8(tip)},
                     {"x", std::atoi(x.c_str())}, {"y", std::atoi(y.c_str())}}},
            {"subtitle", Utf8Of(drawn_subtitle_)},
            {"calls", calls_},
            {"window", reinterpret_cast<uintptr_t>(window_)}};
}
