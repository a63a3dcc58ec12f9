// A subtitle file's bytes as UTF-8 text. Subtitle files come in whatever their maker's
// editor saved: UTF-8 with or without a byte-order mark, UTF-16 with one, or the Chinese
// code page. Portable.
#pragma once
#include <string>

// UTF-8 after a UTF-8 mark, UTF-16 (little or big endian) after its mark, UTF-8 when the
// bytes are valid UTF-8, else GBK. The mark is dropped. A UTF-16 unit that forms no
// character (a lone surrogate, an odd byte at the end) becomes U+FFFD.
std::string SubtitleBytesToUtf8(const std::string& bytes);
