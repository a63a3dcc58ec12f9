/*
 * Turns paths into one text form for comparison: the full path GetFullPathNameW gives, backslash
 * separators, lower case and no trailing separator. Two spellings of one place then compare equal.
 */
#include "comparable_path.h"

#include <windows.h>

std::wstring FullPathOf(const std::wstring& path) {
    // The first call returns the size needed including the terminator, and the second returns the
    // length written without it. A length not below `needed` means the buffer was too small, and
    // the result is empty.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return L"";
    std::wstring buffer(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    return length > 0 && length < needed ? buffer.substr(0, length) : L"";
}

std::wstring ComparablePath(const std::wstring& path) {
    // A path Windows cannot resolve is compared as it is written.
    std::wstring full = FullPathOf(path);
    if (full.empty()) full = path;
    for (wchar_t& c : full) {
        if (c == L'/') c = L'\\';
    }
    while (!full.empty() && full.back() == L'\\') full.pop_back();
    CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
    return full;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) { return ComparablePath(a) == ComparablePath(b); }
