#include "media_playback.h"

#include <algorithm>

#include "application.h"
#include "ffmpeg_library.h"
#include "gbk_text.h"
#include "sound_decoder.h"

namespace {

// A picture may come this late before the clock waits for the next one.
constexpr int64_t kStallAfterMs = 120;
// How far the sound device's place may lie from the clock for the clock to follow it.
constexpr int64_t kFollowBehindMs = 1000, kFollowAheadMs = 100;
// While playing, the thread looks again this often even when nothing woke it: the sound
// device drains on its own.
constexpr auto kLookAgain = std::chrono::milliseconds(20);

uint64_t Tick() { return GetTickCount64(); }

bool IsStreamAddress(const std::string& address) {
    const std::string lower = AsciiLower(address.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// The name the probe may go by: the file's name, or the address's path without its query.
std::string NameHint(const std::string& address) {
    const std::string path = address.substr(0, address.find_first_of("?#"));
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

MediaPlayback::MediaPlayback(std::string address, std::string cookie, std::string codecs, PlaybackEvents events)
    : address_(std::move(address)), cookie_(std::move(cookie)), codecs_(std::move(codecs)), events_(std::move(events)) {}

std::shared_ptr<MediaPlayback> MediaPlayback::Start(const std::string& address, const std::string& cookie,
                                                    const std::string& codecs, PlaybackEvents events) {
    auto playback = std::make_shared<MediaPlayback>(address, cookie, codecs, std::move(events));
    if (IsStreamAddress(address)) {
        playback->http_ = std::make_shared<HttpSource>(address, cookie);
        if (!playback->http_->Start()) return nullptr;
        playback->source_ = playback->http_;
    }
    if (!forms::StartThread([playback] { playback->Run(); })) return nullptr;
    return playback;
}

void MediaPlayback::Stop() {
    std::shared_ptr<ByteSource> source;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        wake_.notify_all();
        source = source_;  // the media's thread may be setting it
    }
    if (source) source->Cancel();
}

void MediaPlayback::Run() {
    PlayFailure why = PlayFailure::kCannotPlay;
    if (OpenMedia(&why)) {
        Decode();
    } else {
        ReportFailure(why);
    }
    std::unique_ptr<MediaReader> reader;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        opened_ = false;
        ClearFrames();
        reader = std::move(reader_);
    }
    reader.reset();
    sound_.Close();
}

void MediaPlayback::ReportFailure(PlayFailure why) {
    bool stopped;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopped = stop_;
    }
    if (!stopped && events_.failed) events_.failed(why);
}

PlayFailure MediaPlayback::StreamFailure() {
    if (!http_) return PlayFailure::kCannotPlay;
    switch (http_->Look().failure) {
        case SourceFailure::kNoConnection: return PlayFailure::kNoConnection;
        case SourceFailure::kBrokenOff: return PlayFailure::kBrokenOff;
        default: return PlayFailure::kCannotPlay;
    }
}

bool MediaPlayback::OpenMedia(PlayFailure* why) {
    const Ffmpeg* ff = LoadFfmpeg(codecs_);
    if (!ff) return false;
    std::shared_ptr<ByteSource> source = http_;
    if (!source) {
        source = OpenFileSource(address_);
        if (!source) return false;
        std::lock_guard<std::mutex> hold(mutex_);
        source_ = source;
    }
    std::unique_ptr<MediaReader> reader = MediaReader::Open(*ff, source, NameHint(address_));
    if (!reader) {
        // A stream that never came, or broke off while the media opened, says so; else the bytes are no media.
        *why = StreamFailure();
        return false;
    }
    info_ = reader->info();
    if (info_.track_count > 0) sound_.Open(reader->audio_format());
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (stop_) return false;
        reader_ = std::move(reader);
        opened_ = true;
        sound_.Pause();  // the engine starts the play
    }
    if (events_.opened) events_.opened(info_);
    return true;
}

bool MediaPlayback::Audible() const {
    const int speed = clock_.speed_percent();
    return sound_.is_open() && speed >= SoundDecoder::kSlowestPercent && speed <= SoundDecoder::kFastestPercent;
}

bool MediaPlayback::SoundWanted() const { return info_.track_count > 0 && (Audible() || !info_.has_video); }

