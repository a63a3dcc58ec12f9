// Fuzzes what a subtitle file or a media's subtitle track brings: the file read in each of
// its encodings, SRT and ASS alike, its cues looked up, and the bytes as an embedded event.
#include <cstddef>
#include <cstdint>
#include <string>

#include "subtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const SubtitleTrack track(ParseSubtitles(input));
    for (const int64_t ms : {int64_t{0}, int64_t{1000}, static_cast<int64_t>(size) * 100}) track.TextAt(ms);
    AssEventText(input);
    // The same bytes as the events of a file, whatever they begin with.
    ParseSubtitles("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" + input);
    return 0;
}
