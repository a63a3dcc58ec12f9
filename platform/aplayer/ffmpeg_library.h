// FFmpeg's libraries, which the engine carries in its codecs folder: loaded by full path
// from there once, each function the engine calls bound by name into one table. Without
// them (or with a library that lacks a function) nothing opens. Beside the table, what
// the demuxer and the decoders do alike with it.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>

// The functions the engine calls, by library. Each becomes a member of Ffmpeg of the
// function's own type, so a call through the table reads like a call of FFmpeg itself.
#define FFMPEG_AVUTIL_FUNCTIONS(F)                                                                      \
    F(av_log_set_level) F(av_malloc) F(av_free) F(av_frame_alloc) F(av_frame_free) F(av_frame_unref)   \
    F(av_frame_move_ref) F(av_dict_get) F(av_channel_layout_default) F(av_channel_layout_describe)     \
    F(av_channel_layout_uninit) F(av_get_sample_fmt_name) F(av_reduce) F(av_rescale_q)
#define FFMPEG_AVCODEC_FUNCTIONS(F)                                                                     \
    F(avcodec_find_decoder) F(avcodec_alloc_context3) F(avcodec_free_context)                           \
    F(avcodec_parameters_to_context) F(avcodec_open2) F(avcodec_send_packet) F(avcodec_receive_frame)  \
    F(avcodec_flush_buffers) F(avcodec_decode_subtitle2) F(avsubtitle_free) F(av_packet_alloc)         \
    F(av_packet_free)
#define FFMPEG_AVFORMAT_FUNCTIONS(F)                                                                    \
    F(avformat_alloc_context) F(avformat_open_input) F(avformat_find_stream_info)                      \
    F(avformat_close_input) F(av_read_frame) F(avformat_seek_file)                                     \
    F(av_guess_sample_aspect_ratio) F(avio_alloc_context) F(avio_context_free)
#define FFMPEG_SWSCALE_FUNCTIONS(F) \
    F(sws_getCachedContext) F(sws_scale) F(sws_freeContext) F(sws_setColorspaceDetails) F(sws_getCoefficients)
#define FFMPEG_AVFILTER_FUNCTIONS(F)                                                                    \
    F(avfilter_get_by_name) F(avfilter_graph_alloc) F(avfilter_graph_free) F(avfilter_graph_create_filter) \
    F(avfilter_link) F(avfilter_graph_config) F(av_buffersrc_add_frame_flags) F(av_buffersink_get_frame)

struct Ffmpeg {
#define FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    FFMPEG_AVUTIL_FUNCTIONS(FFMPEG_MEMBER)
    FFMPEG_AVCODEC_FUNCTIONS(FFMPEG_MEMBER)
    FFMPEG_AVFORMAT_FUNCTIONS(FFMPEG_MEMBER)
    FFMPEG_SWSCALE_FUNCTIONS(FFMPEG_MEMBER)
    FFMPEG_AVFILTER_FUNCTIONS(FFMPEG_MEMBER)
#undef FFMPEG_MEMBER
};

// The folder that holds the DLLs, with or without a trailing "\". Loaded at the first call
// that finds them all; later calls return the same table whatever folder they name. Null
// when a library or a function is missing.
const Ffmpeg* LoadFfmpeg(const std::string& folder);

// A time in the units of base, in ms.
int64_t MsOf(const Ffmpeg& ff, int64_t value, AVRational base);
// The media time of a decoded frame of a stream, in ms from the media's start (start_ms);
// -1 when the frame carries no time.
int64_t FrameTimeMs(const Ffmpeg& ff, const AVFrame* frame, const AVStream* stream, int64_t start_ms);
// The stream's decoder, opened with the stream's parameters and time base, on that many
// threads (0: the library's choice); null when no decoder takes the stream.
AVCodecContext* OpenStreamDecoder(const Ffmpeg& ff, const AVStream* stream, int threads = 0);
