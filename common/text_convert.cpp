/*
 * Converts UTF-8 to GBK through UTF-16 with the Win32 code-page calls, measuring each step's size
 * before converting into a buffer of that size.
 */
#include "text_convert.h"

#include <windows.h>

#include <cstring>
#include <vector>

// strlen stops at the first NUL, so an embedded NUL gives a length below text.size().
int TextByteLength(const std::string& text) { return static_cast<int>(std::strlen(text.c_str())); }

const char* GetTextPointer(const std::string& text) { return text.c_str(); }

const unsigned char* GetBytesPointer(const Bytes& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

std::string Utf8ToGbk(const std::string& bytes) {
    if (bytes.empty()) return "";
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (units <= 0) return "";
    std::vector<wchar_t> wide(units + 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), units);
    // units + 1 takes in the added NUL, so the GBK buffer ends with one too; "ab" gives 2 units,
    // and the GBK size is 3.
    const int size = WideCharToMultiByte(936, 0, wide.data(), units + 1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return "";
    std::vector<char> gbk(size, '\0');
    WideCharToMultiByte(936, 0, wide.data(), units + 1, gbk.data(), size, nullptr, nullptr);
    // Built from the char pointer, so the text ends at the first NUL, including one carried over
    // from the UTF-8 input.
    return gbk.data();
}

std::string Utf8ToGbk(const Bytes& bytes) { return Utf8ToGbk(TextOf(bytes)); }
