/*
 * Parses "127.a.b.c:port" text by hand, one field at a time: ReadNumber takes each run of digits
 * with both its length and its value bounded, and ParseLoopbackAddress checks the separators
 * between the runs and that nothing follows the port.
 */
#include "loopback_address.h"

namespace {

// A decimal number of 1 to `max_digits` digits from `at`, at most `max`; `at` moves past it.
bool ReadNumber(const std::string& text, size_t& at, size_t max_digits, long max, long* value) {
    size_t digits = 0;
    long number = 0;
    // The digit cap stops the loop, so "1234" reads as 123 and leaves "4" for the caller's
    // separator check, which then fails.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < max_digits) {
        number = number * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    // Leading zeros count as digits: "010" reads as 10 within the three-digit cap.
    if (digits == 0 || number > max) return false;
    *value = number;
    return true;
}

}  // namespace

bool ParseLoopbackAddress(const std::string& text, LoopbackAddress* address) {
    size_t at = 0;
    long parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (at >= text.size() || text[at++] != '.')) return false;
        if (!ReadNumber(text, at, 3, 255, &parts[i])) return false;
    }
    long port = 0;
    if (parts[0] != 127 || at >= text.size() || text[at++] != ':') return false;
    if (!ReadNumber(text, at, 5, 65535, &port) || port == 0 || at != text.size()) return false;
    address->host = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) +
                    "." + std::to_string(parts[3]);
    address->port = static_cast<int>(port);
    return true;
}
