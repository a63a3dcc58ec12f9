// One decoded picture as the decoder made it (its own pixel format, planes and line sizes),
// held from its decoding until it has been shown. It owns a reference to the decoder's
// buffer, which goes back to the decoder's pool when the picture is released.
#pragma once
#include <cstddef>
#include <cstdint>

struct AVFrame;
struct Ffmpeg;

struct VideoFrame {
    VideoFrame(const Ffmpeg& ff, AVFrame* picture, int64_t time_ms);
    ~VideoFrame();
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    const Ffmpeg& ff;
    AVFrame* const picture;
    const int64_t time_ms;  // when it is shown, from the media's start
    int width = 0, height = 0;
    size_t bytes = 0;  // what its buffers hold
};
