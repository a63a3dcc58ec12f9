/*
 * Drives a "VBScript.RegExp" COM object through ComObject calls. Execute creates the expression,
 * sets its options and pattern, and keeps the matches collection along with the subject in both
 * GBK and wide form; the reading methods then query that collection for counts, values and
 * sub-matches. The engine's FirstIndex counts UTF-16 units, so ByteOffset turns it into a GBK byte
 * offset through the stored wide subject. Each object pairs its own COM initialisation with one
 * uninitialisation in Finalize.
 */
#include "regex_matcher.h"

#include <algorithm>

#include "com_apartment.h"
#include "text_items.h"

RegexMatcher::RegexMatcher() { Initialize(); }

// The copy takes over the ComObject members and subjects but calls Initialize itself, so its own
// destructor's uninitialisation is matched.
RegexMatcher::RegexMatcher(const RegexMatcher& other)
    : expression_(other.expression_),
      matches_(other.matches_),
      subject_(other.subject_),
      wide_subject_(other.wide_subject_) {
    Initialize();
}

void RegexMatcher::Initialize() { com_initialised_ = InitializeCom(); }

void RegexMatcher::Destroy() { Finalize(); }

void RegexMatcher::Finalize() {
    // The COM objects are dropped before COM is uninitialised on this thread.
    expression_ = ComObject();
    matches_ = ComObject();
    subject_.clear();
    wide_subject_.clear();
    if (com_initialised_) UninitializeCom();
    com_initialised_ = false;
}

bool RegexMatcher::Execute(const std::string& pattern, const std::string& subject, bool case_sensitive,
                           bool multi_line, bool global, bool quote_marker) {
    // The old matches are dropped first, so a failed Execute leaves MatchCount at 0 rather than
    // the previous results.
    matches_ = ComObject();
    expression_ = ComObject::Create("VBScript.RegExp");
    subject_ = subject;
    wide_subject_ = WideFromGbk(subject);
    if (!expression_) return false;
    expression_.Put("IgnoreCase", ComVariant(!case_sensitive));
    expression_.Put("Multiline", ComVariant(multi_line));
    expression_.Put("Global", ComVariant(global));
    // With quote_marker, every kQuoteMarker in the pattern becomes a double quote before the
    // engine sees it.
    expression_.Put("Pattern", ComVariant(quote_marker ? ReplaceAllText(pattern, kQuoteMarker, "\"") : pattern));
    ComVariant result;
    if (!expression_.Call("Execute", {ComVariant(subject)}, &result)) return false;
    matches_ = ComObject::FromVariant(result);
    return static_cast<bool>(matches_);
}

std::string RegexMatcher::Pattern() const {
    ComVariant pattern;
    return expression_.Get("Pattern", &pattern) ? pattern.Text() : "";
}

std::string RegexMatcher::Replace(const std::string& replacement) const {
    ComVariant result;
    // Replace runs the expression again over the stored subject; without a successful Execute it
    // returns empty.
    if (!matches_ || !expression_.Call("Replace", {ComVariant(subject_), ComVariant(replacement)}, &result)) return "";
    return result.Text();
}

int RegexMatcher::MatchCount() const {
    ComVariant count;
    return matches_.Get("Count", &count) ? static_cast<int>(count.Long()) : 0;
}

ComObject RegexMatcher::Match(int n) const {
    ComVariant item;
    // n counts from 1 while the collection's Item index counts from 0, hence n - 1; an n out of
    // range gives an empty ComObject.
    if (n < 1 || n > MatchCount() || !matches_.Get("Item", &item, {ComVariant(static_cast<long>(n - 1))})) return {};
    return ComObject::FromVariant(item);
}

int RegexMatcher::ByteOffset(long units) const {
    if (units <= 0) return 0;
    // Clamped to the subject's length so an index past the end cannot read beyond the wide text;
    // with subject "中a", FirstIndex 1 gives 2 bytes.
    const size_t n = std::min(static_cast<size_t>(units), wide_subject_.size());
    return static_cast<int>(GbkFromWide(wide_subject_.data(), static_cast<int>(n)).size());
}

std::string RegexMatcher::MatchText(int n, int* position) const {
    if (position) *position = -1;
    const ComObject match = Match(n);
    ComVariant value, first;
    if (!match || !match.Get("Value", &value)) return "";
    if (position && match.Get("FirstIndex", &first)) *position = ByteOffset(first.Long());
    return value.Text();
}

std::string RegexMatcher::SubMatchText(int n, int k, int* position) const {
    if (position) *position = -1;
    const ComObject match = Match(n);
    ComVariant groups_value, count, group, first;
    if (!match || !match.Get("SubMatches", &groups_value)) return "";
    const ComObject groups = ComObject::FromVariant(groups_value);
    // The group count is checked first, so a k beyond the pattern's groups gives empty without
    // asking for the item.
    if (k < 1 || !groups.Get("Count", &count) || k > count.Long()) return "";
    if (!groups.Get("Item", &group, {ComVariant(static_cast<long>(k - 1))})) return "";
    const std::string text = group.Text();  // empty for a group that took no part
    if (position && match.Get("FirstIndex", &first)) {
        // Searched among the characters, never the bytes: a GBK second byte may look
        // like an ASCII one.
        const size_t at = wide_subject_.find(WideFromGbk(text), static_cast<size_t>(first.Long()));
        if (at != std::wstring::npos) *position = ByteOffset(static_cast<long>(at));
    }
    return text;
}

int RegexMatcher::SubMatchCount() const {
    // Only the first match is queried, since every match of one pattern carries the same number of
    // groups.
    const ComObject match = Match(1);
    ComVariant groups_value, count;
    if (!match || !match.Get("SubMatches", &groups_value)) return 0;
    return ComObject::FromVariant(groups_value).Get("Count", &count) ? static_cast<int>(count.Long()) : 0;
}
