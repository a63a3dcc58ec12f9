#include "download_file_name.h"

#include <string_view>

#include "gbk_text.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the character at `at`: two for a GBK lead byte (0x81-0xFE) followed by a
// trail byte (0x40-0xFE but 0x7F), whose second byte may be 0x5C ("\"); else one.
size_t CharLength(const std::string& text, size_t at) {
    if (!IsGbkLeadByte(static_cast<unsigned char>(text[at])) || at + 1 >= text.size()) return 1;
    const auto trail = static_cast<unsigned char>(text[at + 1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

std::string WithoutLeadingParts(std::string name) {
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') name.erase(0, 2);
    size_t first = 0;
    while (first < name.size() && IsSeparator(name[first])) ++first;
    return name.substr(first);
}

// Windows opens the device, not a file, for these names with any extension or stream.
bool IsDeviceName(const std::string& part) {
    std::string base = AsciiLower(part.substr(0, part.find_first_of(".:")));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base == "con" || base == "prn" || base == "aux" || base == "nul" || base == "conin$" || base == "conout$") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

// Windows drops a part's trailing dots and spaces; the name says so itself. Byte by
// byte: a trail byte is never a dot or a space.
std::string WithoutTrailingDotsAndSpaces(const std::string& part) {
    std::string kept = part;
    while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.pop_back();
    return kept;
}

// Each character Windows refuses in a file name as "_": ':' (a drive, a device or a data
// stream), <>"|?* and the bytes below 0x20. Character by character: the second byte of a
// GBK character ("|" among them) is never one.
std::string WithoutRefusedCharacters(std::string part) {
    for (size_t at = 0; at < part.size(); at += CharLength(part, at)) {
        const auto c = static_cast<unsigned char>(part[at]);
        if (c < 0x20 || std::string_view("<>:\"|?*").find(part[at]) != std::string_view::npos) part[at] = '_';
    }
    return part;
}

std::string WindowsPart(const std::string& part) {
    const std::string kept = WithoutRefusedCharacters(part);
    return IsDeviceName(kept) ? "_" + kept : kept;
}

// The name with `change` made to each of its path parts, found character by character.
std::string ChangedParts(const std::string& name, std::string (*change)(const std::string&)) {
    std::string kept;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) end += CharLength(name, end);
        const std::string raw = name.substr(start, end - start);
        const std::string part = change(raw);
        // A part left empty ("." and ".." among them) goes with its separator.
        if (raw.empty() || !part.empty()) {
            kept += part;
            if (end < name.size()) kept += name[end];
        }
        start = end + 1;
    }
    return kept;
}

bool EndsWithSeparator(const std::string& text) {
    bool separator = false;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        separator = CharLength(text, at) == 1 && IsSeparator(text[at]);
    }
    return separator;
}

}  // namespace

std::string NameInsideSaveFolder(const std::string& name) {
    // A removed part can bare another drive, separator or dot, so until nothing changes;
    // the refused characters only then, or the ':' of a drive bared so would stay as "_".
    std::string current = name;
    for (;;) {
        const std::string next = ChangedParts(WithoutLeadingParts(current), WithoutTrailingDotsAndSpaces);
        if (next == current) return ChangedParts(next, WindowsPart);
        current = next;
    }
}

std::string TypedFileName(const std::string& name) { return ChangedParts(name, WindowsPart); }

bool IsNameInsideSaveFolder(const std::string& name) { return !name.empty() && NameInsideSaveFolder(name) == name; }

std::string TaskFilePath(const std::string& folder, const std::string& name) {
    if (!IsNameInsideSaveFolder(name)) return "";
    return EndsWithSeparator(folder) ? folder + name : folder + "\\" + name;
}

std::string NextFreeName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    const size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string::npos && dot > 0;
    const std::string stem = has_extension ? name.substr(0, dot) : name;
    const std::string extension = has_extension ? name.substr(dot) : "";
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? name : stem + "(" + std::to_string(n) + ")" + extension;
        if (!taken(candidate)) return candidate;
    }
    return name;
}
