// A subtitle file's cues: SRT, and ASS/SSA as far as plain text goes (the Dialogue lines'
// text with their override codes removed, "\N" as a line break). Texts are kept as the
// file has them (UTF-8 when it starts with a byte-order mark, else the system code page);
// the caller converts. Portable.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SubtitleCue {
    int64_t start_ms = 0, end_ms = 0;
    std::string text;  // lines joined by "\n"
    bool utf8 = false;
};

// Cues in the order of their start. An empty list when nothing could be read.
std::vector<SubtitleCue> ParseSubtitles(const std::string& content);

// The text to show at a media time: every cue that covers it, joined by "\n".
std::string SubtitleAt(const std::vector<SubtitleCue>& cues, int64_t ms);
