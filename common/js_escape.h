// Texts put into JavaScript string literals. Portable.
#pragma once
#include <string>

// The text escaped so that it reads back unchanged between single or double quotes, in
// ASCII only, so a reader that takes the script as GBK and one that takes it as UTF-8 see
// the same literal: "\" "'" and the double quote get a backslash, CR and LF become \r and
// \n, other bytes below 0x20 \xHH, and every other character \uXXXX (a surrogate pair above
// U+FFFF). The text is GBK, or UTF-8 with `utf8`; a byte that starts no character of its
// encoding becomes \uFFFD.
std::string EscapeJsString(const std::string& text, bool utf8 = false);
