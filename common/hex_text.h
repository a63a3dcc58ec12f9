// Hex digits to bytes, as page payloads carry them, and bytes and numbers as hex. Portable.
#pragma once
#include <cstdint>
#include <string>
#include "bytes.h"

// Blanks (ASCII and GBK full-width) are skipped; any other non-hex character counts 0;
// a trailing odd digit is ignored; fewer than two characters give empty bytes.
Bytes HexToBytes(const std::string& text);
// Removes every CR LF pair first; a lone CR or LF is decoded like any non-hex character.
Bytes DecodeHexText(const std::string& text);

// Spaces removed; an odd count of digits gets a "0" in front; any other non-hex
// character counts 0.
Bytes HexTextToBytes(const std::string& text);
// Two upper-case digits per byte, most significant nibble first.
std::string BytesToHexText(const Bytes& bytes);
// Exactly 8 upper-case digits.
std::string Int32ToHex(uint32_t value);
// Int32ToHex(low), after Int32ToHex(high) when high is not 0; without `keep_zeros`
// every leading "0" goes (0 gives the empty text).
std::string Int64ToHex(uint32_t low, int32_t high, bool keep_zeros);
