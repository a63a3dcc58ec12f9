#include "video_decoder.h"

#include <windows.h>

#include <algorithm>

namespace {

// Enough for 1080p and 4K on a desktop; more threads would each hold pictures of their own,
// which a 32-bit process cannot afford at 4K.
constexpr int kMostThreads = 8;

int DecoderThreads() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return std::clamp(static_cast<int>(system.dwNumberOfProcessors), 1, kMostThreads);
}

size_t PictureBytes(const AVFrame* frame) {
    size_t bytes = 0;
    for (const AVBufferRef* buffer : frame->buf)
        if (buffer) bytes += buffer->size;
    return bytes;
}

int64_t FrameStepMs(const AVStream* stream) {
    const AVRational rate = stream->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? std::max<int64_t>(1, int64_t{1000} * rate.den / rate.num) : 40;
}

}  // namespace

VideoFrame::VideoFrame(const Ffmpeg& library, AVFrame* frame, int64_t time) : ff(library), picture(frame), time_ms(time) {
    width = frame->width;
    height = frame->height;
    bytes = PictureBytes(frame);
}

VideoFrame::~VideoFrame() {
    AVFrame* frame = picture;
    ff.av_frame_free(&frame);
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const Ffmpeg& ff, AVStream* stream, int64_t start_ms) {
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(ff, stream, start_ms));
    decoder->codec_ = OpenStreamDecoder(ff, stream, DecoderThreads());
    decoder->frame_ = ff.av_frame_alloc();
    if (!decoder->codec_ || !decoder->frame_) return nullptr;
    return decoder;
}

VideoDecoder::~VideoDecoder() {
    if (frame_) ff_.av_frame_free(&frame_);
    if (codec_) ff_.avcodec_free_context(&codec_);
}

void VideoDecoder::Send(const AVPacket* packet) {
    // A damaged packet is skipped: the pictures after the next key frame are whole again.
    ff_.avcodec_send_packet(codec_, packet);
}

VideoDecoder::Result VideoDecoder::Receive(std::shared_ptr<const VideoFrame>* picture) {
    if (ended_) return kEnd;
    const int result = ff_.avcodec_receive_frame(codec_, frame_);
    if (result == AVERROR(EAGAIN)) return kNeedsPacket;
    if (result == AVERROR_EOF) {
        ended_ = true;
        return kEnd;
    }
    if (result < 0) return kFailed;
    AVFrame* kept = ff_.av_frame_alloc();
    if (!kept) {
        ff_.av_frame_unref(frame_);
        return kFailed;
    }
    ff_.av_frame_move_ref(kept, frame_);
    int64_t time = FrameTimeMs(ff_, kept, stream_, start_ms_);
    // A picture the stream gives no time follows the one before by a frame's length.
    if (time < 0) time = last_time_ms_ + FrameStepMs(stream_);
    last_time_ms_ = time;
    *picture = std::make_shared<const VideoFrame>(ff_, kept, time);
    return kPicture;
}

void VideoDecoder::Flush() {
    ff_.avcodec_flush_buffers(codec_);
    ended_ = false;
    last_time_ms_ = -1;
}
