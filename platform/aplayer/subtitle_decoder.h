// The decoder of a text subtitle track inside a media (SRT, ASS/SSA, mov_text, WebVTT):
// each packet becomes a cue with the text as plain lines, as a subtitle file's are.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffmpeg_library.h"
#include "subtitles.h"

class SubtitleDecoder {
public:
    // Whether a stream holds text subtitles this decoder reads (not pictures, such as DVD's).
    static bool IsTextTrack(const AVStream* stream);
    static std::unique_ptr<SubtitleDecoder> Open(const Ffmpeg& ff, AVStream* stream, int64_t start_ms);
    ~SubtitleDecoder();
    SubtitleDecoder(const SubtitleDecoder&) = delete;
    SubtitleDecoder& operator=(const SubtitleDecoder&) = delete;

    // The cue of a packet; false when it holds none.
    bool Decode(AVPacket* packet, SubtitleCue* cue);

private:
    SubtitleDecoder(const Ffmpeg& ff, AVStream* stream, int64_t start_ms) : ff_(ff), stream_(stream), start_ms_(start_ms) {}

    const Ffmpeg& ff_;
    AVStream* const stream_;
    const int64_t start_ms_;
    AVCodecContext* codec_ = nullptr;
};
