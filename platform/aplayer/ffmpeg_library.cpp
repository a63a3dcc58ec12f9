#include "ffmpeg_library.h"

#include <windows.h>

#include <mutex>

#include "system_library.h"

namespace {

// In the order they need each other, each loaded from the same folder.
struct LibraryFile {
    const char* name;
    HMODULE module = nullptr;
};

std::mutex loading;
Ffmpeg table;
bool loaded = false;

template <class Fn>
bool Bind(HMODULE module, const char* library, const char* name, Fn* into, std::string* why) {
    *into = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!*into) *why = std::string(library) + " lacks " + name;
    return *into != nullptr;
}

std::string WithBackslash(const std::string& folder) {
    return folder.empty() || folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\";
}

}  // namespace

const Ffmpeg* LoadFfmpeg(const std::string& folder, std::string* why) {
    std::lock_guard<std::mutex> hold(loading);
    if (loaded) return &table;
    LibraryFile avutil{"avutil-57.dll"}, swresample{"swresample-4.dll"}, avcodec{"avcodec-59.dll"},
        avformat{"avformat-59.dll"}, swscale{"swscale-6.dll"}, avfilter{"avfilter-8.dll"};
    for (LibraryFile* library : {&avutil, &swresample, &avcodec, &avformat, &swscale, &avfilter}) {
        library->module = LoadLibraryAtPath(WithBackslash(folder) + library->name);
        if (!library->module) {
            *why = std::string("no ") + library->name + " in " + folder;
            return nullptr;  // what did load stays: the next open looks again, finding it loaded
        }
    }
    Ffmpeg found;
    bool all = true;
    const LibraryFile* from = nullptr;
#define FFMPEG_BIND(function) all = all && Bind(from->module, from->name, #function, &found.function, why);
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
    table = found;
    loaded = true;
    return &table;
}

std::string FfmpegErrorText(const Ffmpeg& ff, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff.av_strerror(code, text, sizeof text);
    return text;
}
