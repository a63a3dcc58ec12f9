/*
 * Encodes each three input bytes as four characters. A final group of one or two bytes gives two
 * or three characters and "=" for the rest, so 4 bytes become 8 characters ending "==".
 */
#include "base64_text.h"

std::string Base64Encode(const Bytes& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned long group = static_cast<unsigned long>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<unsigned long>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        for (size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}
