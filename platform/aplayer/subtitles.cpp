#include "subtitles.h"

#include <algorithm>
#include <limits>

#include "subtitle_text.h"
#include "text_items.h"

namespace {

// Without their CR. A text that ends in a line break ends in one more, empty line, which the
// parsers pass over as they pass over every blank one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = SplitText(text, "\n");
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return lines;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Up to nine digits at `at` (more could overflow a time): false when there are none or more.
bool ReadNumber(const std::string& text, size_t* at, int64_t* value) {
    size_t digits = 0;
    *value = 0;
    for (; *at < text.size() && IsDigit(text[*at]); ++*at, ++digits) *value = *value * 10 + (text[*at] - '0');
    return digits > 0 && digits <= 9;
}

bool ReadColon(const std::string& text, size_t* at) { return *at < text.size() && text[(*at)++] == ':'; }

// "00:01:02,345" (SRT) or "0:01:02.34" (ASS, hundredths); the fraction may be left out.
bool ParseTime(const std::string& text, int64_t* ms) {
    size_t at = 0;
    int64_t hours = 0, minutes = 0, seconds = 0, fraction = 0;
    if (!ReadNumber(text, &at, &hours) || !ReadColon(text, &at) || !ReadNumber(text, &at, &minutes) ||
        !ReadColon(text, &at) || !ReadNumber(text, &at, &seconds))
        return false;
    if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
        ++at;
        const size_t first = at;
        for (int64_t scale = 100; at < text.size() && IsDigit(text[at]); ++at, scale /= 10)
            fraction += (text[at] - '0') * scale;  // digits past the third count for nothing
        if (at == first) return false;
    }
    if (at != text.size()) return false;
    *ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + fraction;
    return true;
}

// A cue to keep: both times read, and it ends no earlier than it starts.
bool ReadCueTimes(const std::string& start, const std::string& end, SubtitleCue* cue) {
    return ParseTime(start, &cue->start_ms) && ParseTime(end, &cue->end_ms) && cue->end_ms >= cue->start_ms;
}

// Removes {...} override blocks; "\N" and "\n" become line breaks, "\h" a blank.
std::string PlainAssText(const std::string& text) {
    std::string plain;
    bool in_block = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_block) {
            if (c == '}') in_block = false;
            continue;
        }
        if (c == '{') {
            in_block = true;
            continue;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            plain += text[i + 1] == 'h' ? ' ' : '\n';
            ++i;
            continue;
        }
        plain += c;
    }
    return plain;
}

// The first `count` comma-separated fields of a line, trimmed, and what follows the last
// of their commas; false when the line has fewer.
bool SplitFields(const std::string& line, size_t count, std::vector<std::string>* fields, std::string* rest) {
    fields->clear();
    size_t from = 0;
    for (size_t field = 0; field < count; ++field) {
        const size_t comma = line.find(',', from);
        if (comma == std::string::npos) return false;
        fields->push_back(Trim(line.substr(from, comma - from)));
        from = comma + 1;
    }
    *rest = line.substr(from);
    return true;
}

void ParseSrt(const std::vector<std::string>& lines, std::vector<SubtitleCue>* cues) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t arrow = lines[i].find("-->");
        if (arrow == std::string::npos) continue;
        // Players write a position after the end time ("X1:40 X2:600"), which is no part of it.
        const std::string after = Trim(lines[i].substr(arrow + 3));
        SubtitleCue cue;
        if (!ReadCueTimes(Trim(lines[i].substr(0, arrow)), after.substr(0, after.find_first_of(" \t")), &cue))
            continue;
        for (++i; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
            if (!cue.text.empty()) cue.text += "\n";
            cue.text += lines[i];
        }
        cues->push_back(cue);
    }
}

// The columns of the [Events] section, as its Format line names them.
struct EventColumns {
    size_t count = 0;  // with Text, the last; 0 when the Format cannot be used
    size_t start = 0, end = 0;
};

