// UTF-8 and UTF-16, as the engines keep addresses, cookies and texts in one and Windows
// takes names and texts in the other.
#pragma once
#include <string>

std::string Utf8Of(const std::wstring& text);
std::wstring WideOfUtf8(const std::string& text);
