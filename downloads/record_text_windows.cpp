/*
 * Converts through the program's GBK helpers, copying each 16-bit wchar_t unit into char16_t
 * unchanged.
 */
#include <windows.h>

#include "com_dispatch.h"
#include "record_text.h"

std::u16string AnsiToUtf16(const std::string& text) {
    const std::wstring wide = WideFromGbk(text.c_str());
    return std::u16string(wide.begin(), wide.end());
}

std::string Utf16ToAnsi(const std::u16string& text) {
    const std::wstring wide(text.begin(), text.end());
    return GbkFromWide(wide.c_str());
}
