#include "media_playback.h"

#include <mfapi.h>
#include <objbase.h>

#include <algorithm>

#include "application.h"
#include "com_dispatch.h"
#include "gbk_text.h"
#include "media_byte_stream.h"

namespace {

// A picture may come this late before the clock waits for the next one.
constexpr int64_t kStallAfterMs = 120;
// How far the sound device's place may lie from the clock for the clock to follow it.
constexpr int64_t kFollowBehindMs = 1000, kFollowAheadMs = 100;

uint64_t Tick() { return GetTickCount64(); }

bool IsStreamAddress(const std::string& address) {
    const std::string lower = AsciiLower(address.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

void StartMediaFoundation() {
    static std::once_flag once;
    std::call_once(once, [] { MFStartup(MF_VERSION, MFSTARTUP_FULL); });
}

}  // namespace

MediaPlayback::MediaPlayback(std::string address, std::string cookie, PlaybackEvents events)
    : address_(std::move(address)), cookie_(std::move(cookie)), events_(std::move(events)) {}

std::shared_ptr<MediaPlayback> MediaPlayback::Start(const std::string& address, const std::string& cookie,
                                                    PlaybackEvents events) {
    auto playback = std::make_shared<MediaPlayback>(address, cookie, std::move(events));
    if (IsStreamAddress(address)) {
        playback->http_ = std::make_shared<HttpSource>(address, cookie);
        if (!playback->http_->Start()) return nullptr;
        playback->source_ = playback->http_;
    }
    if (!forms::StartThread([playback] { playback->Run(); })) return nullptr;
    return playback;
}

void MediaPlayback::Stop() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    if (source_) source_->Cancel();
}

void MediaPlayback::Run() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    StartMediaFoundation();
    if (OpenMedia()) {
        Decode();
    } else {
        ReportFailure();
    }
    reader_.reset();
    sound_.Close();
    CoUninitialize();
}

void MediaPlayback::ReportFailure() {
    bool stopped;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopped = stop_;
    }
    if (!stopped && events_.failed) events_.failed();
}

bool MediaPlayback::Audible() const { return sound_.is_open() && clock_.speed_percent() == 100; }

bool MediaPlayback::OpenMedia() {
    if (!source_) source_ = OpenFileSource(address_);
    if (!source_) return false;
    IMFByteStream* stream = CreateMediaByteStream(source_, WideFromGbk(address_), ContentTypeForName(address_));
    if (!stream) return false;
    std::string why;
    reader_ = MediaReader::Open(stream, &why);
    stream->Release();
    if (!reader_) return false;
    info_ = reader_->info();
    if (info_.track_count > 0) sound_.Open(reader_->audio_format());
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (stop_) return false;
        opened_ = true;
        sound_.Pause();  // the engine starts the play
    }
    if (events_.opened) events_.opened(info_);
    return true;
}

bool MediaPlayback::NeedsMore() {
    if (seek_to_ >= 0 || track_wanted_ >= 0) return true;
    if (ended_) return false;
    if (skip_before_ >= 0) return true;
    // However the media interleaves its sound, pictures held ahead stay within a bound.
    if (info_.has_video && frames_.size() >= kFramesHeldAtMost) return false;
    const bool audible = Audible();
    if (audible && sound_.QueuedMs() < kSoundAheadMs) return true;
    if (info_.has_video) return frames_.size() < kFramesAhead;
    // Sound heard by nobody is decoded at the pace of the clock.
    return !audible && last_time_ < clock_.Now(Tick()) + kSoundAheadMs;
}

void MediaPlayback::Decode() {
    VideoFrame frame;
    AudioBlock audio;
    for (;;) {
        int64_t seek = -1;
        int track = -1;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // Sound queued fills the device as it plays: look again now and then.
            while (!stop_ && !NeedsMore()) wake_.wait_for(hold, std::chrono::milliseconds(20));
            if (stop_) return;
            seek = seek_to_;
            track = track_wanted_;
            seek_to_ = -1;
            track_wanted_ = -1;
            if (track >= 0 && seek < 0) seek = clock_.Now(Tick());
            if (seek >= 0) {
                frames_.clear();
                ended_ = false;
                skip_before_ = seek;
                last_time_ = seek;
            }
        }
        const AudioFormat before = reader_->audio_format();
        if (track >= 0 && reader_->SelectAudioTrack(track)) {
            // The device stays open for a track of the same format.
            const AudioFormat now = reader_->audio_format();
            if (!sound_.is_open() || now.channels != before.channels || now.rate != before.rate) {
                sound_.Close();
                sound_.Open(now);
                std::lock_guard<std::mutex> hold(mutex_);
                if (!playing_) sound_.Pause();
            }
        }
        if (seek >= 0) {
            sound_.Reset();
            reader_->Seek(seek);
        }
        const MediaReader::Sample kind = reader_->Next(&frame, &audio);
        if (kind == MediaReader::kFailed) {
            ReportFailure();
            return;
        }
        Take(kind, &frame, &audio);
    }
}

