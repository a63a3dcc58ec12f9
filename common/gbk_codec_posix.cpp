/*
 * Implements the GBK and UTF-8 conversions with iconv on code page CP936. Whole texts go through
 * Convert, which opens a converter for each call. Single characters go through a decoder kept open
 * for each thread for the thread's whole life.
 */
#include "gbk_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace {

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
    // Lead bytes 0xF0 to 0xF7 start four-byte sequences, 0xE0 to 0xEF three and 0xC0 to 0xDF two.
    // Continuation bytes, ASCII and 0xF8 and above count as one.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Converts with iconv; an unconvertible character gives "?" and is skipped.
std::string Convert(const char* to, const char* from, const std::string& text, bool utf8_input) {
    iconv_t cd = iconv_open(to, from);
    // A converter that cannot be opened gives the empty text.
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    while (in_left > 0) {
        char* put = buffer;
        size_t put_left = sizeof buffer;
        const size_t done = iconv(cd, &in, &in_left, &put, &put_left);
        // Output made before an error or a full buffer is kept. E2BIG means only that the 256-byte
        // buffer filled, so the loop goes on with a fresh buffer.
        out.append(buffer, static_cast<size_t>(put - buffer));
        if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
        out += '?';
        // For UTF-8 input the whole bad sequence is skipped, so one character that GBK cannot hold
        // gives one "?"; for GBK input each failure skips one byte.
        size_t skip = utf8_input ? Utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
        // EINVAL means the text ends inside a sequence, so the rest is dropped after its single
        // "?". The clamp also keeps a lead byte's claimed length within the remaining input.
        if (errno == EINVAL || skip > in_left) skip = in_left;
        in += skip;
        in_left -= skip;
    }
    iconv_close(cd);
    return out;
}

// One converter per thread, kept open: a text is decoded character by character.
class CharacterDecoder {
public:
    CharacterDecoder() : cd_(iconv_open("UTF-32LE", "CP936")) {}
    ~CharacterDecoder() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    CharacterDecoder(const CharacterDecoder&) = delete;
    CharacterDecoder& operator=(const CharacterDecoder&) = delete;

    char32_t Decode(const char* bytes, size_t length) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return 0xFFFD;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // no state left from a failed call
        unsigned char code[8] = {};
        char* in = const_cast<char*>(bytes);
        size_t in_left = length;
        char* put = reinterpret_cast<char*>(code);
        size_t put_left = sizeof code;
        const size_t done = iconv(cd_, &in, &in_left, &put, &put_left);
        // A result counts only when every input byte was used and exactly one four-byte unit came
        // out, so two characters or a lone lead byte give U+FFFD.
        if (done == static_cast<size_t>(-1) || in_left != 0 || sizeof code - put_left != 4) return 0xFFFD;
        // UTF-32LE puts the lowest byte first.
        return static_cast<char32_t>(code[0] | code[1] << 8 | code[2] << 16 | static_cast<uint32_t>(code[3]) << 24);
    }

private:
    iconv_t cd_;
};

}  // namespace

char32_t DecodeGbkCharacter(const char* bytes, size_t length) {
    // One thread_local decoder for each thread keeps threads from sharing one iconv descriptor,
    // whose shift state Decode resets on every call.
    thread_local CharacterDecoder decoder;
    return decoder.Decode(bytes, length);
}

std::string GbkToUtf8(const std::string& gbk) { return Convert("UTF-8", "CP936", gbk, false); }

std::string Utf8ToGbkReplacing(const std::string& utf8) { return Convert("CP936", "UTF-8", utf8, true); }
