#include "player_argument.h"

namespace {

// Bytes from 0x80 up too: a lead byte followed by "%" is no character, and a code-page
// conversion on the way to the player would swallow it with its neighbour.
bool NeedsEscape(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '"' || c == '%' || c == '|'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string EscapePlayerField(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            escaped += '%';
            escaped += kDigits[c >> 4];
            escaped += kDigits[c & 0xF];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::string UnescapePlayerField(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            plain += static_cast<char>(high << 4 | low);
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string PlayerArgument(const std::string& title, const std::string& url, const std::string& cookie) {
    return EscapePlayerField(title) + "||" + EscapePlayerField(url) + "||" + EscapePlayerField(cookie);
}
