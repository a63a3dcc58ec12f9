// Page texts to UTF-16 and back, for WinHTTP and the components' windows.
#pragma once
#include <string>

namespace pageload {

// UTF-8 when the bytes are UTF-8, else GBK (the program's own texts).
std::wstring WideFromPageText(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace pageload
