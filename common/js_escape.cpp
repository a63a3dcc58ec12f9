#include "js_escape.h"

#include "gbk_codec.h"
#include "gbk_text.h"
#include "utf8_code_points.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char kHex[] = "0123456789ABCDEF";

// A byte that can follow a GBK lead byte.
bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// The character of the GBK text at `at` (not ASCII) and its byte count.
char32_t GbkCharacterAt(const std::string& text, size_t at, size_t* length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    *length = 1;
    // The only bytes of 0x80 or above that are not lead bytes are 0x80 and 0xFF; each is passed to
    // the decoder alone.
    if (!IsGbkLeadByte(lead)) return DecodeGbkCharacter(text.data() + at, 1);
    // A lead byte without its second byte stands for nothing; what follows is read afresh.
    if (at + 1 >= text.size() || !IsGbkTrailByte(static_cast<unsigned char>(text[at + 1]))) return kReplacement;
    *length = 2;
    return DecodeGbkCharacter(text.data() + at, 2);
}

void AppendUnit(char32_t unit, std::string* out) {
    *out += "\\u";
    // Writes four hex digits, most significant first; the unit is always below 0x10000 here.
    for (int shift = 12; shift >= 0; shift -= 4) *out += kHex[(unit >> shift) & 0x0F];
}

void AppendCharacter(char32_t code, std::string* out) {
    if (code < 0x10000) {
        AppendUnit(code, out);
    } else {
        // For example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD800 + 0x3D = D83D and
        // 0xDC00 + 0x200 = DE00.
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
        // The decoder sets length, so a multibyte character is stepped over whole. A GBK lead byte
        // without a valid second byte advances one byte and yields U+FFFD.
        AppendCharacter(utf8 ? Utf8CharacterAt(text, i, &length) : GbkCharacterAt(text, i, &length), &out);
        i += length;
    }
    return out;
}
