#include "subtitles.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(content);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "00:01:02,345" (SRT) or "0:01:02.34" (ASS, hundredths).
bool ParseTime(const std::string& text, int64_t* ms) {
    int hours = 0, minutes = 0, seconds = 0, fraction = 0, used = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%*[,.]%d%n", &hours, &minutes, &seconds, &fraction, &used) != 4)
        return false;
    const size_t dot = text.find_first_of(",.");
    const size_t digits = dot == std::string::npos ? 0 : static_cast<size_t>(used) - dot - 1;
    int64_t part = fraction;
    if (digits == 1) part *= 100;
    else if (digits == 2) part *= 10;
    else
        for (size_t d = 3; d < digits; ++d) part /= 10;
    *ms = ((hours * 60ll + minutes) * 60 + seconds) * 1000 + part;
    return hours >= 0 && minutes >= 0 && seconds >= 0;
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

void ParseSrt(const std::vector<std::string>& lines, std::vector<SubtitleCue>* cues) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t arrow = lines[i].find("-->");
        if (arrow == std::string::npos) continue;
        SubtitleCue cue;
        if (!ParseTime(Trim(lines[i].substr(0, arrow)), &cue.start_ms) ||
            !ParseTime(Trim(lines[i].substr(arrow + 3)), &cue.end_ms))
            continue;
        for (++i; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
            if (!cue.text.empty()) cue.text += "\n";
            cue.text += lines[i];
        }
        cues->push_back(cue);
    }
}

void ParseAss(const std::vector<std::string>& lines, std::vector<SubtitleCue>* cues) {
    // The Format line of [Events] names the columns; Text is the last.
    int start_column = 1, end_column = 2, columns = 10;
    for (const std::string& line : lines) {
        const std::string trimmed = Trim(line);
        if (trimmed.rfind("Format:", 0) == 0) {
            int column = 0;
            std::istringstream names(trimmed.substr(7));
            std::string name;
            while (std::getline(names, name, ',')) {
                name = Trim(name);
                if (name == "Start") start_column = column;
                if (name == "End") end_column = column;
                ++column;
            }
            if (column > 0) columns = column;
            continue;
        }
        if (trimmed.rfind("Dialogue:", 0) != 0) continue;
        std::string rest = trimmed.substr(9);
        std::vector<std::string> fields;
        for (int column = 0; column < columns - 1; ++column) {
            const size_t comma = rest.find(',');
            if (comma == std::string::npos) break;
            fields.push_back(Trim(rest.substr(0, comma)));
            rest = rest.substr(comma + 1);
        }
        if (static_cast<int>(fields.size()) != columns - 1) continue;
        SubtitleCue cue;
        if (!ParseTime(fields[static_cast<size_t>(start_column)], &cue.start_ms) ||
            !ParseTime(fields[static_cast<size_t>(end_column)], &cue.end_ms))
            continue;
        cue.text = PlainAssText(rest);
        cues->push_back(cue);
    }
}

}  // namespace

std::vector<SubtitleCue> ParseSubtitles(const std::string& content) {
    std::string text = content;
    bool utf8 = false;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text = text.substr(3);
        utf8 = true;
    }
    const std::vector<std::string> lines = Lines(text);
    std::vector<SubtitleCue> cues;
    const bool ass = text.find("[Events]") != std::string::npos || text.find("Dialogue:") != std::string::npos;
    if (ass) ParseAss(lines, &cues);
    else ParseSrt(lines, &cues);
    for (SubtitleCue& cue : cues) cue.utf8 = utf8;
    std::stable_sort(cues.begin(), cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.start_ms < b.start_ms; });
    return cues;
}

std::string SubtitleAt(const std::vector<SubtitleCue>& cues, int64_t ms) {
    std::string shown;
    for (const SubtitleCue& cue : cues) {
        if (cue.start_ms > ms) break;
        if (ms >= cue.end_ms) continue;
        if (!shown.empty()) shown += "\n";
        shown += cue.text;
    }
    return shown;
}
