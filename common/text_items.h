// Searching, cutting, joining and de-duplicating byte texts (GBK in the program).
// Positions count from 1. Portable.
#pragma once
#include <string>
#include <vector>

// "#引号" in GBK: stands for a double quote inside markers and patterns, where a
// literal one would be awkward to write.
inline constexpr char kQuoteMarker[] = "#\xD2\xFD\xBA\xC5";

// Without the ASCII blanks (space, tab, CR, LF) at both ends.
std::string TrimText(const std::string& text);
// Every part between separators, empty parts included.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);
std::string JoinText(const std::vector<std::string>& items, const std::string& separator);
// 0-based index of `what` at or after 0-based `from`, letters compared in either case
// unless `case_sensitive`; std::string::npos when absent.
size_t FindText(const std::string& text, const std::string& what, size_t from, bool case_sensitive);
bool ContainsText(const std::string& text, const std::string& what, bool case_sensitive);
// Every occurrence replaced, left to right.
std::string ReplaceAllText(const std::string& text, const std::string& search, const std::string& replacement,
                           bool case_sensitive = true);

// The text in front of the first separator at or after `start`; a negative start
// searches backwards from the end (-1: the last one). Empty when not found.
std::string TextBefore(const std::string& text, const std::string& separator, int start = 1,
                       bool case_sensitive = true);
// The text between `left` and the next `right` after it; empty when either is missing.
// kQuoteMarker inside a marker stands for a double quote.
std::string TextBetween(const std::string& text, const std::string& left, const std::string& right, int start = 1,
                        bool case_sensitive = true);
// One member per character: a byte below 129 is one character, a byte from 129 up
// starts a two-byte one, and CR LF stays one member.
std::vector<std::string> SplitCharacters(const std::string& text);
// Position (from 1) of the first member equal to `text`; -1 when none.
int FindTextItem(const std::vector<std::string>& list, const std::string& text);
// The first of equal items kept, joined by the separator; with `split_by_separator`
// off the text is taken apart into characters instead.
std::string RemoveDuplicateItems(const std::string& text, const std::string& separator,
                                 bool split_by_separator = true);

struct TextPair {
    std::string search;
    std::string replacement;
};
// Each pair applied to the result of the one before: at most `count` replacements
// per pair (negative: all), none before position `start`.
std::string ReplaceTextPairs(const std::string& text, const std::vector<TextPair>& pairs, int count = -1,
                             int start = 1, bool case_sensitive = false);
