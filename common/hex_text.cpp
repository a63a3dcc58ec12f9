#include "hex_text.h"

namespace {

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

std::string RemoveAll(const std::string& text, const std::string& what) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, what.size(), what) == 0) {
            i += what.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

Bytes HexToBytes(const std::string& text) {
    if (text.empty()) return {};
    const std::string digits = RemoveAll(RemoveAll(text, " "), "\xA1\xA1");
    if (digits.size() < 2) return {};
    Bytes out(digits.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<unsigned char>(HexDigitValue(digits[2 * i]) << 4 | HexDigitValue(digits[2 * i + 1]));
    }
    return out;
}

Bytes DecodeHexText(const std::string& text) { return HexToBytes(RemoveAll(text, "\r\n")); }
