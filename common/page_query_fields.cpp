/*
 * Checks outside text before it is used: a saturating decimal reader and byte tests for
 * command-line arguments and for http or https addresses, which IsBrowserAddress combines.
 */
#include "page_query_fields.h"

#include <limits>

#include "gbk_text.h"

int64_t ReadSizeField(const std::string& text) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // Tested before multiplying, so value * 10 + digit never overflows; once the next step
        // would pass the largest int64, that largest value is returned.
        if (value > (kLargest - digit) / 10) return kLargest;
        value = value * 10 + digit;
    }
    return value;
}

bool IsOneArgument(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '"') return false;
    return true;
}

bool IsWebAddress(const std::string& text) {
    const std::string lower = AsciiLower(text);
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (lower.compare(0, prefix.size(), prefix) == 0 && lower.size() > prefix.size()) return true;
    }
    return false;
}

bool IsBrowserAddress(const std::string& text) { return IsOneArgument(text) && IsWebAddress(text); }
