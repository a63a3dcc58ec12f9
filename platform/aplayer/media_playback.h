// One opened media on its way to the outputs: a thread of its own opens the byte source
// and the reader, then decodes ahead of the clock into a short queue of pictures and into
// the sound output. The engine's presentation tick takes the picture that is due; a picture
// whose successor is already due is dropped, not shown late. Pause, seek, speed, volume and
// the audio track are asked for from any thread; a seek interrupts a read that waits for
// bytes at once.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "byte_source.h"
#include "http_source.h"
#include "media_reader.h"
#include "play_clock.h"
#include "sound_output.h"
#include "subtitles.h"
#include "video_frame.h"

// Why a media could not be played, as the video window tells it.
enum class PlayFailure { kNoConnection, kBrokenOff, kCannotPlay };

struct PlaybackEvents {
    std::function<void(const MediaInfo&)> opened;  // on the media's thread
    std::function<void(PlayFailure)> failed;       // could not open
    // A picture came while the clock stands (paused, or a seek's point): the engine shows it.
    std::function<void()> picture;
};

struct FrameCounts {
    int64_t decoded = 0, drawn = 0, dropped = 0;
    int64_t unseen = 0;  // of those, dropped by the reader to keep its queues within bounds
};

// What a presentation tick found.
struct Presented {
    std::shared_ptr<const VideoFrame> frame;  // a new picture to show, or null
    bool ended = false;                       // played to the end
    bool failed = false;                      // the stream broke off, and all that had come has played
    bool stalled = false;                     // waiting for pictures or sound to come
};

class MediaPlayback : public std::enable_shared_from_this<MediaPlayback> {
public:
    // Sound queued ahead of what is heard, in the time it plays.
    static constexpr int64_t kSoundAheadMs = 600;
    // Pictures decoded ahead of the clock: until the last is this far ahead, within a count
    // and a size (at 4K a picture holds 12 MB, and the shipped build has 2 GB in all).
    static constexpr int64_t kPicturesAheadMs = 400;
    static constexpr size_t kPicturesHeldAtMost = 24;
    static constexpr size_t kPictureBytesAtMost = 128u << 20;

    // address: a file path or an http(s) address. codecs: the folder of FFmpeg's DLLs.
    static std::shared_ptr<MediaPlayback> Start(const std::string& address, const std::string& cookie,
                                                const std::string& codecs, PlaybackEvents events);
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
    // Why the stream failed, as far as the source tells.
    PlayFailure StreamFailure();
    FrameCounts counts();
    Presented Present();
    // The cues of the subtitle track inside the media read so far; false when none came since the last call.
    bool TakeCues(std::vector<SubtitleCue>* cues);

    MediaPlayback(std::string address, std::string cookie, std::string codecs, PlaybackEvents events);

private:
    void Run();
    bool OpenMedia(PlayFailure* why);
    void Decode();
    // With the lock held.
    bool NeedsSound();
    bool NeedsPicture() const;
    bool Audible() const;
    // Whether sound is decoded at all: heard, or the only thing that tells the media's end.
    bool SoundWanted() const;
    // A seek to a point within the media.
    void SeekLocked(int64_t ms);
    void ClearFrames();
    std::shared_ptr<const VideoFrame> PopFrame();

    void TakePicture(MediaReader::Result result, std::shared_ptr<const VideoFrame> picture);
    void TakeSound(MediaReader::Result result, const AudioBlock& block);
    void ReportFailure(PlayFailure why);

    const std::string address_;
    const std::string cookie_;
    const std::string codecs_;
    const PlaybackEvents events_;
    std::shared_ptr<ByteSource> source_;
    std::shared_ptr<HttpSource> http_;
    std::unique_ptr<MediaReader> reader_;  // the media thread's alone, but for Interrupt under the lock
    MediaInfo info_;
    SoundOutput sound_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool opened_ = false;
    bool playing_ = false;
    bool pictures_ended_ = false;   // the reader has no more pictures
    bool sound_ended_ = false;      // nor sound
    bool failed_ = false;           // it ended so because the source broke off
    bool stalled_ = false;
    int64_t seek_to_ = -1;          // asked for, not yet done
    int64_t skip_before_ = -1;      // after a seek: samples before the point are decoded, not shown
    int track_wanted_ = -1;
    int volume_ = 50;
    PlayClock clock_;
    std::deque<std::shared_ptr<const VideoFrame>> frames_;
    size_t frame_bytes_ = 0;
    int64_t shown_time_ = -1;
    int64_t last_time_ = 0;         // the latest sample decoded
    FrameCounts counts_;
    std::vector<SubtitleCue> cues_;  // of the track inside, not yet taken
};