bool MediaPlayback::NeedsSound() {
    if (sound_ended_ || !SoundWanted()) return false;
    if (Audible()) return sound_.QueuedMs() < kSoundAheadMs;
    // Sound heard by nobody (no device, or a speed beyond the tempo's) is decoded at the
    // pace of the clock: it is what tells the media's end.
    return last_time_ < clock_.Now(Tick()) + kSoundAheadMs;
}

bool MediaPlayback::NeedsPicture() const {
    if (pictures_ended_ || !info_.has_video) return false;
    if (skip_before_ >= 0) return true;  // on the way to a seek's point
    if (frames_.size() >= kPicturesHeldAtMost || frame_bytes_ >= kPictureBytesAtMost) return false;
    return frames_.empty() || frames_.back()->time_ms < clock_.Now(Tick()) + kPicturesAheadMs;
}

void MediaPlayback::Decode() {
    for (;;) {
        int64_t seek = -1;
        int track = -1;
        bool sound_wanted = false, sound_next = false;
        int speed = 100;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // Paused with the queues full, nothing wakes the thread but a call.
            while (!stop_ && seek_to_ < 0 && track_wanted_ < 0 && !NeedsSound() && !NeedsPicture()) {
                if (playing_) wake_.wait_for(hold, kLookAgain);
                else wake_.wait(hold);
            }
            if (stop_) return;
            seek = seek_to_;
            track = track_wanted_;
            seek_to_ = -1;
            track_wanted_ = -1;
            if (track >= 0 && seek < 0) seek = clock_.Now(Tick());
            if (seek >= 0) {
                reader_->Interrupt(false);
                ClearFrames();
                pictures_ended_ = sound_ended_ = failed_ = false;
                skip_before_ = seek;
                last_time_ = seek;
            }
            sound_wanted = SoundWanted();
            speed = clock_.speed_percent();
            sound_next = NeedsSound();
        }
        reader_->SetSoundWanted(sound_wanted);
        reader_->SetSpeed(speed);
        if (track >= 0) reader_->SelectAudioTrack(track);
        if (seek >= 0) {
            sound_.Reset();
            reader_->Seek(seek);
            continue;
        }
        if (sound_next) {
            AudioBlock block;
            TakeSound(reader_->NextSound(&block), block);
        } else {
            std::shared_ptr<const VideoFrame> picture;
            const MediaReader::Result result = reader_->NextPicture(&picture);
            TakePicture(result, std::move(picture));
        }
        std::vector<SubtitleCue> cues = reader_->TakeCues();
        std::lock_guard<std::mutex> hold(mutex_);
        cues_.insert(cues_.end(), cues.begin(), cues.end());
        counts_.unseen = reader_->dropped();
    }
}

void MediaPlayback::TakePicture(MediaReader::Result result, std::shared_ptr<const VideoFrame> picture) {
    bool tell = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (seek_to_ >= 0 || result == MediaReader::kInterrupted) return;  // a newer seek makes it stale
        if (result != MediaReader::kGot) {
            pictures_ended_ = true;
            failed_ = failed_ || result == MediaReader::kFailed;
            skip_before_ = -1;
            return;
        }
        counts_.decoded++;
        last_time_ = std::max(last_time_, picture->time_ms);
        // From the key frame before the point on to the point: decoded, and only the last
        // picture before it kept, which stands for the point until the next is due.
        if (skip_before_ >= 0) {
            if (picture->time_ms < skip_before_) {
                ClearFrames();
            } else {
                skip_before_ = -1;
            }
        }
        frame_bytes_ += picture->bytes;
        frames_.push_back(std::move(picture));
        tell = !playing_ && skip_before_ < 0 && shown_time_ < 0;
    }
    if (tell && events_.picture) events_.picture();
}

void MediaPlayback::TakeSound(MediaReader::Result result, const AudioBlock& block) {
    int volume = 0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (seek_to_ >= 0 || result == MediaReader::kInterrupted) return;
        if (result != MediaReader::kGot) {
            sound_ended_ = true;
            failed_ = failed_ || result == MediaReader::kFailed;
            return;
        }
        last_time_ = std::max(last_time_, block.time_ms);
        if (skip_before_ >= 0) {
            if (block.time_ms < skip_before_) return;
            if (!info_.has_video) skip_before_ = -1;
        }
        if (!Audible()) return;
        volume = volume_;
    }
    sound_.Write(block, volume);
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
    SeekLocked(std::max<int64_t>(ms, 0));
}

