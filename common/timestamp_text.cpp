/*
 * Turns a local date and time into the timestamp text: whole seconds counted from 08:00:00 on
 * 1970-01-01 local time, followed by three millisecond digits, then cut to 10 digits or padded
 * with zeros to 13. TimestampText gives it the current local time on Windows.
 */
#include "timestamp_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day at the end of the year, so the day-of-year
    // formula needs no leap test; 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080, and 584388
    // + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

std::string ComposeTimestampText(const LocalTimeFields& now, bool ten_digits) {
    // Taking off eight hours makes 08:00:00 on the first day of the count the zero point.
    const int64_t seconds = DaysFromCivil(now.year, now.month, now.day) * 86400 + now.hour * 3600 +
                            now.minute * 60 + now.second - 8 * 3600;
    char millis[8];
    std::snprintf(millis, sizeof millis, "%03d", now.milliseconds % 1000);
    // A seconds count of 1700000000 with 250 milliseconds gives "1700000000250", 13 digits.
    std::string text = std::to_string(seconds) + millis;
    const size_t length = ten_digits ? 10 : 13;
    // Ten digits keep just the seconds part; the 13-digit form is only padded, never cut.
    if (ten_digits && text.size() > length) text.resize(length);
    while (text.size() < length) text += '0';
    return text;
}

#ifdef _WIN32
#include <windows.h>

std::string TimestampText(bool ten_digits) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return ComposeTimestampText({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds},
                                ten_digits);
}
#endif
