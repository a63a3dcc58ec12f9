/*
 * Implements the same conversions with the Windows code-page functions, using UTF-16 as the middle
 * form. Widen and Narrow each size their output with a first call and fill it with a second.
 */
#include "gbk_codec.h"

#include <windows.h>

namespace {

std::wstring Widen(UINT code_page, const std::string& text) {
    if (text.empty()) return L"";
    const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed size query returns 0, which gives an empty result rather than a negative length.
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(UINT code_page, const std::wstring& wide) {
    if (wide.empty()) return "";
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(code_page, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return Narrow(CP_UTF8, Widen(936, gbk)); }

char32_t DecodeGbkCharacter(const char* bytes, size_t length) {
    wchar_t units[2] = {};
    // MB_ERR_INVALID_CHARS makes invalid bytes fail instead of becoming a default character. The
    // room for two units lets an input of two characters come back as n == 2, which the test below
    // refuses.
    const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), units, 2);
    // A lone surrogate unit is no character by itself, so it gives U+FFFD as well.
    return n == 1 && !IsSurrogate(units[0]) ? units[0] : 0xFFFD;
}

std::string Utf8ToGbkReplacing(const std::string& utf8) {
    // GBK holds no character beyond the BMP; the converter would give one "?" per
    // UTF-16 unit, so a surrogate pair becomes one "?" here first.
    std::wstring wide;
    const std::wstring units = Widen(CP_UTF8, utf8);
    for (size_t i = 0; i < units.size(); ++i) {
        if (!IsSurrogate(units[i])) {
            wide += units[i];
            continue;
        }
        // Only a high surrogate followed by a low one counts as a pair, and the pair is consumed
        // as one "?"; an unpaired surrogate becomes its own "?". For example, U+1F600 arrives as
        // D83D DE00 and leaves as one "?".
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsSurrogate(units[i + 1]) &&
            !IsHighSurrogate(units[i + 1])) {
            ++i;
        }
        wide += L'?';
    }
    return Narrow(936, wide);
}
