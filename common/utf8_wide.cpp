/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion functions, each in two passes: the
 * first asks for the needed length, the second converts into a buffer of exactly that size.
 */
#include "utf8_wide.h"

#include <windows.h>

std::string Utf8Of(const std::wstring& text) {
    // Empty input returns early, so no zero-length conversion call is made.
    if (text.empty()) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    // Because the length is passed explicitly, no terminating null is counted and the result holds
    // only the converted characters.
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring WideOfUtf8(const std::string& text) {
    if (text.empty()) return L"";
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}
