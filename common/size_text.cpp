/*
 * Picks the smallest unit whose next step the count stays below, using a tolerant comparison, then
 * prints the value in that unit with one rounded decimal.
 */
#include "size_text.h"

#include <cmath>
#include <cstdio>

namespace {

// True only when d lies below limit by more than a tiny margin.
bool Below(double d, double limit) { return d - limit < -0.0000001; }

std::string OneDecimal(double value, const char* unit) {
    // Round to one decimal, halves away from zero, nudged so 1.05 does not fall to 1.0.
    const double tenths = std::floor(value * 10.0 + 0.5 + 0.000000000001);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f%s", tenths / 10.0, unit);
    return buffer;
}

}  // namespace

std::string SizeText(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + "B";
    const double d = static_cast<double>(bytes);
    const double kib = 1024.0, mib = kib * 1024, gib = mib * 1024, tib = gib * 1024, pib = tib * 1024;
    // A count just under a MiB can round up: 1048575 bytes gives 1024.0KB rather than 1.0MB.
    if (Below(d, mib)) return OneDecimal(d / kib, "KB");
    if (Below(d, gib)) return OneDecimal(d / mib, "MB");
    if (Below(d, tib)) return OneDecimal(d / gib, "GB");
    if (Below(d, pib)) return OneDecimal(d / tib, "TB");
    return "";
}
