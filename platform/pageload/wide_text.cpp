/*
 * Converts page text to UTF-16 and back. WideFromPageText tries strict UTF-8 first:
 * MB_ERR_INVALID_CHARS makes any invalid sequence fail the count, and the bytes are then read as
 * GBK. An empty input also counts zero and takes the GBK path. Utf8FromWide returns an empty
 * string when the conversion yields nothing.
 */
#include "wide_text.h"

#include <windows.h>

#include "com_dispatch.h"

namespace pageload {

std::wstring WideFromPageText(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) return WideFromGbk(text);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace pageload
