// One opened media on its way to the outputs: a thread of its own opens the byte source
// and the reader, then decodes ahead of the clock into a short queue of pictures and into
// the sound output. The engine's presentation tick takes the picture that is due; a picture
// whose successor is already due is dropped, not shown late. Pause, seek, speed, volume and
// the audio track are asked for from any thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "byte_source.h"
#include "http_source.h"
#include "media_reader.h"
#include "play_clock.h"
#include "sound_output.h"
#include "video_frame.h"

struct PlaybackEvents {
    std::function<void(const MediaInfo&)> opened;  // on the media's thread
    std::function<void()> failed;                  // could not open, or broke off while playing
};

struct FrameCounts {
    int64_t decoded = 0, drawn = 0, dropped = 0;
};

// What a presentation tick found.
struct Presented {
    std::shared_ptr<const VideoFrame> frame;  // a new picture to show, or null
    bool ended = false;                       // played to the end
    bool stalled = false;                     // waiting for pictures or sound to come
};

class MediaPlayback : public std::enable_shared_from_this<MediaPlayback> {
public:
    static constexpr int64_t kSoundAheadMs = 600;
    static constexpr size_t kFramesAhead = 12;
    static constexpr size_t kFramesHeldAtMost = 4 * kFramesAhead;

    // address: a file path or an http(s) address.
    static std::shared_ptr<MediaPlayback> Start(const std::string& address, const std::string& cookie,
                                                PlaybackEvents events);
    // Ends the media's thread soon; nothing more is reported.
    void Stop();

    void Play();
    void Pause();
    void Seek(int64_t ms);
    void SetSpeed(int percent);
    void SetVolume(int volume);
    void SelectAudioTrack(int index);

    int64_t Position();
    bool sound_playing();
    bool streamed() const { return http_ != nullptr; }
    Arrival LookAtArrival(bool with_map = false);
    FrameCounts counts();
    Presented Present();

    MediaPlayback(std::string address, std::string cookie, PlaybackEvents events);

private:
    void Run();
    bool OpenMedia();
    void Decode();
    void Take(MediaReader::Sample kind, VideoFrame* frame, AudioBlock* audio);
    bool NeedsMore();  // with the lock held
    // Whether the sound is heard: a device is open and the play goes at the sound's own pace
    // (at any other speed it is muted). With the lock held.
    bool Audible() const;
    // The failed event, unless the media was stopped meanwhile.
    void ReportFailure();

    const std::string address_;
    const std::string cookie_;
    const PlaybackEvents events_;
    std::shared_ptr<ByteSource> source_;
    std::shared_ptr<HttpSource> http_;
    std::unique_ptr<MediaReader> reader_;  // the media thread's alone
    MediaInfo info_;
    SoundOutput sound_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool opened_ = false;
    bool playing_ = false;
    bool ended_ = false;        // the reader has nothing more
    bool stalled_ = false;
    int64_t seek_to_ = -1;      // asked for, not yet done
    int64_t skip_before_ = -1;  // after a seek: samples before the point are decoded, not shown
    int track_wanted_ = -1;
    int volume_ = 50;
    PlayClock clock_;
    std::deque<std::shared_ptr<const VideoFrame>> frames_;
    int64_t shown_time_ = -1;
    int64_t last_time_ = 0;     // the latest sample decoded
    FrameCounts counts_;
};
