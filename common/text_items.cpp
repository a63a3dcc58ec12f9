/*
 * Byte-string helpers built on std::string: trimming, splitting and joining, searching that can
 * ignore ASCII letter case, cutting text before a separator or between two markers, splitting into
 * one- or two-byte characters, removing duplicate items, and chained replacement. A
 * case-insensitive search runs AsciiLower on both texts and searches the copies, so any position
 * it finds also applies to the original. Positive start positions are 1-based and are turned into
 * 0-based offsets by subtracting one. ReplaceAllText, TextBetween and RemoveDuplicateItems are
 * built on ReplaceTextPairs, SplitText or SplitCharacters, and FindTextItem.
 */
#include "text_items.h"

#include "gbk_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Two indexes close in from both ends, so an empty or all-blank text ends with them meeting and
// gives the empty string.
std::string TrimText(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    // An empty separator would match at every offset without advancing, so the whole text comes
    // back as the only part.
    if (separator.empty()) return {text};
    size_t from = 0;
    // Example: "a,,b" with "," finds commas at offsets 1 and 2, giving "a" and "", and the tail
    // "b" is added after the loop; a trailing separator likewise leaves a final empty part.
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

std::string JoinText(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes only between items, so one item comes back unchanged and no items
        // give the empty string.
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

size_t FindText(const std::string& text, const std::string& what, size_t from, bool case_sensitive) {
    if (case_sensitive) return text.find(what, from);
    // Lowering keeps every byte in place, so positions carry over.
    return AsciiLower(text).find(AsciiLower(what), from);
}

bool ContainsText(const std::string& text, const std::string& what, bool case_sensitive) {
    return FindText(text, what, 0, case_sensitive) != std::string::npos;
}

std::string ReplaceAllText(const std::string& text, const std::string& search, const std::string& replacement,
                           bool case_sensitive) {
    return ReplaceTextPairs(text, {{search, replacement}}, -1, 1, case_sensitive);
}

std::string TextBefore(const std::string& text, const std::string& separator, int start, bool case_sensitive) {
    if (separator.empty()) return "";
    size_t at;
    // A negative start counts back from the end: in a 10-byte text -1 gives offset 9, so rfind
    // takes the last separator that begins at or before the final byte; -11 falls before the text
    // and gives the empty string.
    if (start < 0) {
        const long long from = static_cast<long long>(text.size()) + start;
        if (from < 0) return "";
        const std::string hay = case_sensitive ? text : AsciiLower(text);
        at = hay.rfind(case_sensitive ? separator : AsciiLower(separator), static_cast<size_t>(from));
    } else {
        // A positive start is 1-based, so start 3 searches from offset 2; start 0 is treated like
        // 1.
        at = FindText(text, separator, start > 0 ? static_cast<size_t>(start - 1) : 0, case_sensitive);
    }
    return at == std::string::npos ? "" : text.substr(0, at);
}

std::string TextBetween(const std::string& text, const std::string& left, const std::string& right, int start,
                        bool case_sensitive) {
    // The markers are unmarked first, so a kQuoteMarker in either one is searched for as a double
    // quote.
    const std::string l = ReplaceAllText(left, kQuoteMarker, "\"");
    const std::string r = ReplaceAllText(right, kQuoteMarker, "\"");
    if (l.empty() || r.empty()) return "";
    const size_t from = start > 0 ? static_cast<size_t>(start - 1) : 0;
    const size_t at_left = FindText(text, l, from, case_sensitive);
    if (at_left == std::string::npos) return "";
    // The right marker is looked for only after the whole left one: with "[" and "]" in
    // "x[ab]y[c]" the result is "ab".
    const size_t inner = at_left + l.size();
    const size_t at_right = FindText(text, r, inner, case_sensitive);
    return at_right == std::string::npos ? "" : text.substr(inner, at_right - inner);
}

std::vector<std::string> SplitCharacters(const std::string& text) {
    std::vector<std::string> members;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // CR LF counts as one member, just like a two-byte character; a lead byte that is the last
        // byte has no partner and stays a one-byte member.
        const bool pair = c >= 129 || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        const size_t length = pair && i + 1 < text.size() ? 2 : 1;
        members.push_back(text.substr(i, length));
        i += length;
    }
    return members;
}

int FindTextItem(const std::vector<std::string>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i) + 1;
    }
    return -1;
}

std::string RemoveDuplicateItems(const std::string& text, const std::string& separator, bool split_by_separator) {
    std::vector<std::string> kept;
    // In character mode the items are still joined with separator, so an empty separator rebuilds
    // the text without its repeated characters. Example: "a,b,a" split by "," keeps "a" and "b"
    // and gives "a,b". Each item is compared with every kept one, so the work grows with the
    // square of the item count.
    for (const std::string& item : split_by_separator ? SplitText(text, separator) : SplitCharacters(text)) {
        if (FindTextItem(kept, item) < 0) kept.push_back(item);
    }
    return JoinText(kept, separator);
}

std::string ReplaceTextPairs(const std::string& text, const std::vector<TextPair>& pairs, int count, int start,
                             bool case_sensitive) {
    std::string current = text;
    for (const TextPair& pair : pairs) {
        if (pair.search.empty()) continue;
        // Bytes before start are copied unchanged and never searched; start 3 keeps the first two
        // bytes as they are.
        std::string out = current.substr(0, start > 1 ? static_cast<size_t>(start - 1) : 0);
        size_t from = out.size();
        // A count below zero means no limit; otherwise the count applies to each pair on its own.
        for (int done = 0; count < 0 || done < count; ++done) {
            const size_t at = FindText(current, pair.search, from, case_sensitive);
            if (at == std::string::npos) break;
            out += current.substr(from, at - from) + pair.replacement;
            // The search resumes after the matched text, so a replacement that contains its own
            // search string is not replaced again by the same pair.
            from = at + pair.search.size();
        }
        if (from < current.size()) out += current.substr(from);
        // The next pair works on this output, so text produced by an earlier replacement can be
        // matched by a later pair.
        current = out;
    }
    return current;
}
