/*
 * Converts between code page 936 and UTF-16LE with iconv, going through bytes. Convert turns one
 * byte encoding into the other, and the two public functions pack or unpack the UTF-16 code units
 * around it.
 */
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "record_text.h"

namespace {

// All of the input converted; a unit that cannot be converted becomes "?", as on Windows.
std::string Convert(const char* to, const char* from, const char* data, size_t size, size_t unit,
                    const std::string& question_mark) {
    iconv_t codec = iconv_open(to, from);
    // When iconv cannot open the pair, the result is an empty text.
    if (codec == reinterpret_cast<iconv_t>(-1)) return "";
    std::vector<char> out(size * 4 + 4);
    char* in = const_cast<char*>(data);
    char* dest = out.data();
    size_t in_left = size;
    size_t out_left = out.size();
    // Each failed call skips one input unit, writes the replacement and converts on from the next
    // byte.
    while (in_left > 0 && iconv(codec, &in, &in_left, &dest, &out_left) == static_cast<size_t>(-1)) {
        const size_t skip = std::min(unit, in_left);
        in += skip;
        in_left -= skip;
        dest = std::copy(question_mark.begin(), question_mark.end(), dest);
        out_left -= question_mark.size();
    }
    iconv_close(codec);
    return std::string(out.data(), dest);
}

}  // namespace

std::u16string AnsiToUtf16(const std::string& text) {
    // strlen stops at the first NUL, and the replacement is the two bytes of "?" in UTF-16LE.
    const std::string bytes = Convert("UTF-16LE", "CP936", text.c_str(), std::strlen(text.c_str()), 1,
                                      std::string("?\0", 2));
    std::u16string out;
    // Bytes are paired low then high; an odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return out;
}

std::string Utf16ToAnsi(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        if (unit == 0) break;
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return Convert("CP936", "UTF-16LE", bytes.data(), bytes.size(), 2, "?");
}
