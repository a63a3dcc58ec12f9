#include "js_escape.h"

#include "gbk_text.h"

namespace {

// A byte that can follow a GBK lead byte.
bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

}  // namespace

std::string EscapeJsString(const std::string& text, bool utf8) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!utf8 && IsGbkLeadByte(c)) {
            if (i + 1 < text.size() && IsGbkTrailByte(static_cast<unsigned char>(text[i + 1]))) {
                out += text.substr(i, 2);
                ++i;
            } else {
                // A lead byte without its second byte: left raw, a GBK reader would pair it
                // with whatever follows (an escaping backslash, the closing quote) and the
                // literal would end early. It reads as the replacement character instead.
                out += "\\uFFFD";
            }
        } else if (c == '\\' || c == '\'' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
