#include "download_file_name.h"

#include <string_view>
#include <vector>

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
        // A part left empty ("." and ".." among them, and the nothing between two separators
        // or after the last) goes with its separator.
        const std::string part = change(name.substr(start, end - start));
        if (!part.empty()) {
            if (!kept.empty()) kept += name[start - 1];
            kept += part;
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

bool IsNameInsideSaveFolder(const std::string& name) { return !name.empty() && NameInsideSaveFolder(name) == name; }

std::string TaskFilePath(const std::string& folder, const std::string& name) {
    if (!IsNameInsideSaveFolder(name)) return "";
    return EndsWithSeparator(folder) ? folder + name : folder + "\\" + name;
}

namespace {

// A name as its folders (up to and with the last separator), the stem and the extension
// (from the last dot of the file's own name, when that dot does not begin it).
struct NameParts {
    std::string folders;
    std::string stem;
    std::string extension;
};

NameParts PartsOf(const std::string& name) {
    size_t file = 0;
    for (size_t at = 0; at < name.size(); at += CharLength(name, at)) {
        if (CharLength(name, at) == 1 && IsSeparator(name[at])) file = at + 1;
    }
    // A trail byte is never a dot: the last dot byte is the last dot.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= file) return {name.substr(0, file), name.substr(file), ""};
    return {name.substr(0, file), name.substr(file, dot - file), name.substr(dot)};
}

// The bytes the text takes in UTF-8 at most, as Linux counts a name under Wine: one for an
// ASCII character, three for any other (every GBK character is one UTF-16 unit, which UTF-8
// writes in two or three bytes). Never less than Windows' count of characters.
size_t Utf8Length(const std::string& text) {
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
        length += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 3;
    }
    return length;
}

// Characters, as Windows counts a path: one UTF-16 unit for each GBK character.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) ++count;
    return count;
}

// The starts of the text's characters, and its end.
std::vector<size_t> CharacterEnds(const std::string& text) {
    std::vector<size_t> ends;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at)) ends.push_back(at);
    ends.push_back(text.size());
    return ends;
}

// The longest `stem` cut at a character's end that, followed by `rest`, gives a part the
// cleaning leaves as it is and `fits` takes; empty when none does.
std::string LongestFitting(const std::string& stem, const std::string& rest,
                           const std::function<bool(const std::string&)>& fits) {
    const std::vector<size_t> ends = CharacterEnds(stem);
    for (size_t count = ends.size() - 1; count >= 1; --count) {
        const std::string part = stem.substr(0, ends[count]) + rest;
        if (IsNameInsideSaveFolder(part) && fits(part)) return part;
    }
    return "";
}

}  // namespace

std::string FittedName(const std::string& name, size_t folder_length) {
    const NameParts parts = PartsOf(name);
    // Each folder of the name holds one name's length, cut at its end.
    std::string folders;
    size_t start = 0;
    while (start < parts.folders.size()) {
        size_t end = start;
        while (!IsSeparator(parts.folders[end])) end += CharLength(parts.folders, end);
        const std::string part = parts.folders.substr(start, end - start);
        const std::string kept = Utf8Length(part) <= kLongestName
                                     ? part
                                     : LongestFitting(part, "", [](const std::string& cut) {
                                           return Utf8Length(cut) <= kLongestName;
                                       });
        folders += (kept.empty() ? part : kept) + parts.folders[end];
        start = end + 1;
    }
    const auto fits = [&](const std::string& file) {
        return Utf8Length(file) + kEngineNameAddition <= kLongestName &&
               folder_length + CharacterCount(folders + file) + kEngineNameAddition <= kLongestPath;
    };
    const std::string file = parts.stem + parts.extension;
    if (fits(file)) return folders + file;
    // The extension stays while a stem of one character still fits beside it.
    std::string cut = LongestFitting(parts.stem, parts.extension, fits);
    if (cut.empty()) cut = LongestFitting(file, "", fits);
    // Where nothing fits (the folder alone is too long), the name stays as it was.
    return folders + (cut.empty() ? file : cut);
}

std::string DownloadFileName(const std::string& name, size_t folder_length) {
    return FittedName(NameInsideSaveFolder(name), folder_length);
}

std::string NextFreeName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    const NameParts parts = PartsOf(name);
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate =
            n == 0 ? name : parts.folders + parts.stem + "(" + std::to_string(n) + ")" + parts.extension;
        if (!taken(candidate)) return candidate;
    }
    return name;
}
