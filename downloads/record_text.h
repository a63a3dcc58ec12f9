// The program's 8-bit texts (code page 936) to UTF-16 and back, for the engine records.
// A NUL ends the text. Windows converts through the system; the native build through
// iconv, so the records are tested there too.
#pragma once
#include <string>

std::u16string AnsiToUtf16(const std::string& text);
std::string Utf16ToAnsi(const std::u16string& text);
