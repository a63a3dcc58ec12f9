// Timestamps as the page and the relay expect them: local seconds since
// 1970-01-01 08:00:00 followed by milliseconds, cut or padded.
#pragma once
#include <string>

struct LocalTimeFields {
    int year, month, day, hour, minute, second, milliseconds;
};

// Portable core: the text for a given local time.
std::string ComposeTimestampText(const LocalTimeFields& now, bool ten_digits);
// The text for the current local time (Windows only).
std::string TimestampText(bool ten_digits);
