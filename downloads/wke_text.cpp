#include "wke_text.h"

#include <windows.h>

Bytes GbkToUtf16(const std::string& text, unsigned code_page) {
    // The terminator is converted with the text: the count includes it.
    const int size = static_cast<int>(text.size()) + 1;
    const int units = MultiByteToWideChar(code_page, 0, text.c_str(), size, nullptr, 0);
    if (units <= 0) return {};
    Bytes bytes(static_cast<size_t>(units) * 2);
    if (MultiByteToWideChar(code_page, 0, text.c_str(), size, reinterpret_cast<wchar_t*>(bytes.data()), units) != units) {
        return {};
    }
    return bytes;
}

std::string Utf16ToGbk(const wchar_t* text, unsigned code_page) {
    if (!text) return "";
    const int size = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(code_page, 0, text, -1, out.data(), size, nullptr, nullptr) != size) return "";
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

const wchar_t* WidePointer(const Bytes& bytes) {
    // Shorter than one unit, or not ending in a zero unit: passed as an empty text.
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0) {
        return L"";
    }
    return reinterpret_cast<const wchar_t*>(bytes.data());
}