EventColumns ReadFormat(const std::string& names_text) {
    std::vector<std::string> names = SplitText(names_text, ",");
    for (std::string& name : names) name = Trim(name);
    const auto start = std::find(names.begin(), names.end(), "Start");
    const auto end = std::find(names.begin(), names.end(), "End");
    EventColumns columns;
    if (start == names.end() || end == names.end() || names.back() != "Text") return columns;
    columns.count = names.size();
    columns.start = static_cast<size_t>(start - names.begin());
    columns.end = static_cast<size_t>(end - names.begin());
    return columns;
}

void ParseAss(const std::vector<std::string>& lines, std::vector<SubtitleCue>* cues) {
    bool in_events = false;
    EventColumns columns;
    std::vector<std::string> fields;
    std::string text;
    for (const std::string& line : lines) {
        const std::string trimmed = Trim(line);
        if (StartsWith(trimmed, "[")) {
            in_events = trimmed == "[Events]";
            continue;
        }
        if (!in_events) continue;
        if (StartsWith(trimmed, "Format:")) {
            columns = ReadFormat(trimmed.substr(7));
            continue;
        }
        if (!StartsWith(trimmed, "Dialogue:") || columns.count == 0) continue;
        if (!SplitFields(trimmed.substr(9), columns.count - 1, &fields, &text)) continue;
        SubtitleCue cue;
        if (!ReadCueTimes(fields[columns.start], fields[columns.end], &cue)) continue;
        cue.text = PlainAssText(text);
        cues->push_back(cue);
    }
}

bool IsAss(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        const std::string trimmed = Trim(line);
        return trimmed == "[Script Info]" || trimmed == "[Events]";
    });
}

}  // namespace

std::vector<SubtitleCue> ParseSubtitles(const std::string& file_bytes) {
    const std::vector<std::string> lines = Lines(SubtitleBytesToUtf8(file_bytes));
    std::vector<SubtitleCue> cues;
    if (IsAss(lines)) ParseAss(lines, &cues);
    else ParseSrt(lines, &cues);
    return cues;
}

std::string AssEventText(const std::string& event) {
    std::vector<std::string> fields;
    std::string text;
    if (!SplitFields(event, 8, &fields, &text)) return "";
    return PlainAssText(text);
}

SubtitleTrack::SubtitleTrack(std::vector<SubtitleCue> cues) : cues_(std::move(cues)), latest_end_(cues_.size()) {
    std::stable_sort(cues_.begin(), cues_.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start_ms < b.start_ms; });
    Index(0, cues_.size());
}

void SubtitleTrack::Add(std::vector<SubtitleCue> cues) {
    const auto by_start = [](const SubtitleCue& a, const SubtitleCue& b) { return a.start_ms < b.start_ms; };
    for (SubtitleCue& cue : cues) {
        const auto same_start = std::equal_range(cues_.begin(), cues_.end(), cue, by_start);
        const bool held = std::any_of(same_start.first, same_start.second,
                                      [&](const SubtitleCue& other) { return other.text == cue.text; });
        if (!held) cues_.insert(same_start.second, std::move(cue));  // after those of its start, as they came
    }
    latest_end_.assign(cues_.size(), 0);
    Index(0, cues_.size());
}

int64_t SubtitleTrack::Index(size_t from, size_t to) {
    if (from >= to) return std::numeric_limits<int64_t>::min();
    const size_t middle = from + (to - from) / 2;
    latest_end_[middle] = std::max({cues_[middle].end_ms, Index(from, middle), Index(middle + 1, to)});
    return latest_end_[middle];
}

// Visits only the spans that still show something: each cue found costs a path down the tree.
void SubtitleTrack::Collect(size_t from, size_t to, int64_t ms, std::string* text) const {
    if (from >= to) return;
    const size_t middle = from + (to - from) / 2;
    if (latest_end_[middle] <= ms) return;  // every cue of the span has ended
    Collect(from, middle, ms, text);
    if (cues_[middle].start_ms > ms) return;  // this cue and those after it start later
    if (cues_[middle].end_ms > ms) {
        if (!text->empty()) *text += "\n";
        *text += cues_[middle].text;
    }
    Collect(middle + 1, to, ms, text);
}

std::string SubtitleTrack::TextAt(int64_t ms) const {
    std::string text;
    Collect(0, cues_.size(), ms, &text);
    return text;
}