void MediaPlayback::SeekLocked(int64_t ms) {
    seek_to_ = ms;
    // A read that waits for bytes of the old place gives up at once.
    if (reader_) reader_->Interrupt(true);
    clock_.Set(ms, Tick());
    ClearFrames();
    shown_time_ = -1;
    pictures_ended_ = sound_ended_ = failed_ = false;
    sound_.Reset();
    wake_.notify_all();
}

void MediaPlayback::SetSpeed(int percent) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (percent == clock_.speed_percent()) return;
    clock_.SetSpeed(percent, Tick());
    // The sound queued was made at the old tempo: heard on, it would run ahead of the clock
    // or behind it for good. It is dropped; within the tempo's range the media is read again
    // from the point reached, so that the sound at the new tempo and the pictures agree with
    // the clock. Beyond the range the sound is muted.
    if (Audible()) {
        SeekLocked(clock_.Now(Tick()));
        return;
    }
    sound_.Reset();
    wake_.notify_all();
}

void MediaPlayback::ClearFrames() {
    frames_.clear();
    frame_bytes_ = 0;
}

std::shared_ptr<const VideoFrame> MediaPlayback::PopFrame() {
    std::shared_ptr<const VideoFrame> frame = std::move(frames_.front());
    frames_.pop_front();
    frame_bytes_ -= frame->bytes;
    return frame;
}

void MediaPlayback::SetVolume(int volume) {
    std::lock_guard<std::mutex> hold(mutex_);
    volume_ = volume;
}

void MediaPlayback::SelectAudioTrack(int index) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (index < 0 || index >= info_.track_count) return;
    track_wanted_ = index;
    if (reader_) reader_->Interrupt(true);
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
    FrameCounts counts = counts_;
    counts.dropped += counts.unseen;
    return counts;
}

bool MediaPlayback::TakeCues(std::vector<SubtitleCue>* cues) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (cues_.empty()) return false;
    cues->swap(cues_);
    cues_.clear();
    return true;
}

Presented MediaPlayback::Present() {
    std::lock_guard<std::mutex> hold(mutex_);
    Presented presented;
    if (!opened_) return presented;
    if (!playing_) {
        // Paused: a seek still shows the picture at its point once it is there.
        if (shown_time_ < 0 && skip_before_ < 0 && seek_to_ < 0 && !frames_.empty()) {
            shown_time_ = frames_.front()->time_ms;
            presented.frame = PopFrame();
            counts_.drawn++;
            wake_.notify_all();
        }
        return presented;
    }
    const uint64_t tick = Tick();
    const bool audible = Audible();
    const int64_t sound_queued = audible ? sound_.QueuedMs() : 0;
    // While the sound plays, it is the clock.
    if (!stalled_ && sound_queued > 0) {
        // A device that takes the sound faster than it plays (or far slower) is no clock.
        const int64_t heard = sound_.HeardMs();
        const int64_t now = clock_.Now(tick);
        if (heard >= 0 && heard > now - kFollowBehindMs && heard < now + kFollowAheadMs) clock_.Follow(heard, tick);
    }
    int64_t now = clock_.Now(tick);
    const bool ended = (pictures_ended_ || !info_.has_video) && (sound_ended_ || !SoundWanted());
    const bool seeking = !ended && (seek_to_ >= 0 || skip_before_ >= 0);
    const bool pictures_late = info_.has_video && frames_.empty() && !pictures_ended_ &&
                               (shown_time_ < 0 || now > shown_time_ + kStallAfterMs);
    const bool sound_late = !info_.has_video && !sound_ended_ && audible && sound_queued == 0;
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
        PopFrame();
        counts_.dropped++;
    }
    if (!frames_.empty() && (frames_.front()->time_ms <= now || shown_time_ < 0)) {
        shown_time_ = std::max(frames_.front()->time_ms, now);
        presented.frame = PopFrame();
        counts_.drawn++;
    }
    const bool sound_done = sound_queued == 0;
    const bool played_out = ended && frames_.empty() && sound_done && now >= last_time_;
    presented.ended = played_out && !failed_;
    presented.failed = played_out && failed_;
    wake_.notify_all();
    return presented;
}
