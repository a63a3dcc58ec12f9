#include "js_escape.h"

#include "gbk_codec.h"
#include "gbk_text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kHex[] = "0123456789ABCDEF";

// A byte that can follow a GBK lead byte.
bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character of the GBK text at `at` (not ASCII) and its byte count.
char32_t GbkCharacterAt(const std::string& text, size_t at, size_t* length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    *length = 1;
    if (!IsGbkLeadByte(lead)) return DecodeGbkCharacter(text.data() + at, 1);
    // A lead byte without its second byte stands for nothing; what follows is read afresh.
    if (at + 1 >= text.size() || !IsGbkTrailByte(static_cast<unsigned char>(text[at + 1]))) return kReplacement;
    *length = 2;
    return DecodeGbkCharacter(text.data() + at, 2);
}

// The character of the UTF-8 text at `at` (not ASCII) and its byte count. Only the shortest
// form of a character counts, and no surrogate; any other byte is one replacement character.
char32_t Utf8CharacterAt(const std::string& text, size_t at, size_t* length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    *length = 1;
    size_t count = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t code = 0;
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
    if (at + count > text.size()) return kReplacement;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return kReplacement;
    for (size_t i = 1; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return kReplacement;
        code = code << 6 | (byte & 0x3F);
    }
    *length = count;
    return code;
}

void AppendUnit(char32_t unit, std::string* out) {
    *out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) *out += kHex[(unit >> shift) & 0x0F];
}

void AppendCharacter(char32_t code, std::string* out) {
    if (code < 0x10000) {
        AppendUnit(code, out);
    } else {
        AppendUnit(0xD800 + ((code - 0x10000) >> 10), out);
        AppendUnit(0xDC00 + ((code - 0x10000) & 0x3FF), out);
    }
}

void AppendAscii(unsigned char c, std::string* out) {
    if (c == '\\' || c == '\'' || c == '"') {
        *out += '\\';
        *out += static_cast<char>(c);
    } else if (c == '\r') {
        *out += "\\r";
    } else if (c == '\n') {
        *out += "\\n";
    } else if (c < 0x20) {
        *out += "\\x";
        *out += kHex[c >> 4];
        *out += kHex[c & 0x0F];
    } else {
        *out += static_cast<char>(c);
    }
}

}  // namespace

std::string EscapeJsString(const std::string& text, bool utf8) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            AppendAscii(c, &out);
            ++i;
            continue;
        }
        size_t length = 1;
        AppendCharacter(utf8 ? Utf8CharacterAt(text, i, &length) : GbkCharacterAt(text, i, &length), &out);
        i += length;
    }
    return out;
}
