/*
 * Converts between hex digit text and bytes in both directions, and formats 32-bit and 64-bit
 * numbers as hex through BytesToHexText. The two parsers share RemoveAll and HexDigitValue. They
 * differ in what they strip and in how they treat an odd count of digits.
 */
#include "hex_text.h"

namespace {

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Scans from left to right and drops each non-overlapping occurrence of `what` while copying every
// other byte.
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
    // Blanks are removed before the digits are paired, so "4 1" and "41" both give the single byte
    // 0x41.
    const std::string digits = RemoveAll(RemoveAll(text, " "), "\xA1\xA1");
    if (digits.size() < 2) return {};
    Bytes out(digits.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // Each byte takes two digits, high digit first. For example, "4A" gives 4 << 4 | 10 =
        // 0x4A.
        out[i] = static_cast<unsigned char>(HexDigitValue(digits[2 * i]) << 4 | HexDigitValue(digits[2 * i + 1]));
    }
    return out;
}

Bytes DecodeHexText(const std::string& text) { return HexToBytes(RemoveAll(text, "\r\n")); }

Bytes HexTextToBytes(const std::string& text) {
    std::string digits = RemoveAll(text, " ");
    // Padding goes at the front so the low digits stay aligned. For example, "ABC" becomes "0ABC"
    // and gives the bytes 0x0A 0xBC.
    if (digits.size() % 2) digits.insert(digits.begin(), '0');
    Bytes out(digits.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<unsigned char>(HexDigitValue(digits[2 * i]) << 4 | HexDigitValue(digits[2 * i + 1]));
    }
    return out;
}

std::string BytesToHexText(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string Int32ToHex(uint32_t value) {
    return BytesToHexText({static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                           static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)});
}

std::string Int64ToHex(uint32_t low, int32_t high, bool keep_zeros) {
    // high is cast to unsigned, so a negative high prints its two's complement digits. For
    // example, -1 gives "FFFFFFFF" in front of the low part.
    std::string out = (high != 0 ? Int32ToHex(static_cast<uint32_t>(high)) : "") + Int32ToHex(low);
    if (!keep_zeros) {
        const size_t first = out.find_first_not_of('0');
        out.erase(0, first == std::string::npos ? out.size() : first);
    }
    return out;
}
