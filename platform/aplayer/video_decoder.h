// The picture decoder of a media's video stream: packets in, pictures out, on the
// decoder's own threads. Pictures keep the decoder's buffers (no copy) and carry the media
// time they are shown at.
#pragma once
#include <cstdint>
#include <memory>

#include "ffmpeg_library.h"
#include "video_frame.h"

class VideoDecoder {
public:
    enum Result { kPicture, kNeedsPacket, kEnd, kFailed };

    // start_ms: the media's own start, which the pictures' times are counted from. Null when
    // no decoder takes the stream.
    static std::unique_ptr<VideoDecoder> Open(const Ffmpeg& ff, AVStream* stream, int64_t start_ms);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Null: the stream's end, after which the decoder gives what it still holds.
    void Send(const AVPacket* packet);
    Result Receive(std::shared_ptr<const VideoFrame>* picture);
    // A seek: what is inside is dropped.
    void Flush();

private:
    VideoDecoder(const Ffmpeg& ff, AVStream* stream, int64_t start_ms) : ff_(ff), stream_(stream), start_ms_(start_ms) {}

    const Ffmpeg& ff_;
    AVStream* const stream_;
    const int64_t start_ms_;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool ended_ = false;
    int64_t last_time_ms_ = -1;
};
