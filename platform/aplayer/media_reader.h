// The demuxer and the decoders of one media: the pictures of its video stream, the sound of
// the chosen audio track in the output's format at the play's tempo, and the cues of a text
// subtitle track inside it. Pictures and sound are asked for separately: the packets of the
// other kind read meanwhile wait in a queue of their own, within a bound. Not thread-safe:
// one thread drives it, but for Interrupt.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "audio_block.h"
#include "byte_source.h"
#include "subtitles.h"
#include "video_frame.h"

struct Ffmpeg;
struct AVPacket;
struct AVStream;
class MediaDemuxer;
class VideoDecoder;
class SoundDecoder;
class SubtitleDecoder;

struct MediaInfo {
    int64_t duration_ms = 0;           // 0 when the media does not tell
    bool has_video = false;
    int width = 0, height = 0;         // the picture as decoded
    int aspect_x = 0, aspect_y = 0;    // its display aspect, reduced
    int track_count = 0;               // audio tracks
    std::vector<std::string> subtitle_tracks;  // text subtitle tracks inside, by title or language
    int subtitle_track = -1;           // the one shown, -1 for none
};

class MediaReader {
public:
    enum Result { kGot, kEnd, kFailed, kInterrupted };
    // Packets queued for the kind not asked for: beyond this, the oldest are decoded and dropped.
    static constexpr size_t kQueuedBytesAtMost = 48u << 20;

    // name: the file's name or the address's path, a hint for the probe. Null when the bytes
    // hold no media the decoders can play.
    static std::unique_ptr<MediaReader> Open(const Ffmpeg& ff, std::shared_ptr<ByteSource> source,
                                             const std::string& name);
    ~MediaReader();

    const MediaInfo& info() const { return info_; }
    // What the sound comes out as; channels 0 without sound.
    AudioFormat audio_format() const { return audio_format_; }
    int audio_track() const { return audio_track_; }
    // Chooses the audio track (0-based) from the next seek on.
    bool SelectAudioTrack(int index);
    void SetSpeed(int percent);
    // Sound nobody hears is dropped as it is read.
    void SetSoundWanted(bool wanted);
    // To the key frame at or before the point; pictures and sound from there on follow.
    bool Seek(int64_t ms);
    // kEnd at the media's end; kFailed when the source broke off, once all that had come is out.
    Result NextPicture(std::shared_ptr<const VideoFrame>* picture);
    Result NextSound(AudioBlock* block);
    // The cues of the shown subtitle track read since the last call.
    std::vector<SubtitleCue> TakeCues();
    // Pictures decoded and dropped unseen to keep the queues within their bound.
    int64_t dropped() const { return dropped_; }
    // Any thread: while on, a read that waits returns kInterrupted at once.
    void Interrupt(bool on);

private:
    struct Queue {
        std::deque<AVPacket*> packets;
        size_t bytes = 0;
    };
    explicit MediaReader(const Ffmpeg& ff);
    bool Prepare();
    bool OpenSound(int track);
    // One packet from the demuxer into its queue (or its cue).
    Result ReadOne();
    void Push(Queue* queue, AVPacket* packet);
    AVPacket* Pop(Queue* queue);
    void Clear(Queue* queue);
    // Hands the decoder the oldest packet of its queue.
    template <class Decoder>
    void SendOldest(Decoder* decoder, Queue* queue);
    // Hands the decoder what comes next for it: the oldest packet of its queue or, once the
    // demuxer has ended, the stream's end (once). False when there is neither.
    template <class Decoder>
    bool Feed(Decoder* decoder, Queue* queue, bool* end_sent);
    // Decodes the oldest queued picture packet and drops what comes of it.
    void DropOldestPicture();
    void DiscardUnusedStreams();
    std::string TrackName(const AVStream* stream, size_t number) const;

    const Ffmpeg& ff_;
    std::unique_ptr<MediaDemuxer> demuxer_;
    std::unique_ptr<VideoDecoder> video_;
    std::unique_ptr<SoundDecoder> sound_;
    std::unique_ptr<SubtitleDecoder> subtitle_;
    MediaInfo info_;
    int video_stream_ = -1;
    std::vector<int> sound_streams_;
    int subtitle_stream_ = -1;
    int audio_track_ = -1;
    int track_wanted_ = -1;
    AudioFormat audio_format_;
    bool sound_wanted_ = true;
    int speed_percent_ = 100;
    Queue pictures_, sounds_;
    std::vector<SubtitleCue> cues_;
    bool demux_ended_ = false;
    bool demux_failed_ = false;
    bool video_flushed_ = false, sound_flushed_ = false;
    int64_t dropped_ = 0;
};
