/*
 * Works out the encoding of a subtitle file's bytes and returns UTF-8. Byte-order marks decide
 * first, then a check of the whole text as UTF-8, and GBK is the fallback. UTF-16 is decoded one
 * unit at a time, with surrogate pairs joined.
 */
#include "subtitle_text.h"

#include <cstddef>

#include "gbk_codec.h"
#include "utf8_code_points.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        // A byte that starts no character is taken alone; a real U+FFFD takes three.
        size_t length = 1;
        Utf8CharacterAt(bytes, i, &length);
        if (length == 1) return false;
        i += length;
    }
    return true;
}

std::string Utf16ToUtf8(const std::string& bytes, bool big_endian) {
    const auto unit = [&](size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return big_endian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    // Starts at 2 to skip the two-byte mark; at never passes the size, so the subtraction below
    // cannot wrap.
    size_t at = 2;  // after the mark
    while (bytes.size() - at >= 2) {
        char32_t c = unit(at);
        at += 2;
        if (c >= 0xD800 && c <= 0xDBFF && bytes.size() - at >= 2 && unit(at) >= 0xDC00 && unit(at) <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(c, &out);
    }
    // A single byte left over at the end becomes U+FFFD.
    if (at < bytes.size()) AppendUtf8(kReplacement, &out);
    return out;
}

bool StartsWith(const std::string& bytes, const char* mark) { return bytes.rfind(mark, 0) == 0; }

}  // namespace

std::string SubtitleBytesToUtf8(const std::string& bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) return bytes.substr(3);
    if (StartsWith(bytes, "\xFF\xFE")) return Utf16ToUtf8(bytes, false);
    if (StartsWith(bytes, "\xFE\xFF")) return Utf16ToUtf8(bytes, true);
    // Pure ASCII passes this check and is returned unchanged; anything else that is not valid
    // UTF-8 is read as GBK.
    if (IsUtf8(bytes)) return bytes;
    return GbkToUtf8(bytes);
}
