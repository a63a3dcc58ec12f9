#include "download_file_name.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string WithoutLeadingParts(std::string name) {
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') name.erase(0, 2);
    size_t first = 0;
    while (first < name.size() && IsSeparator(name[first])) ++first;
    return name.substr(first);
}

// Each "." or ".." part goes with the separator after it. A GBK character's second byte
// may be 0x5C ("\"), so two-byte characters are stepped over whole.
std::string WithoutDotParts(const std::string& name) {
    std::string kept;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            end += static_cast<unsigned char>(name[end]) >= 0x81 && end + 1 < name.size() ? 2 : 1;
        }
        const std::string part = name.substr(start, end - start);
        const bool dots = part == "." || part == "..";
        if (!dots) kept += part;
        if (end < name.size() && !dots) kept += name[end];
        start = end + 1;
    }
    return kept;
}

}  // namespace

std::string NameInsideSaveFolder(const std::string& name) {
    // A removed part can bare another drive or separator, so until nothing changes.
    std::string current = name;
    for (;;) {
        const std::string next = WithoutDotParts(WithoutLeadingParts(current));
        if (next == current) return next;
        current = next;
    }
}
