// Texts put into JavaScript string literals. Portable.
#pragma once
#include <string>

// The text escaped so that it reads back unchanged between single or double quotes:
// "\" "'" and the double quote get a backslash, CR and LF become \r and \n, other bytes
// below 0x20 \xHH. A GBK text keeps its two-byte characters whole (a second byte may be
// 0x5C), and a lead byte without a valid second byte becomes \uFFFD; with `utf8` every
// byte from 0x80 up passes by itself.
std::string EscapeJsString(const std::string& text, bool utf8 = false);
