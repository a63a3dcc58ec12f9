/*
 * Loads FFmpeg's libraries from a single folder and binds the functions the engine uses into one
 * Ffmpeg table. Each call is serialized by a mutex. The first call that loads every library and
 * binds every function stores the table, and later calls return it at once. Also holds shared
 * helpers that convert stream times to milliseconds and open a decoder for a stream.
 */
#include "ffmpeg_library.h"

#include <windows.h>

#include <mutex>

#include "gbk_text.h"
#include "system_library.h"

namespace {

// In the order they need each other, each loaded from the same folder.
struct LibraryFile {
    const char* name;
    HMODULE module = nullptr;
};

std::mutex loading;
Ffmpeg table;
// Set only with table, and both are read and written only under loading.
bool loaded = false;

template <class Fn>
bool Bind(HMODULE module, const char* name, Fn* into) {
    *into = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return *into != nullptr;
}

}  // namespace

const Ffmpeg* LoadFfmpeg(const std::string& folder) {
    std::lock_guard<std::mutex> hold(loading);
    if (loaded) return &table;
    LibraryFile avutil{"avutil-57.dll"}, swresample{"swresample-4.dll"}, avcodec{"avcodec-59.dll"},
        avformat{"avformat-59.dll"}, swscale{"swscale-6.dll"}, avfilter{"avfilter-8.dll"};
    // Each library is loaded before the ones that use it. No function is bound from swresample.
    for (LibraryFile* library : {&avutil, &swresample, &avcodec, &avformat, &swscale, &avfilter}) {
        library->module = LoadLibraryAtPath(WithTrailingBackslash(folder) + library->name);
        if (!library->module) return nullptr;  // what did load stays: the next open looks again, finding it loaded
    }
    Ffmpeg found;
    bool all = true;
    const LibraryFile* from = nullptr;
// The && stops binding once one name is missing, and all stays false.
#define FFMPEG_BIND(function) all = all && Bind(from->module, #function, &found.function);
    from = &avutil;
    FFMPEG_AVUTIL_FUNCTIONS(FFMPEG_BIND)
    from = &avcodec;
    FFMPEG_AVCODEC_FUNCTIONS(FFMPEG_BIND)
    from = &avformat;
    FFMPEG_AVFORMAT_FUNCTIONS(FFMPEG_BIND)
    from = &swscale;
    FFMPEG_SWSCALE_FUNCTIONS(FFMPEG_BIND)
    from = &avfilter;
    FFMPEG_AVFILTER_FUNCTIONS(FFMPEG_BIND)
#undef FFMPEG_BIND
    if (!all) return nullptr;
    // The engine reports failures itself; the libraries would write to a console nobody sees.
    found.av_log_set_level(AV_LOG_QUIET);
    // A failed bind leaves table and loaded untouched, so the next call tries every library and
    // function again.
    table = found;
    loaded = true;
    return &table;
}

// av_rescale_q rounds to the nearest value: 90000 in a base of 1/90000 gives 1000 ms.
int64_t MsOf(const Ffmpeg& ff, int64_t value, AVRational base) { return ff.av_rescale_q(value, base, AVRational{1, 1000}); }

int64_t FrameTimeMs(const Ffmpeg& ff, const AVFrame* frame, const AVStream* stream, int64_t start_ms) {
    // The decoder's best-effort time comes first, and the frame's own pts is used only when that
    // time is missing.
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (pts == AV_NOPTS_VALUE) return -1;
    // For example, pts 180000 in a base of 1/90000 with start_ms 1000 gives 2000 - 1000 = 1000 ms.
    return MsOf(ff, pts, stream->time_base) - start_ms;
}

AVCodecContext* OpenStreamDecoder(const Ffmpeg& ff, const AVStream* stream, int threads) {
    const AVCodec* codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = codec ? ff.avcodec_alloc_context3(codec) : nullptr;
    if (!context) return nullptr;
    // A failed copy of the parameters still lets the fields below be set, but avcodec_open2 is
    // then skipped and the context freed.
    bool opened = ff.avcodec_parameters_to_context(context, stream->codecpar) >= 0;
    context->pkt_timebase = stream->time_base;
    if (threads > 0) {
        context->thread_count = threads;
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    opened = opened && ff.avcodec_open2(context, codec, nullptr) >= 0;
    if (!opened) ff.avcodec_free_context(&context);  // leaves it null
    return context;
}