void MediaPlayback::Take(MediaReader::Sample kind, VideoFrame* frame, AudioBlock* audio) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (seek_to_ >= 0) return;  // a newer seek makes this sample stale
    if (kind == MediaReader::kEnd) {
        ended_ = true;
        return;
    }
    if (kind == MediaReader::kVideo) {
        counts_.decoded++;
        last_time_ = std::max(last_time_, frame->time_ms);
        // From the key frame before the point on to the point: decoded, and only the last
        // picture before it kept, which stands for the point until the next is due.
        if (skip_before_ >= 0) {
            if (frame->time_ms < skip_before_) frames_.clear();
            else skip_before_ = -1;
        }
        frames_.push_back(std::make_shared<VideoFrame>(std::move(*frame)));
        *frame = VideoFrame();
        return;
    }
    last_time_ = std::max(last_time_, audio->time_ms);
    if (skip_before_ >= 0) {
        if (audio->time_ms < skip_before_) return;
        if (!info_.has_video) skip_before_ = -1;
    }
    if (!Audible()) return;
    const int volume = volume_;
    hold.unlock();
    sound_.Write(*audio, volume);
}

void MediaPlayback::Play() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (playing_) return;
    playing_ = true;
    clock_.Start(Tick());
    if (!stalled_) sound_.Resume();
    wake_.notify_all();
}

void MediaPlayback::Pause() {
    std::lock_guard<std::mutex> hold(mutex_);
    playing_ = false;
    clock_.Stop(Tick());
    sound_.Pause();
}

void MediaPlayback::Seek(int64_t ms) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (info_.duration_ms > 0) ms = std::min(ms, info_.duration_ms);
    ms = std::max<int64_t>(ms, 0);
    seek_to_ = ms;
    clock_.Set(ms, Tick());
    frames_.clear();
    shown_time_ = -1;
    ended_ = false;
    sound_.Reset();
    wake_.notify_all();
}

void MediaPlayback::SetSpeed(int percent) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (percent == clock_.speed_percent()) return;
    const uint64_t tick = Tick();
    clock_.SetSpeed(percent, tick);
    // Sound plays at its own pace only: at any other speed it is muted. Back at that pace,
    // the media is read again from the point reached, so that sound and pictures agree.
    sound_.Reset();
    if (percent == 100) {
        seek_to_ = clock_.Now(tick);
        frames_.clear();
        shown_time_ = -1;
    }
    wake_.notify_all();
}

void MediaPlayback::SetVolume(int volume) {
    std::lock_guard<std::mutex> hold(mutex_);
    volume_ = volume;
}

void MediaPlayback::SelectAudioTrack(int index) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (index < 0 || index >= info_.track_count) return;
    track_wanted_ = index;
    wake_.notify_all();
}

int64_t MediaPlayback::Position() {
    std::lock_guard<std::mutex> hold(mutex_);
    const int64_t now = clock_.Now(Tick());
    return info_.duration_ms > 0 ? std::min(now, info_.duration_ms) : now;
}

bool MediaPlayback::sound_playing() {
    std::lock_guard<std::mutex> hold(mutex_);
    return Audible();
}

Arrival MediaPlayback::LookAtArrival(bool with_map) { return http_ ? http_->Look(with_map) : Arrival{}; }

FrameCounts MediaPlayback::counts() {
    std::lock_guard<std::mutex> hold(mutex_);
    return counts_;
}

Presented MediaPlayback::Present() {
    std::lock_guard<std::mutex> hold(mutex_);
    Presented presented;
    if (!opened_) return presented;
    if (!playing_) {
        // Paused: a seek still shows the picture at its point once it is there.
        if (shown_time_ < 0 && skip_before_ < 0 && seek_to_ < 0 && !frames_.empty()) {
            presented.frame = frames_.front();
            shown_time_ = frames_.front()->time_ms;
            frames_.pop_front();
            counts_.drawn++;
        }
        return presented;
    }
    const uint64_t tick = Tick();
    // While the sound plays, it is the clock.
    if (!stalled_ && Audible() && sound_.QueuedMs() > 0) {
        // A device that takes the sound faster than it plays (or far slower) is no clock.
        const int64_t heard = sound_.HeardMs();
        const int64_t now = clock_.Now(tick);
        if (heard >= 0 && heard > now - kFollowBehindMs && heard < now + kFollowAheadMs) clock_.Follow(heard, tick);
    }
    int64_t now = clock_.Now(tick);
    const bool seeking = !ended_ && (seek_to_ >= 0 || skip_before_ >= 0);
    const bool pictures_late = info_.has_video && frames_.empty() && !ended_ &&
                               (shown_time_ < 0 || now > shown_time_ + kStallAfterMs);
    const bool sound_late = !info_.has_video && !ended_ && Audible() && sound_.QueuedMs() == 0;
    if ((seeking || pictures_late || sound_late) && !stalled_) {
        stalled_ = true;
        clock_.Stop(tick);
        sound_.Pause();
    } else if (stalled_ && !seeking && !pictures_late && !sound_late) {
        stalled_ = false;
        clock_.Start(tick);
        sound_.Resume();
    }
    presented.stalled = stalled_;
    now = clock_.Now(tick);
    while (frames_.size() >= 2 && frames_[1]->time_ms <= now) {
        frames_.pop_front();
        counts_.dropped++;
    }
    if (!frames_.empty() && (frames_.front()->time_ms <= now || shown_time_ < 0)) {
        presented.frame = frames_.front();
        shown_time_ = std::max(frames_.front()->time_ms, now);
        frames_.pop_front();
        counts_.drawn++;
    }
    const bool sound_done = !Audible() || sound_.QueuedMs() == 0;
    presented.ended = ended_ && frames_.empty() && sound_done && now >= last_time_;
    wake_.notify_all();
    return presented;
}
