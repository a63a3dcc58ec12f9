#include "gbk_codec.h"

#include <iconv.h>

#include <cerrno>

namespace {

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Converts with iconv; an unconvertible character gives "?" and is skipped.
std::string Convert(const char* to, const char* from, const std::string& text, bool utf8_input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    while (in_left > 0) {
        char* put = buffer;
        size_t put_left = sizeof buffer;
        const size_t done = iconv(cd, &in, &in_left, &put, &put_left);
        out.append(buffer, static_cast<size_t>(put - buffer));
        if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
        out += '?';
        size_t skip = utf8_input ? Utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
        if (errno == EINVAL || skip > in_left) skip = in_left;
        in += skip;
        in_left -= skip;
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return Convert("UTF-8", "CP936", gbk, false); }

std::string Utf8ToGbkReplacing(const std::string& utf8) { return Convert("CP936", "UTF-8", utf8, true); }
