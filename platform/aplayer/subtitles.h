// Subtitle cues: those of an SRT or ASS/SSA file (the Dialogue lines' text with the override
// codes removed), the text of an ASS event a subtitle track of a media carries, and the
// text to show at a media time. Texts are UTF-8. Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SubtitleCue {
    int64_t start_ms = 0, end_ms = 0;  // shown from start_ms, no longer at end_ms
    std::string text;                  // lines joined by "\n"
};

// The cues of a subtitle file's bytes (in any encoding SubtitleBytesToUtf8 reads), in the
// file's order. A line that cannot be read is skipped: a time that does not parse, a cue
// that ends before it starts, a Dialogue line with fewer fields than the Format line names,
// every Dialogue line when the Format lacks Start, End or Text (the last column).
std::vector<SubtitleCue> ParseSubtitles(const std::string& file_bytes);

// The text of an ASS event as a media's subtitle track hands it over
// ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text"), read as a Dialogue
// line's text is. Empty when the event has fewer fields.
std::string AssEventText(const std::string& event);

// The cues of one subtitle, looked up by time without a walk over all of them.
class SubtitleTrack {
public:
    SubtitleTrack() = default;
    // Sorts the cues by their start; those that start together keep their order.
    explicit SubtitleTrack(std::vector<SubtitleCue> cues);
    // Adds the cues it does not hold yet (one of the same start and text is held), as they
    // come of a media's own track, which a seek back reads again.
    void Add(std::vector<SubtitleCue> cues);

    bool empty() const { return cues_.empty(); }
    size_t size() const { return cues_.size(); }
    // Every cue that shows at that time, joined by "\n" in the order of their start.
    std::string TextAt(int64_t ms) const;

private:
    int64_t Index(size_t from, size_t to);
    void Collect(size_t from, size_t to, int64_t ms, std::string* text) const;

    std::vector<SubtitleCue> cues_;
    // The cues as a balanced tree over their order: the cue in the middle of a span
    // [from, to) is its node, and latest_end_ at that place holds the span's latest end.
    std::vector<int64_t> latest_end_;
};
