// The demuxer and decoders: Media Foundation's source reader over a media byte stream. It
// tells the media's length, picture size and aspect and its audio tracks, seeks, and hands
// out decoded samples one at a time: pictures as NV12, I420 or YUY2 (the reader offers no
// RGB here), sound as 16-bit PCM. Not thread-safe: one thread drives it.
#pragma once
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video_frame.h"

struct AudioFormat {
    int channels = 0;
    int rate = 0;  // samples a second; each sample 16-bit
};

struct MediaInfo {
    int64_t duration_ms = 0;
    bool has_video = false;
    int width = 0, height = 0;         // the picture as shown
    int aspect_x = 0, aspect_y = 0;    // its display aspect, reduced
    int track_count = 0;               // audio tracks
};

struct AudioBlock {
    int64_t time_ms = 0;
    std::vector<uint8_t> pcm;
};

class MediaReader {
public:
    enum Sample { kVideo, kAudio, kEnd, kFailed };

    // Null when the stream holds no media the platform can demux and decode (*why says what).
    static std::unique_ptr<MediaReader> Open(IMFByteStream* stream, std::string* why);
    ~MediaReader();

    const MediaInfo& info() const { return info_; }
    // The chosen track's format; channels 0 without sound.
    AudioFormat audio_format() const { return audio_format_; }
    int audio_track() const { return audio_track_; }
    // Chooses the audio track (0-based) from the next seek on.
    bool SelectAudioTrack(int index);
    // Goes to the key frame at or before the point; samples from there on follow.
    bool Seek(int64_t ms);
    // The next decoded sample: a picture into *frame or sound into *audio.
    Sample Next(VideoFrame* frame, AudioBlock* audio);

private:
    MediaReader() = default;
    bool Prepare(std::string* why);
    bool SetVideoOutput();
    bool SetAudioOutput(DWORD stream);
    void ReadAudioFormat();
    bool CopyPicture(IMFSample* sample, VideoFrame* frame);

    IMFSourceReader* reader_ = nullptr;
    MediaInfo info_;
    DWORD video_stream_ = 0;
    std::vector<DWORD> audio_streams_;
    int audio_track_ = -1;
    AudioFormat audio_format_;
    PictureFormat picture_format_ = PictureFormat::kNV12;
    int coded_width_ = 0, coded_height_ = 0, stride_ = 0;
    std::vector<DWORD> ended_;  // streams at their end since the last seek
};
