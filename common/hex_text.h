// Hex digits to bytes, as page payloads carry them. Portable.
#pragma once
#include <string>
#include "bytes.h"

// Blanks (ASCII and GBK full-width) are skipped; any other non-hex character counts 0;
// a trailing odd digit is ignored; fewer than two characters give empty bytes.
Bytes HexToBytes(const std::string& text);
// Removes every CR LF pair first; a lone CR or LF is decoded like any non-hex character.
Bytes DecodeHexText(const std::string& text);
