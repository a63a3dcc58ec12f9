/*
 * Converts between Unicode code points and UTF-8 bytes. AppendUtf8 writes the one- to four-byte
 * form of a code point. Utf8CharacterAt reads one multi-byte character, checks it strictly and
 * reports how many bytes it used, so a caller can step through a text by that length.
 */
#include "utf8_code_points.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void AppendUtf8(char32_t code, std::string* out) {
    // The limits 0x80, 0x800 and 0x10000 choose one, two, three or four bytes; 0xE9 takes the
    // two-byte branch and gives 0xC3 0xA9.
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char32_t Utf8CharacterAt(const std::string& text, size_t at, size_t* length) {
    // at must lie inside text, because the lead byte is read before any size check.
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    *length = 1;
    size_t count = 0;
    // Narrowed by lead byte: after E0 the second byte must be at least A0 (no overlong three-byte
    // form), after ED at most 9F (no surrogate), after F0 at least 90 (no overlong four-byte
    // form), and after F4 at most 8F (nothing above U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t code = 0;
    // C0 and C1 could only start overlong two-byte forms and are left out; they, ASCII bytes and
    // stray continuation bytes all fall through to the replacement.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kReplacement;
    }
    // A sequence cut short by the end of the text gives the replacement with length 1, so the
    // caller moves on by one byte.
    if (at + count > text.size()) return kReplacement;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return kReplacement;
    for (size_t i = 1; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return kReplacement;
        // Example: C3 A9 starts with code 0x03, and (0x03 << 6) | 0x29 gives 0xE9.
        code = code << 6 | (byte & 0x3F);
    }
    *length = count;
    return code;
}
